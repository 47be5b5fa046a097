// Real ANSI art through the output pipeline, in process: each of the 36
// files shown as a display file to a CP437 caller and to a UTF-8 caller on
// the fake line, libvterm playing the caller's terminal on every byte sent.
// The caller's screen and cursor must be the sysop's, no key may be waited
// for, and what the door sends must be what it sends for the file's text
// alone, cut by hand at its first Ctrl-Z.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "art/art_files.h"
#include "console/console.h"
#include "support/caller_screen.h"
#include "support/temp_dir.h"
#include "term/display_file.h"
#include "term/pipeline_fixture.h"

namespace vorn::test {
namespace {

class ArtThroughThePipeline : public DoorTest, public ::testing::WithParamInterface<ArtCase> {
 protected:
  // A call that has started: an ANSI caller in the given set, the status
  // line hidden as the bar has it, the screen cleared as the bar clears it
  // before its screen file.
  void StartCall(bool utf8) {
    StartAnsiCall(fake, utf8);
    fake.clock.on_wait = [this] {
      if (++waits_ > 10000) throw std::runtime_error("the display waits for a key nobody types");
    };
    ClearScreen();
  }

  // Shows the file as the bar shows its screen file; answers what the
  // caller received.
  std::string Show(const std::string& path) {
    EXPECT_EQ(ShowDisplayFile(path, "s", 0), kDisplayDone);
    return fake.line.from_door;
  }

  TempDir tmp_;
  int waits_ = 0;
};

TEST_P(ArtThroughThePipeline, TheCallerSeesWhatTheSysopSees) {
  const ArtCase show = GetParam();
  const std::string art = ReadArt(show.file);
  ASSERT_FALSE(art.empty());

  StartCall(show.utf8);
  const std::string sent = Show(ArtPath(show.file));
  CallerScreen caller(show.utf8);
  caller.Receive(sent);
  const TerminalScreen sysop = LocalScreen();
  const ScreenBuffer sysop_cells = Console().screen;
  EXPECT_EQ(FirstDifference(sysop, caller.Screen()), "") << "sysop | caller\n"
                                                         << SideBySide(sysop, caller.Screen());
  const VTermPos cursor = caller.Cursor();
  EXPECT_EQ(cursor.col + 1, ConsoleWhereX());
  EXPECT_EQ(cursor.row + 1, ConsoleWhereY());

  // The same text with nothing after it: the same bytes and the same screen.
  tmp_.Write("text.ans", ArtText(art));
  StartCall(show.utf8);
  const std::string text_sent = Show(tmp_.File("text.ans"));
  EXPECT_TRUE(sent == text_sent) << "the door sent " << sent.size() << " bytes for the file and "
                                 << text_sent.size() << " for its text";
  EXPECT_TRUE(Console().screen == sysop_cells);
}

INSTANTIATE_TEST_SUITE_P(RealArt, ArtThroughThePipeline, ::testing::ValuesIn(AllArtCases()),
                         ArtCaseName);

}  // namespace
}  // namespace vorn::test
