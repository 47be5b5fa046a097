// Colour, cursor and clear operations for ANSI, AVATAR and plain-text
// callers. Each changes the local console and sends the shortest fitting
// command to the caller (or imitates it with ordinary characters).
#pragma once

#include <cstdint>

namespace vorn {

// The caller's terminal as the door state names it; AVATAR wins when both
// flags are set.
enum class CallerTerminal { kPlain, kAnsi, kAvatar };
CallerTerminal CallerKind();

// The sysop's status bar is on rows 24 and 25 while a page 1 to 9 is shown;
// local output then ends at row 23.
bool StatusLineShown();
int LastUsableRow();

// The attribute of the local console (the console's text attribute) and the
// one the caller's terminal is known to have.
std::uint8_t CurrentAttribute();
void SetCurrentAttribute(std::uint8_t attr);
std::uint8_t CallerAttribute();
void SetCallerAttribute(std::uint8_t attr);

void SendColour();
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void HighIntensityOn();
void HighIntensityOff();
void MoveCursor(std::uint8_t column, std::uint8_t row);
void ClearScreen();
void ClearToEndOfLine();
void DrawRun(std::uint8_t ch, std::uint8_t count);

void ResetEncoder();

}  // namespace vorn
