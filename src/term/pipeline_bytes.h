// The bytes the output pipeline acts on rather than shows, in one table: what
// a byte written outside a code, an AVATAR command or an ANSI sequence makes
// the pipeline do. The code interpreter dispatches on it; the text device's
// plain runs, the chats' literal text, the repaint, the sysop's line noise
// and the centring derive their sets from it, so that a byte given a meaning
// here is known to all of them.
#pragma once

#include <array>
#include <cstdint>

namespace vorn {

enum class PipelineByte : std::uint8_t {
  kText,           // shown as it is
  kLineControl,    // CR, LF, BS: the console moves the cursor
  kAvatarCommand,  // Ctrl-L clears, Ctrl-V starts a command, Ctrl-Y repeats
  kEscape,         // ESC starts an ANSI sequence
  kCodeStart,      // the backtick starts an inline code
  kInfoCode,       // Ctrl-F and Ctrl-K: an information code follows
  kWaitForEnter,   // Ctrl-A
  kWaitASecond,    // Ctrl-W
  kBell,           // Ctrl-G rings the caller's terminal only
  kDosCommand,     // Ctrl-X: a DOS command up to "|" (when the host allows them)
  kEndOfFile,      // Ctrl-Z: the end-of-file mark, dropped
};

inline constexpr std::array<PipelineByte, 256> kPipelineBytes = [] {
  std::array<PipelineByte, 256> t{};
  t.fill(PipelineByte::kText);
  t[0x01] = PipelineByte::kWaitForEnter;
  t[0x06] = PipelineByte::kInfoCode;
  t[0x07] = PipelineByte::kBell;
  t[0x08] = PipelineByte::kLineControl;
  t[0x0A] = PipelineByte::kLineControl;
  t[0x0B] = PipelineByte::kInfoCode;
  t[0x0C] = PipelineByte::kAvatarCommand;
  t[0x0D] = PipelineByte::kLineControl;
  t[0x16] = PipelineByte::kAvatarCommand;
  t[0x17] = PipelineByte::kWaitASecond;
  t[0x18] = PipelineByte::kDosCommand;
  t[0x19] = PipelineByte::kAvatarCommand;
  t[0x1A] = PipelineByte::kEndOfFile;
  t[0x1B] = PipelineByte::kEscape;
  t['`'] = PipelineByte::kCodeStart;
  return t;
}();

constexpr PipelineByte PipelineByteKind(std::uint8_t b) { return kPipelineBytes[b]; }

// Shown as it is by every stage.
constexpr bool ShowsAsText(std::uint8_t b) { return PipelineByteKind(b) == PipelineByte::kText; }

// Passed on unchanged by every stage while nothing is open: text, and the line
// controls, on which the console acts the same whether they come one by one
// or in a run.
constexpr bool PassesPlain(std::uint8_t b) {
  const PipelineByte k = PipelineByteKind(b);
  return k == PipelineByte::kText || k == PipelineByte::kLineControl;
}

// Passed on unchanged by the AVATAR layer and the code interpreter while
// neither has anything open, so that only the caller's line and the local
// renderer see them: the plain bytes, and ESC with the bytes of the ANSI
// sequence it starts (the renderer alone reads the sequence). A run of them
// goes to the line and to the renderer in one piece.
constexpr bool ReachesRendererAsIs(std::uint8_t b) {
  return PassesPlain(b) || PipelineByteKind(b) == PipelineByte::kEscape;
}

// Taken by the code interpreter, which acts on it and shows nothing in its
// place (an information code shows the text it stands for).
constexpr bool ActsUnseen(std::uint8_t b) {
  switch (PipelineByteKind(b)) {
    case PipelineByte::kWaitForEnter:
    case PipelineByte::kWaitASecond:
    case PipelineByte::kBell:
    case PipelineByte::kDosCommand:
    case PipelineByte::kEndOfFile:
      return true;
    default:
      return false;
  }
}

}  // namespace vorn
