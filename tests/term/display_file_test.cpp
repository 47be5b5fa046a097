#include "term/display_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "door/startup.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "rafiles/language.h"
#include "rafiles/ral_file.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "term/avatar_layer.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// A line on which the caller types `keys` once the door has sent `after`
// bytes, and whose transmit buffer stays busy for `busy_pumps` pumps after
// each send.
struct LineScript {
  // Compared with the present size of from_door, so clearing that string starts the count again.
  std::size_t after = 0;
  // Left empty, the caller types nothing.
  std::string keys;
  // Keeps the keys from being typed again on later sends; a test that wants them again needs a
  // fresh script.
  bool typed = false;
  int busy_pumps = 0;
  // Pumps still to come before the link reports its output as empty.
  int pending = 0;
  // Counts every pump, busy or not, so that a test can tell how long the door waited.
  int pumps = 0;
};
// The link opener is a plain function and cannot carry the fixture along, so the script is reached
// through this pointer. The link uses it without a null check.
LineScript* script = nullptr;

class ScriptedLink : public FakeLink {
 public:
  explicit ScriptedLink(FakeLine& line) : FakeLink(line), line_(line) {}
  std::uint16_t Status() override {
    std::uint16_t s = FakeLink::Status();
    // Takes away the output-empty bit alone; the other status bits stay as FakeLink reports them.
    if (script->pending > 0) s &= static_cast<std::uint16_t>(~kStatusOutputEmpty);
    return s;
  }
  void Send(std::uint8_t byte) override {
    // The byte goes out first, so that the size Sent() compares with `after` already includes it.
    FakeLink::Send(byte);
    Sent();
  }
  // A block counts as one send. With `after` at 300 the keys therefore come after the block that
  // reaches 300, not exactly at the 300th byte.
  void Send(const std::uint8_t* bytes, std::size_t n) override {
    FakeLink::Send(bytes, n);
    Sent();
  }
  void Purge() override {
    FakeLink::Purge();
    // Purged output no longer keeps the buffer busy, so a wait for it to empty can end at once.
    script->pending = 0;
  }
  void Pump() override {
    ++script->pumps;
    if (script->pending > 0) --script->pending;
  }

 private:
  void Sent() {
    // Starts the countdown afresh instead of adding to it: with busy_pumps at 5, a send, one pump
    // and another send leave 5 pending, not 9.
    script->pending = script->busy_pumps;
    if (!script->typed && !script->keys.empty() && line_.from_door.size() >= script->after) {
      script->typed = true;
      line_.Send(script->keys);
    }
  }
  FakeLine& line_;
};

// Stands in for the platform's link opener and ignores both the port and the error text. The line
// comes from the current fake platform, which must be installed by then.
std::unique_ptr<Link> OpenScripted(int, std::string&) {
  return std::make_unique<ScriptedLink>(FakePlatform::current->line);
}

// Each line takes 5 bytes as long as the number has two digits, so Lines(1, 23) is 115 bytes and
// 60 bytes are 12 lines.
std::string Lines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    text += "L" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  }
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character further on, so overlapping matches count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kPrompt = "Continue? [Yes/no/=]";
// One backspace, blank, backspace for each of the prompt's 20 characters.
const std::string kErase = Repeat("\b \b", 20);

class DisplayFileTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    for (const char* d : {"text", "prog", "cwd", "disp"}) std::filesystem::create_directories(tmp.File(d));
    LanguageForTests().language_record.set_text_path(tmp.File("text"));
    door.program_dir = tmp.File("prog") + "/";
    door.host_config.set_display_files_dir(tmp.File("disp"));
    kept_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(tmp.File("cwd"));
    setenv("VORN_DRIVE_C", tmp.path().c_str(), 1);
    script = &line_script;
    fake.Install();
    ChangePlatform().open_link = &OpenScripted;

    door.local_mode = false;
    door.exitinfo.set_time_left(60);
    door.exitinfo.set_screen_length(24);
    SetComPort(0);
    InitFossil();
    door.door_started = true;
    BindDoorDevice();
    // A display that waits for a key nobody scripted would wait for ever.
    fake.clock.on_wait = [this] {
      if (++idle_waits > 10000) throw std::runtime_error("the door waits for a key that never comes");
    };
  }
  void TearDown() override {
    std::filesystem::current_path(kept_dir_);
    unsetenv("VORN_DRIVE_C");
    script = nullptr;
  }

  // Gives the live buffer, not a copy: a test empties it with clear(), which also restarts the
  // count for LineScript::after.
  std::string& Sent() { return fake.line.from_door; }

  void ClearPlaces() {
    // The directories stay (one is the current directory); their entries go.
    for (const char* d : {"text", "prog", "cwd", "disp"}) {
      for (const auto& entry : std::filesystem::directory_iterator(tmp.File(d))) {
        std::filesystem::remove_all(entry.path());
      }
    }
  }

  TempDir tmp;
  LineScript line_script;
  int idle_waits = 0;
  std::filesystem::path kept_dir_;
};

