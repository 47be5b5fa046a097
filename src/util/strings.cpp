#include "util/strings.h"

#include <algorithm>

#include "console/console.h"
#include "platform/ending.h"
#include "platform/platform.h"

namespace vorn {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string TwoDigits(int value) { return PadLeft(NumberToText(value), 2, '0'); }

}  // namespace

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

void WriteToScreen(int column, int row, const std::string& text) {
  // The row and column are byte values on the host; a negative row counts as
  // one far above 24, a negative column as one past the right edge.
  if (row < 0 || row > 24) RunError(255);
  if (column < 0 || column >= kScreenColumns) return;
  ConsolePutText(column + 1, row + 1, text.data(), text.size());
}

// The local date and time of the machine, as the platform's clock reports it.
std::string TodayDate() {
  const LocalDateTime now = Sys().clock->Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
}

std::string TimeOfDay(bool seconds, bool hundredths) {
  const LocalDateTime now = Sys().clock->Now();
  std::string text = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  if (seconds) text += ":" + TwoDigits(now.second);
  if (hundredths) text += "." + TwoDigits(now.hundredths);
  return text;
}

char LastChar(const std::string& text) { return text.empty() ? '\0' : text.back(); }

bool IsControlChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x20 || c == 0x7F;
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
  return c == 0x00 || c == 0x09 || c == 0x20 || c == 0xFF;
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
  if (dir.empty()) return dir;
  const char last = dir.back();
  if (last == ':' || last == '\\' || last == '/') return dir;
  dir += dir.front() == '/' ? '/' : '\\';
  return dir;
}

char UpCaseChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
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

bool ParseNumber(const std::string& text, std::int32_t& value) {
  value = 0;
  const std::string t = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  if (i == t.size()) return false;
  // Accumulate in 64 bits; the limit allows -2147483648.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    if (v > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -v : v);
  return true;
}

std::int32_t TextToNumber(const std::string& text) {
  std::int32_t value = 0;
  ParseNumber(text, value);
  return value;
}

std::string ByteToHex(std::uint8_t value) {
  return std::string{kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::uint8_t HexToByte(const std::string& text) {
  unsigned value = 0;
  for (char ch : UpCase(text)) {
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (digit >= 0) value = ((value << 4) + static_cast<unsigned>(digit)) & 0xFF;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace vorn
