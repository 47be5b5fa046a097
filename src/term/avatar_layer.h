// The AVATAR layer, the output pipeline's first stage: gathers AVATAR
// commands from the output, performs them on the local screen and forwards
// them whole to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// Takes one byte; appends to `out` the 0, 1 or 2 bytes to pass on.
void AvatarLayer(std::uint8_t b, std::string& out);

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

// The longest AVATAR command: a repeat pattern of 255 bytes with its four
// bytes of frame.
inline constexpr std::size_t kAvatarCommandMax = 255 + 4;

struct AvatarLayerState {
  // The command being gathered; empty (length 0) when none is open.
  std::array<std::uint8_t, kAvatarCommandMax> bytes{};
  std::size_t length = 0;
  bool insert_mode = false;
  // True while a repeat pattern is being written out.
  bool expanding_pattern = false;
};
const AvatarLayerState& AvatarState();
// The record to set up and look into in tests.
AvatarLayerState& AvatarStateForTests();

}  // namespace vorn