// ---- Finding the file ----------------------------------------------------------

struct SearchRow {
  const char* what;
  // With all three false the caller is a plain-text one.
  bool ansi, avatar, rip;
  std::vector<std::string> files;  // place/name; a trailing "/" makes a directory
  const char* shown;               // the file whose content appears; null: not found
  const char* name = "NEWS";
};

TEST_F(DisplayFileTest, SearchOrderByFlavourAndPlace) {
  // The places are tried in the order text, program, current and display directory, with the bare
  // name in the current directory last. An earlier place wins even with a plainer file:
  // text/NEWS.ASC is shown although prog/NEWS.VRN exists. Within a place the caller's flavour
  // decides which extensions count and which comes first.
  const SearchRow rows[] = {
      {"ansi, only .ANS in the text directory", true, false, false, {"text/NEWS.ANS"}, "text/NEWS.ANS"},
      {"ansi, .VRN beats .ANS", true, false, false, {"text/NEWS.VRN", "text/NEWS.ANS"}, "text/NEWS.VRN"},
      {"plain, .VRN in the text directory is replaced by the .ASC attempt", false, false, false,
       {"text/NEWS.VRN"}, nullptr},
      {"plain, .VRN in the program directory is found", false, false, false,
       {"text/NEWS.VRN", "prog/NEWS.VRN"}, "prog/NEWS.VRN"},
      {"plain, .ASC in the text directory", false, false, false, {"text/NEWS.ASC", "text/NEWS.ANS"},
       "text/NEWS.ASC"},
      {"rip, .RIP replaces .VRN", true, false, true, {"text/NEWS.VRN", "text/NEWS.RIP"}, "text/NEWS.RIP"},
      {"rip without a .RIP: the .ANS", true, false, true, {"text/NEWS.VRN", "text/NEWS.ANS"},
       "text/NEWS.ANS"},
      {"avatar, .AVT before .ANS", true, true, false, {"text/NEWS.AVT", "text/NEWS.ANS"}, "text/NEWS.AVT"},
      {"avatar alone does not take .ANS", false, true, false, {"prog/NEWS.ANS"}, nullptr},
      {"avatar alone takes .ASC", false, true, false, {"prog/NEWS.ANS", "prog/NEWS.ASC"}, "prog/NEWS.ASC"},
      {"text directory before the program directory", true, false, false,
       {"text/NEWS.ASC", "prog/NEWS.VRN"}, "text/NEWS.ASC"},
      {"program directory before the current one", true, false, false, {"prog/NEWS.ANS", "cwd/NEWS.ANS"},
       "prog/NEWS.ANS"},
      {"program directory .VRN before its .ANS", true, false, false, {"prog/NEWS.ANS", "prog/NEWS.VRN"},
       "prog/NEWS.VRN"},
      {"current directory before the display directory", true, false, false,
       {"cwd/NEWS.ASC", "disp/NEWS.ANS"}, "cwd/NEWS.ASC"},
      {"display directory .ANS", true, false, false, {"disp/NEWS.ANS"}, "disp/NEWS.ANS"},
      {"display directory .ASC", true, false, false, {"disp/NEWS.ASC"}, "disp/NEWS.ASC"},
      {"plain, display directory .VRN", false, false, false, {"disp/NEWS.VRN"}, "disp/NEWS.VRN"},
      {"bare name in the current directory last", true, false, false, {"cwd/NEWS"}, "cwd/NEWS"},
      {"names match without regard to case", true, false, false, {"text/news.ans"}, "text/news.ans"},
      {"a directory with the name is passed over", true, false, false, {"text/NEWS.ANS/", "prog/NEWS.ANS"},
       "prog/NEWS.ANS"},
      {"nothing anywhere", true, true, true, {}, nullptr},
      {"a name with a dot is opened as given", true, false, false, {"cwd/NEWS.TXT", "text/NEWS.TXT.ANS"},
       "cwd/NEWS.TXT", "NEWS.TXT"},
      {"a DOS path is opened as given, no extension added", true, false, false,
       {"disp/NEWS", "disp/NEWS.ANS"}, "disp/NEWS", "C:\\DISP\\NEWS"},
  };
  for (const auto& r : rows) {
    ClearPlaces();
    for (const auto& f : r.files) {
      if (f.back() == '/') {
        std::filesystem::create_directories(tmp.File(f));
      } else {
        // Each file contains its own place and name, so the bytes sent tell which one was opened.
        tmp.Write(f, "[" + f + "]");
      }
    }
    door.ansi_enabled = r.ansi;
    door.avatar_enabled = r.avatar;
    door.exitinfo.set_rip_mode(r.rip);
    Sent().clear();
    const std::uint8_t result = ShowDisplayFile(r.name, "", 0);
    if (r.shown == nullptr) {
      EXPECT_EQ(result, kDisplayNotFound) << r.what;
      EXPECT_EQ(Sent(), "") << r.what;
    } else {
      EXPECT_EQ(result, kDisplayDone) << r.what;
      EXPECT_EQ(Sent(), "[" + std::string(r.shown) + "]") << r.what;
    }
    // Holds for a failed search as well: no display may stay registered as running.
    EXPECT_FALSE(DisplayInProgress()) << r.what;
  }
}

