// Display files by terminal flavour, with paging and stop keys; node messages.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

inline constexpr std::uint8_t kDisplayDone = 0;
inline constexpr std::uint8_t kDisplayNotFound = 1;
inline constexpr std::uint8_t kDisplayStopped = 2;

std::uint8_t ShowDisplayFile(const std::string& name, const std::string& stop_keys,
                             std::uint8_t paging);
void ShowNodeMessages();

// True while a display runs, and the paging flag of the running display.
bool DisplayInProgress();
std::uint8_t RunningDisplayPaging();

void ResetDisplayFiles();

}  // namespace vorn
