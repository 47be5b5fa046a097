// The local text screen: 80 x 25 cells laid out as PC video memory.
//
// Cell (row r, column c), both from 0, lies at byte r * 160 + c * 2: the
// character byte (CP437), then the attribute byte. The screen is a value, so
// tests compare whole screens with ==.
#pragma once

#include <array>
#include <cstdint>

namespace vorn {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

struct ScreenBuffer {
  std::array<std::uint8_t, kScreenBytes> bytes{};

  // Row and column from 0.
  std::uint8_t& Char(int row, int col) { return bytes[row * 160 + col * 2]; }
  std::uint8_t& Attr(int row, int col) { return bytes[row * 160 + col * 2 + 1]; }
  std::uint8_t Char(int row, int col) const { return bytes[row * 160 + col * 2]; }
  std::uint8_t Attr(int row, int col) const { return bytes[row * 160 + col * 2 + 1]; }

  bool operator==(const ScreenBuffer&) const = default;
};

}  // namespace vorn
