// External programs and the DOS shell, with the screen save and restore.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct SavedScreen {
  std::vector<std::uint8_t> block;  // header of 8 bytes, then the cells
};

std::unique_ptr<SavedScreen> SaveScreen(std::uint8_t left, std::uint8_t top, std::uint8_t width,
                                        std::uint8_t height);
void RestoreScreen(std::unique_ptr<SavedScreen> block);
void RunExternal(const std::string& command);
// Macro expansion of a command line; notes "*H" and "*#".
std::string ExpandMacros(const std::string& command, bool& keep_fossil, bool& clear_chat);
// The expanded command split into the program and its arguments: at the
// blanks of the command as written, never at blanks an expansion brought.
std::vector<std::string> CommandWords(const std::string& command, bool& keep_fossil,
                                      bool& clear_chat);

}  // namespace vorn