TEST_F(DisplayFileTest, AnAbsolutePathIsOpenedAsGiven) {
  tmp.Write("disp/SCREEN.ANS", "absolute");
  EXPECT_EQ(ShowDisplayFile(tmp.File("disp/SCREEN.ANS"), "", 0), kDisplayDone);
  EXPECT_EQ(Sent(), "absolute");
}

TEST_F(DisplayFileTest, APipeUnderTheNameIsNotOpened) {
  // Opening a pipe for reading would block until somebody writes to it, so it has to be passed
  // over, both in the search and when its full path is given.
  ASSERT_EQ(mkfifo(tmp.File("cwd/NEWS").c_str(), 0600), 0);
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 0), kDisplayNotFound);
  EXPECT_EQ(ShowDisplayFile(tmp.File("cwd/NEWS"), "", 0), kDisplayNotFound);
}

TEST_F(DisplayFileTest, ContentGoesOutUnchangedInOrder) {
  std::string content;
  // The running alphabet makes a lost, doubled or swapped piece visible, and the length is well
  // beyond one 128-byte block. The stop keys are set but never pressed, and must not alter the
  // output.
  for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
  content += "\r\n";
  tmp.Write("prog/BIG.ASC", content);
  EXPECT_EQ(ShowDisplayFile("BIG", "sS", 0), kDisplayDone);
  EXPECT_EQ(Sent(), content);
}

