/*
 * Tests how an external program is started from a door: macros in the configured command are
 * expanded, the result is split into words, and RunExternal hands them to a program runner. A fake
 * runner records the program, arguments and environment, and its on_run hook looks at the door's
 * state at the moment the child would be running. Around that moment the tests follow the exit
 * record through EXITINFO.BBS, the current directory, the status line, the frozen clock and the
 * caller's line. Tests that need a line call Remote() before RunExternal.
 */
#include "door/external.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "console/console.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/runner.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "term/text_device.h"
#include "wire/caller_charset.h"

namespace vorn::test {
namespace {

// Sets an environment variable for the life of the object (unset: null).
class EnvVar {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned. The name is kept as a bare pointer, so it must outlive the object; the tests pass
  // literals.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was not set before is removed again, not left behind as an empty one.
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The values set here are the ones the expected strings are built from: *N gives node 2, *P port
// 1, *T 30 minutes, *B 2400, *R -3, and *F and *L the two halves of JOHN SMITH.
class ExternalTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    ExitInfoRecord& r = door.exitinfo;
    r.set_user_name("JOHN SMITH");
    r.set_baud_rate(2400);
    r.set_time_left(30);
    r.set_user_record(-3);
    door.node_number = 2;
    door.com_port = 1;
    door.ansi_enabled = true;
    dir.Write("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));  // as the host left it
    door.exitinfo_path = dir.File("EXITINFO.BBS");
    door.exitinfo_loaded = true;
    // The door's start directory differs from the test's own current directory, so a test can tell
    // where the child ran from where the door came back to.
    door.initial_dir = dir.path();
    start_cwd = CurrentDirectory();
  }
  // The current directory belongs to the whole process, so a test that stopped halfway would
  // otherwise pass its directory on to the next one.
  void TearDown() override { (void)ChangeDirectory(start_cwd); }

  // Gives the door a caller on a line. The port here counts from 0 while door.com_port counts from
  // 1, so both name COM1.
  void Remote() {
    door.local_mode = false;
    SetComPort(0);
    InitFossil();
  }

  // Both flags are cleared first, so one that is true afterwards was set by this command and not
  // by an earlier one.
  std::string Expand(const std::string& command) {
    keep_fossil = clear_chat = false;
    return ExpandMacros(command, keep_fossil, clear_chat);
  }

