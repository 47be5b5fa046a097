// Numbers written as text: decimal and hexadecimal, read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// Takes one more digit of a number being read in `base` (10 or 16; hex
// digits in either case): false, with `value` unchanged, when `ch` is no
// digit of the base or the value would pass `max`. Every reader of digits
// builds on this and keeps its own rules around it (signs, blanks, how many
// digits, what a number too large means).
inline bool AppendDigit(std::uint32_t& value, std::uint8_t ch, unsigned base, std::uint32_t max) {
  unsigned digit;
  if (ch >= '0' && ch <= '9') {
    digit = ch - '0';
  } else if (ch >= 'a' && ch <= 'f') {
    digit = ch - 'a' + 10u;
  } else if (ch >= 'A' && ch <= 'F') {
    digit = ch - 'A' + 10u;
  } else {
    return false;
  }
  if (digit >= base) return false;
  if (digit > max || value > (max - digit) / base) return false;
  value = value * base + digit;
  return true;
}

// Decimal digits only (no sign, no blanks), one to ten of them, at most
// `max`; false otherwise.
bool ParseDigits(std::string_view text, std::uint32_t max, std::uint32_t& value);

// Trimmed signed decimal with optional "+"/"-"; not entirely a number, or out
// of 32-bit range: 0.
std::int32_t TextToNumber(const std::string& text);
// The same, telling whether the text was a number.
bool ParseNumber(const std::string& text, std::int32_t& value);

std::string ByteToHex(std::uint8_t value);
std::uint8_t HexToByte(const std::string& text);

}  // namespace vorn
