/*
 * Cuts, pads, trims and upper-cases text byte by byte, one byte being one CP437 character. Every
 * function returns a new value and leaves its argument alone, so calls can be nested. The
 * character tests and UpCaseChar do the deciding for the functions that walk a whole string.
 */
#include "util/strings.h"

#include <algorithm>

#include "util/control_bytes.h"

namespace vorn {

std::string CutTo(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(0, n);
}

std::string NumberToText(std::int32_t value) {
  if (value <= 0) return "0";
  return std::to_string(value);
}

std::string RepeatChar(char ch, int count) {
  // A short string holds at most 255 characters.
  return std::string(static_cast<std::size_t>(std::clamp(count, 0, 255)), ch);
}

std::string PadLeft(const std::string& text, std::size_t width, char fill) {
  // Text at or past the width comes back whole, not cut; without this return the unsigned
  // subtraction below would wrap.
  if (text.size() >= width) return text;
  return std::string(width - text.size(), fill) + text;
}

std::string PadLeftSpaces(const std::string& text, std::size_t width) {
  return PadLeft(text, width, ' ');
}

std::string PadRight(const std::string& text, std::size_t width, char fill) {
  if (text.size() >= width) return text;
  return text + std::string(width - text.size(), fill);
}

std::string PadRightSpaces(const std::string& text, std::size_t width) {
  return PadRight(text, width, ' ');
}

char LastChar(const std::string& text) { return text.empty() ? '\0' : text.back(); }

bool IsControlChar(char ch) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, so
  // WithoutControlChars would drop accented letters.
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x20 || c == kDel;
}

std::string WithoutControlChars(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!IsControlChar(c)) out.push_back(c);
  }
  return out;
}

bool IsBlank(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c == kNul || c == kTab || c == ' ' || c == 0xFF;
}

std::string TrimLeft(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

std::string TrimRight(const std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.substr(0, n);
}

std::string Trim(const std::string& text) { return TrimLeft(TrimRight(text)); }

std::string DirWithBackslash(const std::string& text) {
  std::string dir = Trim(text);
  // Nothing but blanks stays empty, and back() and front() below need a character.
  if (dir.empty()) return dir;
  const char last = dir.back();
  if (last == ':' || last == '\\' || last == '/') return dir;
  // The first character decides: "/bbs" becomes "/bbs/", but a relative "a/b" gets a backslash.
  dir += dir.front() == '/' ? '/' : '\\';
  return dir;
}

char UpCaseChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  // Only letters whose capital exists in CP437 are mapped; 0x85 (a with grave) has none and comes
  // back unchanged.
  switch (c) {
    case 0x81: return static_cast<char>(0x9A);
    case 0x82: return static_cast<char>(0x90);
    case 0x84: return static_cast<char>(0x8E);
    case 0x86: return static_cast<char>(0x8F);
    case 0x87: return static_cast<char>(0x80);
    case 0x91: return static_cast<char>(0x92);
    case 0x94: return static_cast<char>(0x99);
    case 0xA4: return static_cast<char>(0xA5);
    default: return ch;
  }
}

std::string UpCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

}  // namespace vorn
