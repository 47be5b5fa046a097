// The node's activity file, the paging status and flag texts.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

void WriteActivity(const std::string& text);
void ClearActivity();
// The activity file's name for this node.
std::string ActivityFileName();

std::uint8_t GetPageStatus();
void SetPageStatus(std::uint8_t n);
bool SysopAvailable();

std::string FlagSetText(std::uint8_t flags);

}  // namespace vorn