// The text of a display file ends at its first Ctrl-Z: what follows (in ANSI
// art a SAUCE record, whose binary fields hold 01h, the wait for Enter) is
// neither sent nor shown nor acted on; nobody types a key here, and a wait
// would end the test. A Ctrl-Z inside an AVATAR command is a parameter.
TEST_F(DisplayFileTest, TheTextEndsAtTheFirstCtrlZ) {
  const std::string sauce = "SAUCE00Title\x01\x01\x18\x0b!x|`s:\x0c";
  struct Case {
    const char* what;
    std::string file;
    std::string sent;
    std::string shown;  // the local screen's first two rows, joined by "|"
  };
  const Case cases[] = {
      {"art, Ctrl-Z and a SAUCE record", "ART\x1a" + sauce, "ART", "ART|"},
      {"a Ctrl-Z as the last byte", "ART\r\n\x1a", "ART\r\n", "ART|"},
      {"a second Ctrl-Z", "A\x1a" "B\x1a" "C", "A", "A|"},
      {"the AVATAR colour 1Ah", "\x16\x01\x1a" "A\x1a" + sauce, "\x16\x01\x1a" "A", "A|"},
      {"the AVATAR repeat of 26", "\x19-\x1a" "B\x1a" + sauce, "\x19-\x1a" "B",
       std::string(26, '-') + "B|"},
      {"an AVATAR go to column 26", "\x16\x08\x02\x1a" "C\x1a" + sauce, "\x16\x08\x02\x1a" "C",
       "|" + std::string(25, ' ') + "C"},
      {"a repeat pattern holding Ctrl-Z", "\x16\x19\x02" "a\x1a\x03" "D\x1a" + sauce, "aaaD", "aaaD|"},
      // Ctrl-V and Ctrl-Z make no command: both are text, and the Ctrl-Z
      // ends the file after the Ctrl-V has shown as its glyph.
      {"a Ctrl-V before the Ctrl-Z", "E\x16\x1a" + sauce, "E\x16", "E\x16|"},
  };
  auto row = [](int r) {
    std::string text;
    for (int col = 0; col < 80; ++col) {
      const std::uint8_t ch = Console().screen.Char(r, col);
      text += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  for (const Case& c : cases) {
    ResetConsole();
    tmp.Write("prog/ART.ANS", c.file);
    Sent().clear();
    EXPECT_EQ(ShowDisplayFile(tmp.File("prog/ART.ANS"), "", 0), kDisplayDone) << c.what;
    EXPECT_EQ(Sent(), c.sent) << c.what;
    EXPECT_EQ(row(0) + "|" + row(1), c.shown) << c.what;
    EXPECT_TRUE(AvatarLayerIdle()) << c.what;
  }
}

// The end is found however the file is read in pieces: an AVATAR command
// across the read-ahead's boundary keeps its Ctrl-Z, and a Ctrl-Z far into
// the file still ends it.
TEST_F(DisplayFileTest, TheEndOfTheTextIsFoundAcrossReads) {
  for (std::size_t before : {8190u, 8191u, 20000u}) {
    const std::string text = std::string(before, 'x') + "\x16\x01\x1a" + "yz";
    tmp.Write("prog/LONG.ANS", text + "\x1a" "SAUCE00\x01\x01");
    Sent().clear();
    EXPECT_EQ(ShowDisplayFile(tmp.File("prog/LONG.ANS"), "", 0), kDisplayDone) << before;
    EXPECT_TRUE(Sent() == text) << before << ": " << Sent().size() << " bytes sent of " << text.size();
  }
}

// Paged, the text ends at the Ctrl-Z as well: the rows after it are never
// counted, and no pause comes for them.
TEST_F(DisplayFileTest, APagedTextEndsAtTheCtrlZ) {
  tmp.Write("prog/NEWS.ANS", Lines(1, 5) + "\x1a" + Lines(6, 60));
  EXPECT_EQ(ShowDisplayFile(tmp.File("prog/NEWS.ANS"), "", 1), kDisplayDone);
  EXPECT_EQ(Sent(), Lines(1, 5));
}

// ---- Paging -----------------------------------------------------------------------

TEST_F(DisplayFileTest, PauseComesAfterTheRowBeforeTheLastAndEnterContinues) {
  tmp.Write("prog/NEWS.ASC", Lines(1, 50));
  fake.keyboard.Type("\r\r");
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayDone);
  // The row count starts again after each prompt: 23 lines, 23 more up to 46, then the last 4
  // without a pause. Both Enters are used, one for each prompt.
  EXPECT_EQ(Sent(), Lines(1, 23) + kPrompt + kErase + Lines(24, 46) + kPrompt + kErase + Lines(47, 50));
  EXPECT_TRUE(fake.keyboard.keys.empty());
}

TEST_F(DisplayFileTest, PromptKeys) {
  struct Case {
    const char* what;
    std::string keys;
    std::uint8_t result;
    std::string sent;
  };
  const std::string first = Lines(1, 23) + kPrompt + kErase;
  const Case cases[] = {
      {"Y continues", "Y", 0, first + Lines(24, 30)},
      {"lower-case y continues", "y", 0, first + Lines(24, 30)},
      {"= shows the rest without pauses", "=", 0, first + Lines(24, 60)},
      {"N stops", "N", kDisplayStopped, first},
      {"lower-case n stops", "n", kDisplayStopped, first},
      {"other keys are ignored", "xq\x1bY", 0, first + Lines(24, 30)},
  };
  for (const auto& c : cases) {
    Sent().clear();
    const bool long_file = c.keys == "=";
    tmp.Write("prog/NEWS.ASC", Lines(1, long_file ? 60 : 30));
    fake.keyboard.Type(c.keys);
    EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), c.result) << c.what;
    EXPECT_EQ(Sent(), c.sent) << c.what;
    // An empty keyboard shows that the ignored keys were read and dropped, not left for the next
    // prompt.
    EXPECT_TRUE(fake.keyboard.keys.empty()) << c.what;
    EXPECT_FALSE(DisplayInProgress()) << c.what;
    EXPECT_EQ(StopKeySet(), "") << c.what;
  }
}

