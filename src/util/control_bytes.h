// The control bytes the door reads and writes, named once: by their ASCII
// name where the byte is known by it, else as Ctrl and its letter. What a
// byte means to a stage (an AVATAR command, a pause, an information code) is
// named where that stage is, from these.
#pragma once

#include <cstdint>

namespace vorn {

inline constexpr std::uint8_t kNul = 0x00;
inline constexpr std::uint8_t kCtrlA = 0x01;
inline constexpr std::uint8_t kCtrlC = 0x03;
inline constexpr std::uint8_t kCtrlF = 0x06;
inline constexpr std::uint8_t kBel = 0x07;
inline constexpr std::uint8_t kBs = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLf = 0x0A;
inline constexpr std::uint8_t kCtrlK = 0x0B;
inline constexpr std::uint8_t kCtrlL = 0x0C;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kCtrlQ = 0x11;
inline constexpr std::uint8_t kCtrlR = 0x12;
inline constexpr std::uint8_t kCtrlS = 0x13;
inline constexpr std::uint8_t kCtrlV = 0x16;
inline constexpr std::uint8_t kCtrlW = 0x17;
inline constexpr std::uint8_t kCtrlX = 0x18;
inline constexpr std::uint8_t kCtrlY = 0x19;
inline constexpr std::uint8_t kCtrlZ = 0x1A;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kDel = 0x7F;
// Not a control byte, but the one that opens the door's inline codes.
inline constexpr std::uint8_t kBacktick = 0x60;

}  // namespace vorn
