// The PC keyboard's scan codes of the extended keys (the second byte after
// 00h), named once, and their names as the door shows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn {

// The first byte of an extended key in a key stream; its scan code follows.
inline constexpr std::uint8_t kExtendedKey = 0x00;

namespace scan {

inline constexpr std::uint8_t kCtrl2 = 0x03;
inline constexpr std::uint8_t kShiftTab = 0x0F;

// Alt with a letter: the rows of the keyboard, left to right.
inline constexpr std::uint8_t kAltQ = 0x10;
inline constexpr std::uint8_t kAltW = 0x11;
inline constexpr std::uint8_t kAltE = 0x12;
inline constexpr std::uint8_t kAltR = 0x13;
inline constexpr std::uint8_t kAltT = 0x14;
inline constexpr std::uint8_t kAltY = 0x15;
inline constexpr std::uint8_t kAltU = 0x16;
inline constexpr std::uint8_t kAltI = 0x17;
inline constexpr std::uint8_t kAltO = 0x18;
inline constexpr std::uint8_t kAltP = 0x19;
inline constexpr std::uint8_t kAltA = 0x1E;
inline constexpr std::uint8_t kAltS = 0x1F;
inline constexpr std::uint8_t kAltD = 0x20;
inline constexpr std::uint8_t kAltF = 0x21;
inline constexpr std::uint8_t kAltG = 0x22;
inline constexpr std::uint8_t kAltH = 0x23;
inline constexpr std::uint8_t kAltJ = 0x24;
inline constexpr std::uint8_t kAltK = 0x25;
inline constexpr std::uint8_t kAltL = 0x26;
inline constexpr std::uint8_t kAltZ = 0x2C;
inline constexpr std::uint8_t kAltX = 0x2D;
inline constexpr std::uint8_t kAltC = 0x2E;
inline constexpr std::uint8_t kAltV = 0x2F;
inline constexpr std::uint8_t kAltB = 0x30;
inline constexpr std::uint8_t kAltN = 0x31;
inline constexpr std::uint8_t kAltM = 0x32;

inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;

inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;

// Shift, Ctrl and Alt with F1 to F10: ten codes each from these on.
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kAltF1 = 0x68;

inline constexpr std::uint8_t kCtrlPrtScr = 0x72;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;

// Alt with 1 to 9 are kAlt1 onwards; then 0, "-" and "=".
inline constexpr std::uint8_t kAlt1 = 0x78;
inline constexpr std::uint8_t kAlt0 = 0x81;
inline constexpr std::uint8_t kAltMinus = 0x82;
inline constexpr std::uint8_t kAltEqual = 0x83;

inline constexpr std::uint8_t kCtrlPgUp = 0x84;

inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kAltF12 = 0x8C;

// F1 to F10 (n from 1 to 10), plain and with Shift, Ctrl or Alt.
constexpr std::uint8_t FunctionKey(int n) { return static_cast<std::uint8_t>(kF1 + n - 1); }
constexpr std::uint8_t ShiftFunctionKey(int n) { return static_cast<std::uint8_t>(kShiftF1 + n - 1); }
constexpr std::uint8_t CtrlFunctionKey(int n) { return static_cast<std::uint8_t>(kCtrlF1 + n - 1); }
constexpr std::uint8_t AltFunctionKey(int n) { return static_cast<std::uint8_t>(kAltF1 + n - 1); }

}  // namespace scan

// The name of an extended key's scan code ("Left", "F1", ...), empty when it
// has none.
std::string_view KeyName(std::uint8_t scan);

}  // namespace vorn
