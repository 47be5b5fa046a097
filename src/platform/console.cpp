/*
 * Holds the one console state that its callers share by reference, and gives access to the text
 * attribute in it.
 */
#include "platform/console.h"

#include "platform/unbuilt.h"

namespace vorn {

// Built on the first call, so static initialisers elsewhere can use it in any order.
ConsoleState& Console() { static ConsoleState s; return s; }
// Assigns in place: references from Console() stay valid, and dirty is true again.
void ResetConsole() { Console() = ConsoleState{}; }
void ConsoleGotoXY(int, int) { VORN_UNBUILT(); }
int ConsoleWhereX() { VORN_UNBUILT(); }
int ConsoleWhereY() { VORN_UNBUILT(); }
void ConsoleWindow(int, int, int, int) { VORN_UNBUILT(); }
std::uint8_t ConsoleTextAttr() { return Console().text_attr; }
// Leaves dirty alone, as no cell or cursor changes.
void ConsoleSetTextAttr(std::uint8_t a) { Console().text_attr = a; }
void ConsoleClrScr() { VORN_UNBUILT(); }
void ConsoleClrEol() { VORN_UNBUILT(); }
void ConsoleInsLine() { VORN_UNBUILT(); }
void ConsoleDelLine() { VORN_UNBUILT(); }
void ConsoleWriteChar(std::uint8_t) { VORN_UNBUILT(); }
void ConsoleWrite(const char*, std::size_t) { VORN_UNBUILT(); }
void ConsoleScrollUp() { VORN_UNBUILT(); }

}  // namespace vorn
