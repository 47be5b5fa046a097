// Screen save and restore around external programs and the sysop chat: a
// rectangle of the local screen with the cursor, the caller's colour and the
// status page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

struct SavedScreen {
  std::vector<std::uint8_t> block;  // header of 8 bytes, then the cells
};

std::unique_ptr<SavedScreen> SaveScreen(std::uint8_t left, std::uint8_t top, std::uint8_t width,
                                        std::uint8_t height);
void RestoreScreen(std::unique_ptr<SavedScreen> block);

}  // namespace vorn
