// The local screen emulation of what the caller sees: the AVATAR layer (the
// pipeline's first stage) and the local renderer with its ANSI interpreter
// (the last stage).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// Takes one byte; appends to `out` the 0, 1 or 2 bytes to pass on.
void AvatarLayer(std::uint8_t b, std::string& out);
// Shows one character on the local console, interpreting ANSI sequences.
void RenderChar(std::uint8_t ch);

// The attribute after one parameter of an ANSI colour sequence (ESC [ ... m).
std::uint8_t ApplySgr(std::uint8_t attr, int parameter);

bool InsertMode();
void SetInsertMode(bool on);

// True while no AVATAR command is open: every byte but Ctrl-L, Ctrl-V and
// Ctrl-Y is passed on as it is.
bool AvatarLayerIdle();
// Gives up the AVATAR command being gathered, if any: the next byte is read
// as if none had been open.
void DropAvatarCommand();
// True while the renderer writes characters as they are: no escape sequence
// open and insert mode off.
bool RendererWritesPlainText();

// Both stages back to their state at program load.
void ResetLocalScreen();
void ResetAnsiRenderer();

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
AvatarLayerState& AvatarState();

inline constexpr int kAnsiParameterCount = 100;

struct AnsiRendererState {
  bool escape = false;
  // 0: no parameter seen yet; otherwise the parameter being read, from 1.
  // Counting stops at kAnsiParameterCount + 1 ("beyond the last").
  int index = 0;
  std::array<std::uint8_t, kAnsiParameterCount> params{};
  // A private marker ("<", "=", ">", "?") or an intermediate byte (20h-2Fh)
  // came: the sequence is one for the terminal's own modes (ESC [ ? 7 h in
  // the art of today's editors), which ends at its final byte and changes
  // nothing here.
  bool mode_sequence = false;
  std::uint8_t saved_column = 1, saved_row = 1;
};
AnsiRendererState& AnsiState();

}  // namespace vorn