TEST_F(DisplayFileTest, ExtendedKeyAtThePromptIsIgnored) {
  tmp.Write("prog/NEWS.ASC", Lines(1, 24));
  // The extended key must count neither as an answer nor as two ordinary keys; the Enter behind it
  // is what continues.
  fake.keyboard.TypeExtended(0x48);
  fake.keyboard.Type("\r");
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayDone);
  EXPECT_EQ(Sent(), Lines(1, 23) + kPrompt + kErase + Lines(24, 24));
}

TEST_F(DisplayFileTest, AnEightyCharacterLineCountsAsTwoRows) {
  // Four rows mean a pause after three: the 80-character line takes two and A the third. B and C
  // then fill two rows, too few for another pause.
  door.exitinfo.set_screen_length(4);
  const std::string wide(80, 'w');
  tmp.Write("prog/NEWS.ASC", wide + "\r\nA\r\nB\r\nC\r\n");
  fake.keyboard.Type("\r");
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayDone);
  EXPECT_EQ(Sent(), wide + "\r\nA\r\n" + kPrompt + kErase + "B\r\nC\r\n");
}

TEST_F(DisplayFileTest, FormFeedStartsANewPage) {
  door.exitinfo.set_screen_length(3);
  // The literal is split because B is a hex digit and would be read as part of the \x0c escape.
  tmp.Write("prog/NEWS.ASC", "A\r\n\x0c" "B\r\nC\r\nD\r\n");
  fake.keyboard.Type("\r");
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayDone);
  // Row 0 after the form feed (which reaches the caller as a clear): three
  // more line ends before the pause.
  const std::string tail = "B\r\nC\r\nD\r\n" + kPrompt + kErase;
  EXPECT_EQ(Sent().substr(0, 3), "A\r\n");
  // Without this check a shorter output would make the subtraction below wrap round, and substr
  // would throw.
  ASSERT_GE(Sent().size(), tail.size());
  EXPECT_EQ(Sent().substr(Sent().size() - tail.size()), tail);
}

// A page of fewer than two rows would never let text through before the
// pause; such a caller gets the file without pauses.
TEST_F(DisplayFileTest, ScreenLengthBelowTwoMeansNoPaging) {
  for (int length : {0, 1}) {
    Sent().clear();
    door.exitinfo.set_screen_length(static_cast<std::uint16_t>(length));
    tmp.Write("prog/NEWS.ASC", Lines(1, 5));
    // No key is typed, so a prompt shown by mistake would end in the idle guard's exception.
    EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayDone) << length;
    EXPECT_EQ(Sent(), Lines(1, 5)) << length;
  }
}

TEST_F(DisplayFileTest, PagingOffShowsEverything) {
  tmp.Write("prog/NEWS.ASC", Lines(1, 60));
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 0), kDisplayDone);
  EXPECT_EQ(Sent(), Lines(1, 60));
}