  TempDir dir;
  std::string start_cwd;
  // Set through references by ExpandMacros and CommandWords: *H raises keep_fossil and *# raises
  // clear_chat.
  bool keep_fossil = false;
  bool clear_chat = false;
};

// Macro letters work in either case, and several of them expand to nothing, which is how the long
// row shrinks to XY. In **N the first star is followed by no macro letter and stays, then *N gives
// 2, so the result is *2.
TEST_F(ExternalTest, MacroExpansion) {
  EnvVar comspec("COMSPEC", "C:\\COMMAND.COM");
  struct Case {
    const char* command;
    const char* expanded;
  };
  const Case cases[] = {
      {"PROG *N *P *T", "PROG 2 1 30"},
      {"PROG *f *L", "PROG JOHN SMITH"},
      {"PROG *B *G *R", "PROG 2400 1 -3"},
      {"*C", "C:\\COMMAND.COM"},
      {"*C*M", "C:\\COMMAND.COM"},
      {"X*A*D*!*0*1*M*a*dY", "XY"},
      {"PROG *", "PROG *"},         // a lone star at the end stays
      {"PROG *Z *x", "PROG *Z *x"},  // not macros
      {"**N", "*2"},
      {"*", "*"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.command), c.expanded) << c.command;
}

// The name is split at its first blank, so MARY ANN LEE gives MARY and ANN LEE. With no blank,
// both macros get the whole name.
TEST_F(ExternalTest, OneWordNameFillsBothNameMacros) {
  door.exitinfo.set_user_name("SYSOP");
  EXPECT_EQ(Expand("PROG *F *L"), "PROG SYSOP SYSOP");
  door.exitinfo.set_user_name("MARY ANN LEE");
  EXPECT_EQ(Expand("PROG *F|*L"), "PROG MARY|ANN LEE");
}

// The name itself contains *N. Scanning the inserted text again would give A2B2 instead of A*NB2.
TEST_F(ExternalTest, InsertedTextIsNotScannedAgain) {
  door.exitinfo.set_user_name("A*NB");
  EXPECT_EQ(Expand("*F*N"), "A*NB2");
}

// Both macros act through the flags and leave no text. The blank in front of *H stays in the
// expanded string.
TEST_F(ExternalTest, EffectsOfHAndHash) {
  EXPECT_EQ(Expand("PROG *H"), "PROG ");
  EXPECT_TRUE(keep_fossil);
  EXPECT_FALSE(clear_chat);
  EXPECT_EQ(Expand("*#PROG"), "PROG");
  EXPECT_TRUE(clear_chat);
  EXPECT_FALSE(keep_fossil);
  EXPECT_EQ(Expand("PROG *h*#"), "PROG ");
  EXPECT_TRUE(keep_fossil && clear_chat);
}

// The path has 54 characters; the expansion keeps the first 40 and so ends in "/command/inte".
TEST_F(ExternalTest, LongExpansionIsCutTo40) {
  const std::string shell = "/opt/very/long/path/to/the/command/interpreter/bin/sh";
  EnvVar comspec("COMSPEC", shell.c_str());
  EXPECT_EQ(Expand("*C"), shell.substr(0, 40));
}

// After 250 characters there is room for 5 more, so *C adds five of its forty letters and *N,
// which comes after the limit is reached, adds nothing.
TEST_F(ExternalTest, CommandStaysWithin255Characters) {
  EnvVar comspec("COMSPEC", std::string(40, 'c').c_str());
  const std::string head(250, 'x');
  const std::string out = Expand(head + "*C*N");
  EXPECT_EQ(out, head + std::string(5, 'c'));
}

// Each case has its own block, so the variables are restored before the next case sets them.
TEST_F(ExternalTest, CommandInterpreterFallsBackToShellThenBinSh) {
  {
    EnvVar comspec("COMSPEC", nullptr);
    EnvVar shell("SHELL", "/bin/bash");
    EXPECT_EQ(Expand("*C"), "/bin/bash");
  }
  {
    EnvVar comspec("COMSPEC", nullptr);
    EnvVar shell("SHELL", nullptr);
    EXPECT_EQ(Expand("*C"), "/bin/sh");
  }
}

TEST_F(ExternalTest, RunsTheFirstWordWithTheOthersAsArguments) {
  Remote();
  // The leading blanks and the double blank must not produce empty words, and the backslash in the
  // program name must come through unchanged.
  RunExternal("  DOORS\\GAME.EXE *N  *P *T");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  const RunRecord& run = fake.runner.runs[0];
  EXPECT_EQ(run.program, "DOORS\\GAME.EXE");
  EXPECT_EQ(run.args, (std::vector<std::string>{"2", "1", "30"}));
  EXPECT_EQ(run.env, (std::vector<std::string>{"VORN_COM1=fd:99", "VORN_CHARSET=cp437"}));
}

TEST_F(ExternalTest, TheChildFindsTheCallersCharsetAndTheTerminalIsNotAskedAgain) {
  fake.charset_setting = CharsetSetting::kAuto;
  // The reply is queued before the line is set up, so it is waiting when the door asks for the
  // cursor position. Column 2 means the probe moved the cursor by one cell.
  fake.line.Send("\x1b[3;2R");  // the terminal's answer: one cell, UTF-8
  Remote();
  ASSERT_EQ(LineCharset(), CallerCharset::kUtf8);
  RunExternal("GAME.EXE");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].env,
            (std::vector<std::string>{"VORN_COM1=fd:99", "VORN_CHARSET=utf8"}));
  EXPECT_EQ(LineCharset(), CallerCharset::kUtf8);
  // Equal first and last positions mean that the query was not sent a second time for the child.
  EXPECT_EQ(fake.line.from_door.find("\x1b[6n"), fake.line.from_door.rfind("\x1b[6n"))
      << "asked once";
}

