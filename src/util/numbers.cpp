/*
 * Reads decimal and hex text into integers and writes a byte as two hex digits. Both decimal
 * readers pass one character at a time to AppendDigit, which refuses a digit before the value can
 * exceed the limit, so neither overflows. A bad decimal text makes them return false, which
 * TextToNumber turns into 0.
 */
#include "util/numbers.h"

#include "util/strings.h"

namespace vorn {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

bool ParseDigits(std::string_view text, std::uint32_t max, std::uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  std::uint32_t v = 0;
  for (const char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    if (!AppendDigit(v, ch, 10, max)) return false;
  }
  // Written only on success: a refused text leaves the caller's number as it was, while
  // ParseNumber zeroes it first.
  value = v;
  return true;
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
  // The limit allows -2147483648.
  const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
  std::uint32_t v = 0;
  for (; i < t.size(); ++i) {
    if (!AppendDigit(v, static_cast<std::uint8_t>(t[i]), 10, limit)) return false;
  }
  // Negated in 64 bits, because 2147483648 has no positive 32-bit signed form.
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v) : v);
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
    // Other characters are skipped and only the last two digits count: "1A2" gives 0xA2.
    if (digit >= 0) value = ((value << 4) + static_cast<unsigned>(digit)) & 0xFF;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace vorn
