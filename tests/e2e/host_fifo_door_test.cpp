// A pipe in the place of one of the host's files, with no one at its other
// end: the door program takes it as a file it cannot open, at once, instead
// of waiting on it for ever before any screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/sample_host.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

using HostFifoDoorTest = SampleDoorTest;

TEST_F(HostFifoDoorTest, APipeInPlaceOfAHostFileIsAFileThatCannotBeOpened) {
  constexpr int kLanguageNumber = 1156;  // EXITINFO.BBS: 0 when no language file is usable
  struct Case {
    const char* file;  // under the sample's root
    bool call_goes_on;  // the door runs the call as without that file
    std::vector<std::pair<int, int>> also_changed;  // as without that file
  };
  const Case cases[] = {
      {"RA/CONFIG.RA", false, {}},  // no host system: the door ends touching nothing
      {"RA/MODEM.RA", true, {}},
      {"RA/LANGUAGE.RA", true, {{kLanguageNumber, 1}}},
      {"RA/LANG/ENGLISH.RAL", true, {{kLanguageNumber, 1}}},
      {"RA/USERON.BBS", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSample();
    fs::remove(root.File(c.file));
    ASSERT_EQ(mkfifo(root.File(c.file).c_str(), 0666), 0);
    auto door = Start();
    if (c.call_goes_on) {
      ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
      door->Send("n\r");
      EXPECT_EQ(door->Wait(kTimeout), 0);
      EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
      ExpectRecordWrittenBack(c.also_changed);
    } else {
      EXPECT_EQ(door->Wait(kTimeout), 0);
      EXPECT_EQ(door->Received(), "");
      EXPECT_EQ(ReadFile(ExitInfoPath()), exitinfo_before);
    }
    fs::remove(root.File(c.file));  // the next sample writes a file there
  }
}

}  // namespace
}  // namespace vorn::test
