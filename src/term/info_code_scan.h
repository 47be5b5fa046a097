// The grammar of the information codes, one byte at a time: Ctrl-F (the
// caller's) or Ctrl-K (the system's) and the letter that selects the code;
// after Ctrl-K "[" two characters (a colour), after Ctrl-K "]" three (a
// language text number), after Ctrl-K "!" a display file's name up to "|".
// The code interpreter acts on what it answers, the centring step measures
// by it, and node messages take their colour from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/control_bytes.h"
#include "util/strings.h"

namespace vorn {

// Characters of a display file's name kept; the rest up to "|" is dropped.
inline constexpr std::size_t kInfoFileNameMax = 80;

struct InfoCodeScan {
  enum class Open : std::uint8_t {
    kNone,        // no code open: a byte is not the scanner's, unless it opens one
    kUser,        // Ctrl-F seen: the next byte selects the code
    kSystem,      // Ctrl-K seen: the same
    kColour,      // Ctrl-K "[": two characters
    kTextNumber,  // Ctrl-K "]": three characters
    kFileName,    // Ctrl-K "!": up to "|"
  };
  Open open = Open::kNone;
  std::uint8_t length = 0;  // characters gathered
  std::array<char, kInfoFileNameMax> gathered{};
};

enum class InfoKind : std::uint8_t {
  kNotMine,     // no code is open and the byte opens none
  kTaken,       // the byte opened a code or went into one under way
  kUserCode,    // Ctrl-F and `letter` (A-Z upper-cased)
  kSystemCode,  // Ctrl-K and `letter` (upper-cased), one that gathers nothing
  kColour,      // Ctrl-K "[" and `text`, its two characters upper-cased
  kTextNumber,  // Ctrl-K "]" and `text`, its three characters upper-cased
  kFileName,    // Ctrl-K "!" and `text`, the name (maybe empty)
};

// `text` lies in the scanner and holds until its next Feed: whoever acts
// on it after output that may come back through the scanner copies it.
struct InfoStep {
  InfoKind kind = InfoKind::kNotMine;
  char letter = 0;
  std::string_view text;
};

inline InfoStep InfoAnswer(InfoKind kind, char letter = 0, std::string_view text = {}) {
  InfoStep step;
  step.kind = kind;
  step.letter = letter;
  step.text = text;
  return step;
}

inline bool InfoCodeIdle(const InfoCodeScan& s) { return s.open == InfoCodeScan::Open::kNone; }

// Takes one byte. The state has moved on when it answers.
inline InfoStep Feed(InfoCodeScan& s, std::uint8_t b) {
  using Open = InfoCodeScan::Open;
  const auto gathered = [&s] { return std::string_view(s.gathered.data(), s.length); };
  switch (s.open) {
    case Open::kNone:
      if (b == kCtrlF) s.open = Open::kUser;
      else if (b == kCtrlK) s.open = Open::kSystem;
      else return InfoAnswer(InfoKind::kNotMine);
      return InfoAnswer(InfoKind::kTaken);
    case Open::kUser:
      s.open = Open::kNone;
      return InfoAnswer(InfoKind::kUserCode, (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A')
                                                          : static_cast<char>(b));
    case Open::kSystem: {
      const char c = UpCaseChar(static_cast<char>(b));
      s.length = 0;
      switch (c) {
        case '[': s.open = Open::kColour; return InfoAnswer(InfoKind::kTaken);
        case ']': s.open = Open::kTextNumber; return InfoAnswer(InfoKind::kTaken);
        case '!': s.open = Open::kFileName; return InfoAnswer(InfoKind::kTaken);
        default: s.open = Open::kNone; return InfoAnswer(InfoKind::kSystemCode, c);
      }
    }
    case Open::kColour:
    case Open::kTextNumber: {
      s.gathered[s.length++] = UpCaseChar(static_cast<char>(b));
      const bool colour = s.open == Open::kColour;
      if (s.length < (colour ? 2 : 3)) return InfoAnswer(InfoKind::kTaken);
      s.open = Open::kNone;
      return InfoAnswer(colour ? InfoKind::kColour : InfoKind::kTextNumber, 0, gathered());
    }
    case Open::kFileName:
      if (b == '|') {
        s.open = Open::kNone;
        return InfoAnswer(InfoKind::kFileName, 0, gathered());
      }
      if (s.length < kInfoFileNameMax) s.gathered[s.length++] = static_cast<char>(b);
      return InfoAnswer(InfoKind::kTaken);
  }
  return InfoAnswer(InfoKind::kNotMine);
}

// A state Feed can be in.
inline bool Valid(const InfoCodeScan& s) {
  using Open = InfoCodeScan::Open;
  if (s.length > kInfoFileNameMax) return false;
  switch (s.open) {
    case Open::kNone:
    case Open::kUser:
    case Open::kSystem:
      return true;  // what was gathered last is no longer read
    case Open::kColour: return s.length < 2;
    case Open::kTextNumber: return s.length < 3;
    case Open::kFileName: return s.length <= kInfoFileNameMax;
  }
  return false;
}

}  // namespace vorn
