// The login customiser's entry: the whole program, the customiser's
// directories and configuration, and the title.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

// The whole program: the module initialisations, then the customiser.
void ProgramBody();

void CustomiserMain();
// ra_env from RA, home_dir from the program's directory.
void TakeCustomiserDirs();
// Where the customiser opens EXITINFO.BBS (the first that opens), its
// configuration file and its screen file.
std::array<std::string, 2> CustomiserExitInfoPaths();
std::string CustomiserConfigPath();
std::string CustomiserScreenFile();
void OpenCustomiserExitInfo();
void ReadCustomiserConfig();
std::int16_t ConfigNumber(const std::string& line);
// The same, false when the line is not a number (ConfigNumber then gives 0).
bool ParseConfigNumber(const std::string& line, std::int16_t& number);
void PlayTitleAnimation();

}  // namespace vorn