TEST_F(DisplayFileTest, PromptFromTheLanguageWithItsOwnKeys) {
  // The first three characters of text 68 are the keys for going on, stopping and showing the
  // rest. They and the blank behind them are not shown, which leaves 19 characters to send and
  // later to wipe.
  tmp.Write("lang/T.RAL", BuildRalNumbered({{68, {0, "jn* Weiter? [Ja/nein/*]"}}}));
  tmp.Write("start/LANGUAGE.RA", LanguageRecordBytes("Deutsch", tmp.File("lang/T.RAL"), tmp.File("text")));
  door.start_dir = tmp.File("start") + "/";
  door.exitinfo.set_language_number(1);
  // Reads the record chosen by start_dir and the language number, so both are set before this
  // call.
  LoadLanguage();
  tmp.Write("prog/NEWS.ASC", Lines(1, 30));
  fake.keyboard.Type("yN");  // Y is no key of this prompt; n stops
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayStopped);
  EXPECT_EQ(Sent(), Lines(1, 23) + "Weiter? [Ja/nein/*]" + Repeat("\b \b", 19));
}

TEST_F(DisplayFileTest, ColourCodeInThePromptIsNotErased) {
  tmp.Write("lang/T.RAL", BuildRalNumbered({{68, {14, "YN= More?\xFF"}}}));
  tmp.Write("start/LANGUAGE.RA", LanguageRecordBytes("English", tmp.File("lang/T.RAL"), tmp.File("text")));
  door.start_dir = tmp.File("start") + "/";
  door.exitinfo.set_language_number(1);
  LoadLanguage();
  tmp.Write("prog/NEWS.ASC", Lines(1, 24));
  fake.keyboard.Type("\r");
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayDone);
  // A plain-text caller: the colour codes change nothing on the line.
  EXPECT_EQ(Sent(), Lines(1, 23) + "More?" + Repeat("\b \b", 5) + Lines(24, 24));
}

TEST_F(DisplayFileTest, PromptTooShortForItsKeysFallsBackToTheBuiltInOne) {
  // One character cannot supply three keys, so both the text and the keys of the built-in prompt
  // apply, and N stops.
  tmp.Write("lang/T.RAL", BuildRalNumbered({{68, {0, "Y"}}}));
  tmp.Write("start/LANGUAGE.RA", LanguageRecordBytes("English", tmp.File("lang/T.RAL"), tmp.File("text")));
  door.start_dir = tmp.File("start") + "/";
  door.exitinfo.set_language_number(1);
  LoadLanguage();
  tmp.Write("prog/NEWS.ASC", Lines(1, 24));
  fake.keyboard.Type("N");
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 1), kDisplayStopped);
  EXPECT_EQ(Sent(), Lines(1, 23) + kPrompt + kErase);
}

// ---- Stop keys --------------------------------------------------------------------

TEST_F(DisplayFileTest, StopKeyEndsTheDisplayAndIsTheResult) {
  std::string content(4000, 'x');
  tmp.Write("prog/NEWS.ASC", content);
  line_script.after = 300;
  line_script.keys = "s";
  // The result is the key itself, in the case in which it was typed.
  EXPECT_EQ(ShowDisplayFile("NEWS", "sS", 0), 's');
  EXPECT_GE(Sent().size(), 300u);
  // The key comes once 300 of the 4000 bytes are out; the margin up to 600 leaves room for output
  // already under way.
  EXPECT_LT(Sent().size(), 600u);
  EXPECT_EQ(StopKeySet(), "");
  EXPECT_FALSE(DisplayInProgress());
}

TEST_F(DisplayFileTest, OtherKeysDoNotStopAndAreDiscarded) {
  std::string content(4000, 'x');
  tmp.Write("prog/NEWS.ASC", content);
  line_script.after = 300;
  line_script.keys = "q";
  EXPECT_EQ(ShowDisplayFile("NEWS", "sS", 0), kDisplayDone);
  EXPECT_EQ(Sent(), content);
  // The q was taken off the line during the display and must not turn up as input for whatever the
  // door does next.
  EXPECT_FALSE(PollInput());
}

TEST_F(DisplayFileTest, WithoutStopKeysAKeyTypedDuringTheDisplayIsTheResult) {
  std::string content(4000, 'x');
  tmp.Write("prog/NEWS.ASC", content);
  line_script.after = 300;
  line_script.keys = "q";
  // With an empty stop set the key does not cut the display short: the whole file goes out first,
  // then the key is returned.
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 0), 'q');
  EXPECT_EQ(Sent(), content);
}