TEST_F(ExternalTest, ShellCommandRunsWithoutParameters) {
  EnvVar comspec("COMSPEC", "/bin/sh");
  RunExternal("*C");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].program, "/bin/sh");
  // A command of one word must give an empty list, not a list holding one empty string.
  EXPECT_TRUE(fake.runner.runs[0].args.empty());
}

TEST_F(ExternalTest, NameMacrosBecomeSeparateArguments) {
  RunExternal("PROG *f *L");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].args, (std::vector<std::string>{"JOHN", "SMITH"}));
}

// Words are separated by the blanks of the configured command, not by blanks that an expansion
// brings in. A caller's name can therefore neither add an argument nor turn part of itself into an
// option.
TEST_F(ExternalTest, AnExpansionStaysInsideTheWordItStandsIn) {
  struct Case {
    const char* what;
    const char* name;
    const char* comspec;
    const char* command;
    std::vector<std::string> words;
  };
  // In the blanks-only row the name is JOHN and four blanks. The first blank ends the first name,
  // so *L becomes a word of the three that remain. A word whose macros expand to nothing is
  // dropped, as *H and *A show.
  const Case cases[] = {
      {"an option hidden in the name", "JOHN x --output=log.txt", "sh", "PROG *F *L",
       {"PROG", "JOHN", "x --output=log.txt"}},
      {"joined to configured text", "MARY ANN LEE", "sh", "PROG --name=*L",
       {"PROG", "--name=ANN LEE"}},
      {"two macros in one word", "MARY ANN LEE", "sh", "PROG *F.*L", {"PROG", "MARY.ANN LEE"}},
      {"blanks only", "JOHN    ", "sh", "PROG *L END", {"PROG", "   ", "END"}},
      {"the configured blanks still separate", "JOHN SMITH", "sh", "  PROG   *N  *T ",
       {"PROG", "2", "30"}},
      {"an empty expansion is no word", "JOHN SMITH", "sh", "PROG *H *A", {"PROG"}},
      {"the program from a macro", "JOHN SMITH", "/opt/my shell/sh", "*C -c", {"/opt/my shell/sh", "-c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    door.exitinfo.set_user_name(c.name);
    EnvVar comspec("COMSPEC", c.comspec);
    EXPECT_EQ(CommandWords(c.command, keep_fossil, clear_chat), c.words);
  }
}

TEST_F(ExternalTest, ACallersNameReachesTheChildAsOneArgument) {
  door.exitinfo.set_user_name("JOHN x --output=log.txt");
  RunExternal("PROG *L");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  // The same rule seen from the runner's side: the text after the first blank arrives as one
  // argument, with its own blank inside.
  EXPECT_EQ(fake.runner.runs[0].args, std::vector<std::string>{"x --output=log.txt"});
}

TEST_F(ExternalTest, KeepLineMacroGivesNoParametersAndTheLineComesBack) {
  Remote();
  FossilForTests().fossil_port = 7;  // anything: the run sets the port again
  RunExternal("PROG *H");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_TRUE(fake.runner.runs[0].args.empty());
  EXPECT_EQ(Fossil().fossil_port, 0);
  EXPECT_NE(CurrentLink(), nullptr);
}

// The request must still stand while the child runs and go away afterwards, which is why the hook
// samples it in the middle.
TEST_F(ExternalTest, HashClearsAPendingChatRequestAfterTheRun) {
  door.exitinfo.set_wants_chat(true);
  bool wants_during = false;
  fake.runner.on_run = [&] { wants_during = door.exitinfo.wants_chat(); };
  RunExternal("*#PROG");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_EQ(fake.runner.runs[0].program, "PROG");
  EXPECT_TRUE(wants_during);
  EXPECT_FALSE(door.exitinfo.wants_chat());

  // Without *# the same request survives the run.
  door.exitinfo.set_wants_chat(true);
  RunExternal("PROG");
  EXPECT_TRUE(door.exitinfo.wants_chat());
}

TEST_F(ExternalTest, RecordIsWrittenBeforeAndReadAfterTheChild) {
  std::string written;
  fake.runner.on_run = [&] {
    // The child sees the door's record and changes the caller's time.
    written = dir.Read("EXITINFO.BBS");
    // Starts from the bytes the door wrote, so the fields the child does not change go back as
    // they came.
    ExitInfoRecord child;
    std::copy(written.begin(), written.begin() + kExitInfoSize, child.bytes.begin());
    child.set_time_left(5);
    child.set_security_level(77);
    dir.Write("EXITINFO.BBS", std::string(reinterpret_cast<const char*>(child.data()), kExitInfoSize));
  };
  RunExternal("PROG");
  ASSERT_EQ(written.size(), kExitInfoSize);
  // time_left is a 16-bit number at offset 1293, low byte first, so 30 fits in this one byte.
  EXPECT_EQ(static_cast<std::uint8_t>(written[1293]), 30);  // time_left as the door had it
  EXPECT_EQ(door.exitinfo.time_left(), 5);
  EXPECT_EQ(door.exitinfo.security_level(), 77);
}

// The hook copies the state into locals, and the checks after the run compare it with what the
// door has restored.
TEST_F(ExternalTest, DoorStateAroundTheChild) {
  const std::string child_dir = dir.path();
  ShowStatusPage(1);
  // Values other than zero, so that the zeros expected below must come from the run.
  MonitorForTests().idle_ticks = 900;
  MonitorForTests().idle_mark = 300;
  bool frozen_during = false;
  std::string cwd_during;
  int page_during = -1;
  int window_bottom_during = 0;
  fake.runner.on_run = [&] {
    frozen_during = TimeFrozen();
    cwd_during = CurrentDirectory();
    page_during = door.exitinfo.status_line_page();
    window_bottom_during = Console().win_bottom;
  };
  RunExternal("PROG");
  EXPECT_TRUE(frozen_during);
  EXPECT_EQ(cwd_during, child_dir);
  // With page 10 the window reaches row 25; with page 1 it ends at row 23, which leaves two rows
  // to the status line.
  EXPECT_EQ(page_during, 10);
  EXPECT_EQ(window_bottom_during, 25);

  EXPECT_FALSE(TimeFrozen());
  EXPECT_EQ(CurrentDirectory(), start_cwd);
  EXPECT_EQ(door.exitinfo.status_line_page(), 1);
  EXPECT_EQ(Console().win_bottom, 23);
  EXPECT_EQ(Monitor().idle_ticks, 0);
  EXPECT_EQ(Monitor().idle_mark, 0);
}

// The child takes four and a half minutes of clock time. Charged to the caller, they would lower
// the 30 minutes left and raise the minutes used above 0.
TEST_F(ExternalTest, TheChildsTimeIsNeitherCallTimeNorInactivity) {
  Remote();
  // Run by a sysop key, and by the chat (whose time is frozen already).
  for (const bool frozen : {false, true}) {
    SetTimeFrozen(frozen);
    door.exitinfo.set_time_left(30);
    door.exitinfo.set_minutes_used_today(0);
    // Brings the monitor up to the present, so that time it finds at the next call can have passed
    // only during the run.
    MonitorCall();
    fake.runner.on_run = [&] { fake.clock.AdvanceTicks(4 * kTicksPerMinute + kTicksPerMinute / 2); };
    RunExternal("PROG");
    // Time is thawed before the check, so a frozen clock cannot hide minutes that the run failed
    // to discount.
    SetTimeFrozen(false);
    MonitorCall();
    EXPECT_EQ(door.exitinfo.time_left(), 30) << frozen;
    EXPECT_EQ(door.exitinfo.minutes_used_today(), 0) << frozen;
    EXPECT_LT(Monitor().idle_ticks, kTicksPerMinute) << frozen;
  }
}

// The program is run twice because the first run must not change what the second child is told
// about the port.
TEST_F(ExternalTest, EveryChildOfACallWithoutAPortIsToldCom1) {
  door.com_port = 0;  // DORINFO1.DEF named no port: the line is COM1
  Remote();
  RunExternal("PROG");
  RunExternal("PROG");
  ASSERT_EQ(fake.runner.runs.size(), 2u);
  for (const RunRecord& run : fake.runner.runs) {
    EXPECT_EQ(run.env, (std::vector<std::string>{"VORN_COM1=fd:99", "VORN_CHARSET=cp437"}));
  }
  EXPECT_EQ(Fossil().fossil_port, 0);
  EXPECT_EQ(fake.line.opens, 1) << "the same line throughout";
}

// The run has to restore the state it found; simply thawing at the end would restart the caller's
// time in the middle of a chat.
TEST_F(ExternalTest, FrozenTimeStaysFrozenAfterTheRun) {
  SetTimeFrozen(true);  // a chat runs the external chat program
  RunExternal("CHAT");
  EXPECT_TRUE(TimeFrozen());
}

// A local call has no line to hand over: the environment stays empty, nothing is opened and no
// link appears afterwards.
TEST_F(ExternalTest, LocalCallGivesTheChildNoLine) {
  door.local_mode = true;
  door.exitinfo.set_baud_rate(0);
  RunExternal("PROG *P");
  ASSERT_EQ(fake.runner.runs.size(), 1u);
  EXPECT_TRUE(fake.runner.runs[0].env.empty());
  EXPECT_EQ(fake.line.opens, 0);
  EXPECT_EQ(CurrentLink(), nullptr);
}

// An exit status of -1 stands for a program that did not start. The door goes on, with the
// caller's time as it was and the clock running.
TEST_F(ExternalTest, FailedStartLeavesNoTrace) {
  fake.runner.exit_status = -1;
  door.exitinfo.set_time_left(20);
  EXPECT_FALSE(EndingOf([] { RunExternal("NO-SUCH-PROGRAM"); }).has_value());
  EXPECT_EQ(door.exitinfo.time_left(), 20);
  EXPECT_FALSE(TimeFrozen());
}

// Blanks alone give no words, so there is no program to start, and that does not end the door.
TEST_F(ExternalTest, EmptyCommandRunsNothing) {
  EXPECT_FALSE(EndingOf([] { RunExternal("   "); }).has_value());
  EXPECT_TRUE(fake.runner.runs.empty());
}

TEST_F(ExternalTest, ARealChildGetsItsArgumentsLineAndDirectory) {
  Remote();
  // The platform is given a bare pointer, so the runner must live until RunExternal has returned.
  const std::unique_ptr<ProgramRunner> runner = MakeLinuxRunner(nullptr);
  ChangePlatform().runner = runner.get();
  // The script prints the number of its arguments, then the arguments, then the port variable: two
  // of them, node 2 and JOHN. Its output path is relative, so where the file lands shows the
  // child's directory.
  dir.Write("child.sh", "echo \"$# $1 $2 $VORN_COM1\" > child.out\n");
  RunExternal("/bin/sh " + dir.File("child.sh") + " *N *F");
  // Written in the start directory, where the child runs.
  EXPECT_EQ(dir.Read("child.out"), "2 2 JOHN fd:99\n");
  EXPECT_EQ(CurrentDirectory(), start_cwd);
}

// The door ends while changing to the directory, before the runner is called, so no run is
// recorded.
TEST_F(ExternalTest, MissingStartDirectoryIsARunTimeError) {
  door.initial_dir = dir.path() + "/gone";
  const auto ending = EndingOf([] { RunExternal("PROG"); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->error_number, 3);
  EXPECT_TRUE(fake.runner.runs.empty());
}

}  // namespace
}  // namespace vorn::test
