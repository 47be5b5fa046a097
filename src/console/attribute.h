// The PC's colour attribute byte: foreground in bits 0 to 2, bright in bit
// 3, background in bits 4 to 6, blink in bit 7.
#pragma once

#include <cstdint>

namespace vorn {

inline constexpr std::uint8_t kForegroundMask = 0x07;
inline constexpr std::uint8_t kBright = 0x08;
inline constexpr std::uint8_t kForegroundAndBright = 0x0F;
inline constexpr std::uint8_t kBackgroundMask = 0x70;
inline constexpr int kBackgroundShift = 4;
inline constexpr std::uint8_t kBlink = 0x80;
// Everything but blink.
inline constexpr std::uint8_t kColourMask = 0x7F;

// The sixteen colour numbers; the first eight are backgrounds too.
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kDarkGrey = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

// The attribute of a foreground and a background colour, as the host
// computes it from its two colour numbers (foreground + 16 * background).
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>(foreground + 16 * background);
}
inline constexpr std::uint8_t kLightGreyOnBlack = Attribute(kLightGrey, kBlack);
inline constexpr std::uint8_t kBlackOnLightGrey = Attribute(kBlack, kLightGrey);

// The foreground with its bright bit, and the background, of an attribute.
constexpr std::uint8_t Foreground(std::uint8_t attr) { return attr & kForegroundAndBright; }
constexpr std::uint8_t Background(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & kBackgroundMask) >> kBackgroundShift);
}

// PC colour number to ANSI colour number and back (its own inverse).
inline constexpr std::uint8_t kColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace vorn
