// The AVATAR layer, the output pipeline's first stage: performs the AVATAR
// commands of the output on the local screen and forwards them whole to the
// caller (term/pipeline.h feeds it).
#pragma once

#include <cstdint>

#include "wire/avatar_frame.h"

namespace vorn {

struct AvatarLayerState;
// Performs the command the frame of `state` has just completed on the local
// screen and forwards it to the caller: its bytes stay in the frame until
// the next byte is fed.
void PerformAvatar(AvatarLayerState& state);

bool InsertMode();
void SetInsertMode(bool on);

// True while no AVATAR command is open: every byte but Ctrl-L, Ctrl-V and
// Ctrl-Y is passed on as it is.
bool AvatarLayerIdle();
// Gives up the AVATAR command being gathered, if any: the next byte is read
// as if none had been open.
void DropAvatarCommand();

// Back to its state at program load.
void ResetLocalScreen();

struct AvatarLayerState {
  // The command being gathered: none open while its length is 0.
  AvatarFrame frame;
  bool insert_mode = false;
  // True while a repeat pattern is being written out.
  bool expanding_pattern = false;
};
// Kept by the pipeline (term/pipeline.cpp), which feeds its frame; so are
// the functions above that read or change it.
const AvatarLayerState& AvatarState();
// The record to set up and look into in tests.
AvatarLayerState& AvatarStateForTests();

}  // namespace vorn
