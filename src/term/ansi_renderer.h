// The local renderer, the output pipeline's last stage: shows what the
// pipeline passes on on the local console, acting on its ANSI sequences.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/ansi_frame.h"

namespace vorn {

struct AnsiRendererState;
// A text character on the local console, opening its cell first in insert
// mode.
void ShowChar(std::uint8_t ch);
// A parameter byte: a digit of the parameter being read (above 255 the
// sequence ends here without effect), "[" (which clears the parameters) or
// ";" (which goes on to the next).
void AnsiParameter(AnsiRendererState& state, std::uint8_t ch);
// The final byte of a sequence: what it does to the local screen.
void PerformAnsi(AnsiRendererState& state, std::uint8_t ch);
// True while the renderer writes characters as they are: no escape sequence
// open and insert mode off.
bool RendererWritesPlainText();

// The attribute after one parameter of an ANSI colour sequence (ESC [ ... m).
std::uint8_t ApplySgr(std::uint8_t attr, int parameter);

// Back to its state at program load.
void ResetAnsiRenderer();

inline constexpr int kAnsiParameterCount = 100;

struct AnsiRendererState {
  // The sequence being read, as the local screen reads it: true while one
  // is open. A private marker ("<", "=", ">", "?") or an intermediate byte
  // (20h-2Fh) makes it one for the terminal's own modes (ESC [ ? 7 h in the
  // art of today's editors), which ends at its final byte and changes
  // nothing here.
  AnsiFrame escape;
  // 0: no parameter seen yet; otherwise the parameter being read, from 1.
  // Counting stops at kAnsiParameterCount + 1 ("beyond the last").
  int index = 0;
  std::array<std::uint8_t, kAnsiParameterCount> params{};
  // The parameters from this one on are 0: a "[" clears only those before
  // it (a sequence of real art has a few parameters, and one starts every
  // few bytes).
  int params_used = 0;
  std::uint8_t saved_column = 1, saved_row = 1;
};
// Kept by the pipeline (term/pipeline.cpp), which feeds its frame; so are
// RendererWritesPlainText and ResetAnsiRenderer.
const AnsiRendererState& AnsiState();
// The record to set up and look into in tests.
AnsiRendererState& AnsiStateForTests();

}  // namespace vorn
