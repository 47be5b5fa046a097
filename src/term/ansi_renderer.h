// The local renderer, the output pipeline's last stage: shows what the
// pipeline passes on on the local console, acting on its ANSI sequences.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

// Shows one character on the local console, interpreting ANSI sequences.
void RenderChar(std::uint8_t ch);
// Shows n characters, as n calls of RenderChar would: the text between two
// sequences goes to the console in one piece.
void RenderText(const std::uint8_t* text, std::size_t n);
// True while the renderer writes characters as they are: no escape sequence
// open and insert mode off.
bool RendererWritesPlainText();

// The attribute after one parameter of an ANSI colour sequence (ESC [ ... m).
std::uint8_t ApplySgr(std::uint8_t attr, int parameter);

// Back to its state at program load.
void ResetAnsiRenderer();

inline constexpr int kAnsiParameterCount = 100;

struct AnsiRendererState {
  bool escape = false;
  // 0: no parameter seen yet; otherwise the parameter being read, from 1.
  // Counting stops at kAnsiParameterCount + 1 ("beyond the last").
  int index = 0;
  std::array<std::uint8_t, kAnsiParameterCount> params{};
  // The parameters from this one on are 0: a "[" clears only those before
  // it (a sequence of real art has a few parameters, and one starts every
  // few bytes).
  int params_used = 0;
  // A private marker ("<", "=", ">", "?") or an intermediate byte (20h-2Fh)
  // came: the sequence is one for the terminal's own modes (ESC [ ? 7 h in
  // the art of today's editors), which ends at its final byte and changes
  // nothing here.
  bool mode_sequence = false;
  std::uint8_t saved_column = 1, saved_row = 1;
};
const AnsiRendererState& AnsiState();
// The record to set up and look into in tests.
AnsiRendererState& AnsiStateForTests();

}  // namespace vorn
