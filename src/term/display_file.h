// Display files by terminal flavour, with paging and stop keys; node messages.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace vorn {

inline constexpr std::uint8_t kDisplayDone = 0;
inline constexpr std::uint8_t kDisplayNotFound = 1;
inline constexpr std::uint8_t kDisplayStopped = 2;

std::uint8_t ShowDisplayFile(const std::string& name, const std::string& stop_keys,
                             std::uint8_t paging);
// Finds the variant of a display file that fits the caller's terminal, as
// ShowDisplayFile does, and leaves it open in `file`; false when none opens.
bool FindDisplayFile(const std::string& name, DosFile& file);

// True while a display runs, and the paging flag of the running display.
bool DisplayInProgress();
std::uint8_t RunningDisplayPaging();

void ResetDisplayFiles();

}  // namespace vorn