TEST_F(DisplayFileTest, KeysLeftAfterTheResultAreDiscarded) {
  tmp.Write("prog/NEWS.ASC", std::string(4000, 'x'));
  line_script.after = 300;
  line_script.keys = "qab";
  // The first key becomes the result, and the two typed behind it are thrown away.
  EXPECT_EQ(ShowDisplayFile("NEWS", "", 0), 'q');
  EXPECT_FALSE(PollInput());
  EXPECT_TRUE(fake.line.to_door.empty());
}

TEST_F(DisplayFileTest, WaitsForTheTransmitBufferToEmpty) {
  tmp.Write("prog/NEWS.ASC", "short");
  line_script.busy_pumps = 5;
  EXPECT_EQ(ShowDisplayFile("NEWS", "sS", 0), kDisplayDone);
  // Each send starts the countdown at 5 again, so the display may return only after at least five
  // pumps following the last send.
  EXPECT_EQ(line_script.pending, 0);
  EXPECT_GE(line_script.pumps, 5);
}

TEST_F(DisplayFileTest, StopKeyEndsTheWaitForTheTransmitBuffer) {
  tmp.Write("prog/NEWS.ASC", "short");
  line_script.busy_pumps = 100000;
  int waits = 0;
  // Replaces the fixture's idle guard. The key is put on the line directly, because the script
  // types its keys only on a send and nothing more is sent during this wait.
  fake.clock.on_wait = [&] {
    if (++waits == 3) fake.line.Send("S");
  };
  EXPECT_EQ(ShowDisplayFile("NEWS", "sS", 0), 'S');
  EXPECT_EQ(Sent(), "short");
  // Far below the 100000 pumps the buffer would need, so the key ended the wait and the purge
  // dropped what was pending.
  EXPECT_LT(line_script.pumps, 1000);
  EXPECT_GE(fake.line.purges, 1);
}

// A stop key pressed while a paged page is still going out stops the
// display at once: no prompt is shown and none is waited for (the test's
// idle guard would end a wait for a key that never comes), and the stop key
// is the result, also when the page belongs to a nested display.
TEST_F(DisplayFileTest, StopKeyDuringAPagedPageEndsWithoutAPause) {
  const struct {
    const char* what;
    const char* name;
    std::size_t after;  // bytes sent when the caller presses the key
  } cases[] = {
      {"the display itself", "NEWS", 60},
      {"a nested display", "OUTER", 60},
      // Pressed as the page's last line goes out: the key is seen as the
      // prompt starts to go out.
      {"just before the prompt", "NEWS", Lines(1, 23).size()},
      {"just before a nested display's prompt", "OUTER", Lines(1, 23).size()},
  };
  for (const auto& c : cases) {
    Sent().clear();
    // Clears `typed` and `pending` from the case before. The object is assigned in place, so the
    // link's pointer to it stays valid.
    line_script = LineScript{};
    line_script.after = c.after;
    line_script.keys = "s";
    tmp.Write("prog/NEWS.ASC", Lines(1, 60));
    // Ctrl-K, an exclamation mark and a name up to the bar show another file at that point. L61
    // comes after it, so its absence below proves that the outer display stopped too.
    tmp.Write("prog/OUTER.ASC", "\x0b!NEWS|" + Lines(61, 70));
    EXPECT_EQ(ShowDisplayFile(c.name, "sS", 1), 's') << c.what;
    EXPECT_EQ(Sent().find("Continue"), std::string::npos) << c.what;
    EXPECT_EQ(Sent().find("L61"), std::string::npos) << c.what;
    // No more than the first page; after a nested display the outer one may
    // let through the one byte it was processing when it saw the key.
    EXPECT_LE(Sent().size(), Lines(1, 23).size() + 1) << c.what;
    EXPECT_EQ(StopKeySet(), "") << c.what;
    EXPECT_FALSE(DisplayInProgress()) << c.what;
    EXPECT_FALSE(PollInput()) << c.what;
  }
}

