// Text helpers on CP437 short strings.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Cuts a text to at most n characters.
std::string CutTo(const std::string& text, std::size_t n);

// Decimal digits without sign or leading zeros; 0 and negatives give "0".
std::string NumberToText(std::int32_t value);
std::string RepeatChar(char ch, int count);
std::string PadLeft(const std::string& text, std::size_t width, char fill);
std::string PadLeftSpaces(const std::string& text, std::size_t width);
std::string PadRight(const std::string& text, std::size_t width, char fill);
std::string PadRightSpaces(const std::string& text, std::size_t width);

char LastChar(const std::string& text);
bool IsBlank(char ch);  // 0x00, 0x09, 0x20, 0xFF
// 0x00 to 0x1F and 0x7F: bytes a terminal acts on rather than shows.
bool IsControlChar(char ch);
// The text without its control characters: what another caller wrote,
// shown as text only.
std::string WithoutControlChars(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
std::string Trim(const std::string& text);

// Directory form: trimmed, with a separator appended unless empty or already
// ending in ":" or a separator. A native path (starting with "/") takes "/",
// a DOS path takes "\".
std::string DirWithBackslash(const std::string& text);

char UpCaseChar(char ch);  // a-z and the accented CP437 letters
std::string UpCase(const std::string& text);

}  // namespace vorn