// A display the caller stops between two blocks leaves the code that the
// first block's end opened unfinished: the output after the display shows as
// written rather than completing it.
TEST_F(DisplayFileTest, ACodeLeftOpenByAStoppedDisplayIsDropped) {
  // The 127 letters and the backtick make up exactly one 128-byte block, so the code is cut after
  // its first character. The key arrives once the letters are out, before the second block.
  tmp.Write("prog/NEWS.VRN", std::string(127, 'x') + "`f14:more");
  line_script.after = 127;
  line_script.keys = "s";
  EXPECT_EQ(ShowDisplayFile("NEWS", "sS", 0), 's');
  EXPECT_EQ(Sent(), std::string(127, 'x'));
  Sent().clear();
  // If the backtick were still held, these letters would be taken as the next part of its code.
  OutWrite("Hi");
  EXPECT_EQ(Sent(), "Hi");
}

// ---- Nested displays ------------------------------------------------------------

TEST_F(DisplayFileTest, NestedDisplayShowsInsideTheOuterOne) {
  tmp.Write("prog/OUTER.ASC", "A\x0b!INNER|B");
  tmp.Write("prog/INNER.ASC", "inner");
  EXPECT_EQ(ShowDisplayFile("OUTER", "sS", 0), kDisplayDone);
  // The inner file appears at the very place of its code, between the outer file's two letters.
  EXPECT_EQ(Sent(), "AinnerB");
  EXPECT_FALSE(DisplayInProgress());
  EXPECT_EQ(StopKeySet(), "");
}

TEST_F(DisplayFileTest, NestedDisplayThatIsMissingShowsNothing) {
  tmp.Write("prog/OUTER.ASC", "A\x0b!NOPE|B");
  // The result belongs to the outer display: a missing inner file does not make it fail.
  EXPECT_EQ(ShowDisplayFile("OUTER", "", 0), kDisplayDone);
  EXPECT_EQ(Sent(), "AB");
}

TEST_F(DisplayFileTest, NestedDisplayPagesAsTheOuterOne) {
  door.exitinfo.set_screen_length(3);
  tmp.Write("prog/OUTER.ASC", "\x0b!INNER|");
  tmp.Write("prog/INNER.ASC", "1\r\n2\r\n3\r\n");
  fake.keyboard.Type("\r");
  EXPECT_EQ(ShowDisplayFile("OUTER", "", 1), kDisplayDone);
  // Three rows mean a pause after two, counted here within the inner file. The outer call's paging
  // argument decides, as the run without paging below shows.
  EXPECT_EQ(Sent(), "1\r\n2\r\n" + kPrompt + kErase + "3\r\n");

  Sent().clear();
  EXPECT_EQ(ShowDisplayFile("OUTER", "", 0), kDisplayDone);
  EXPECT_EQ(Sent(), "1\r\n2\r\n3\r\n");
}

TEST_F(DisplayFileTest, StopKeysOfTheOuterDisplayStopTheNestedOne) {
  tmp.Write("prog/OUTER.ASC", "A\x0b!INNER|" + std::string(500, 'B'));
  tmp.Write("prog/INNER.ASC", std::string(2000, 'i'));
  line_script.after = 500;
  line_script.keys = "s";
  EXPECT_EQ(ShowDisplayFile("OUTER", "sS", 0), 's');
  // The outer file's B's follow the inner display, so a single one would mean that the key had
  // ended only the inner file.
  EXPECT_EQ(Sent().find('B'), std::string::npos);
  EXPECT_LT(Sent().size(), 1000u);
  EXPECT_FALSE(DisplayInProgress());
}

TEST_F(DisplayFileTest, AFileThatShowsItselfEnds) {
  tmp.Write("prog/SELF.ASC", "X\x0b!SELF|");
  EXPECT_EQ(ShowDisplayFile("SELF", "", 0), kDisplayDone);
  // Every level sends one X before it starts the next, so the number of X's is the depth reached.
  // It has to nest at least once and still come to an end.
  EXPECT_GE(Count(Sent(), "X"), 2);
  EXPECT_LE(Count(Sent(), "X"), 16);
  EXPECT_FALSE(DisplayInProgress());
}

TEST_F(DisplayFileTest, NotFoundLeavesNoTrace) {
  TextDeviceForTests().stop_keys = "";
  EXPECT_EQ(ShowDisplayFile("NOWHERE", "sS", 1), kDisplayNotFound);
  EXPECT_EQ(StopKeySet(), "");
  EXPECT_FALSE(DisplayInProgress());
  EXPECT_EQ(RunningDisplayPaging(), 0);
}

}  // namespace
}  // namespace vorn::test
