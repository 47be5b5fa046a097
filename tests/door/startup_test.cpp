/*
 * Checks how a door starts under its host: DoorModuleInit sets directories and hooks, then
 * DoorStartup finds the host, reads its configuration, the caller's record, the door file and the
 * table of users online, and opens the line for a remote caller. Most tests write host files into
 * a temporary directory, run those two calls in that order, and look at the global `door` state,
 * the fake line and the local screen. A startup that cannot go on ends the door, which EndingOf
 * turns into a value the test can examine. A few tests call a single step, such as ReadExitInfo,
 * and first set the `door` fields it needs.
 */
#include "door/startup.h"

#include <filesystem>

#include "console/console.h"
#include "door/default_hooks.h"
#include "input/key_input.h"
#include "input/monitor.h"
#include "platform/files.h"
#include "rafiles/language.h"
#include "rafiles/language_defaults.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/host_files.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// Rows and columns count from 0 here, while ConsoleGotoXY counts from 1: its row 5 is row 4 of
// this function.
std::string ScreenRow(int row) {
  std::string text;
  for (int col = 0; col < kScreenColumns; ++col) {
    text += static_cast<char>(Console().screen.Char(row, col));
  }
  return text;
}

// Each row is searched by itself, so a text that runs over the end of a row is not found.
bool ScreenShows(const std::string& text) {
  for (int row = 0; row < kScreenRows; ++row) {
    if (ScreenRow(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A node whose directory is also the host's system directory (a single-line
// host), current while the test runs, with RA naming it.
class StartupTest : public DoorTest {
 protected:
  // Writes the caller as it stands now, so a test changes `caller` before this call. DORINFO1.DEF
  // and USERON.BBS written earlier stay as they are, which lets a test prepare them first.
  void Start() {
    WriteHost(host, caller);
    DoorModuleInit();
    DoorStartup();
  }

  // Must stay the first member: the two scopes below take its path when they are built, and
  // members are destroyed in reverse order, so the directory outlives both.
  TempDir host;
  CurrentDirScope cwd{host.path()};
  EnvScope ra{"RA", host.path().c_str()};
  // A local call by Ada Lovelace as it stands; tests set a baud rate of 2400 to make it remote.
  ExitInfoRecord caller = SampleCaller();
};

TEST_F(StartupTest, ModuleInitTakesTheProgramAndStartDirectories) {
  DoorModuleInit();
  // Canonical paths on both sides keep the comparison true when a directory is reached through a
  // symbolic link. Cutting after the last slash keeps that slash: "/a/b/test" gives "/a/b/".
  const std::string exe = std::filesystem::canonical("/proc/self/exe").string();
  EXPECT_EQ(door.program_dir, exe.substr(0, exe.rfind('/') + 1));
  EXPECT_EQ(door.initial_dir, std::filesystem::canonical(host.path()).string());
  // start_dir ends in a slash and initial_dir does not, so only the first can have a file name
  // appended directly.
  EXPECT_EQ(door.start_dir, door.initial_dir + "/");
  EXPECT_EQ(door.node_number, 1);
  EXPECT_EQ(door.com_port, 0);
  EXPECT_TRUE(KeyHooks().sysop_keys_enabled);
  EXPECT_NE(KeyHook(0x10), nullptr) << "Alt-Q, a default sysop key";
  EXPECT_EQ(KeyHook(0x2E), nullptr) << "Alt-C is the chat module's";
}

TEST_F(StartupTest, ModuleInitJoinsTheLayersBelowTheDoor) {
  // As the program has them when it loads: nothing installed yet.
  ResetDoorContext();
  // Both resets are needed before the call: hooks left from the fixture would let the checks pass
  // even if DoorModuleInit installed nothing.
  ResetKeyHooks();
  ASSERT_EQ(KeyHooks().sysop_key_runner, nullptr);
  DoorModuleInit();
  EXPECT_EQ(KeyHooks().sysop_key_runner, &RunWithoutStopKeys) << "sysop keys without the stop keys";
  EXPECT_EQ(door.text_command_hook, &RunCommandInText) << "Ctrl-X in text runs a program";
}

TEST_F(StartupTest, FileInDirOrEnvLooksInTheCurrentDirectoryThenTheNamedOne) {
  TempDir elsewhere;
  struct Case {
    const char* what;
    const char* in_current;    // file written in the current directory
    const char* in_env;        // file written in the directory RA names
    const char* env_name;      // how the variable is spelt
    bool found;
  };
  // A file in either place is enough, and letter case matters neither in the file name nor in the
  // variable's name. The last row shows that the whole name must match, not its beginning or end.
  const Case cases[] = {
      {"current directory", "CONFIG.RA", nullptr, "RA", true},
      {"the RA directory only", nullptr, "CONFIG.RA", "RA", true},
      {"another letter case", nullptr, "config.ra", "RA", true},
      {"variable spelt in lower case", nullptr, "CONFIG.RA", "ra", true},
      {"nowhere", nullptr, nullptr, "RA", false},
      {"a similar name only", "CONFIG.RA.BAK", "XCONFIG.RA", "RA", false},
  };
  for (const Case& c : cases) {
    TempDir here, there;
    CurrentDirScope in_here(here.path());
    // The fixture has already set RA to the host directory. It is removed first so that the row
    // with lower-case `ra` has no other variable to fall back on.
    EnvScope unset_ra("RA", nullptr);
    EnvScope env(c.env_name, there.path().c_str());
    if (c.in_current) here.Write(c.in_current, "x");
    if (c.in_env) there.Write(c.in_env, "x");
    EXPECT_EQ(FileInDirOrEnv("Config.RA", "RA"), c.found) << c.what;
  }
}

// The lookup asks only whether the name exists. A true result therefore does not promise a file
// that can be opened and read.
TEST_F(StartupTest, ADirectoryEntryOfAnyKindCounts) {
  std::filesystem::create_directory(host.File("CONFIG.RA"));
  EXPECT_TRUE(FileInDirOrEnv("Config.RA", "RA"));
}

TEST_F(StartupTest, LocalCallReadsTheHostAndTheCallerAndNeverOpensTheLine) {
  host.Write("DORINFO1.DEF", "BBS\r\nSYSOP\r\nNAME\r\nCOM2\r\n");
  Start();
  EXPECT_TRUE(door.door_started);
  EXPECT_EQ(door.bbs_type, kBbsRemoteAccess);
  EXPECT_TRUE(door.host_config_read);
  EXPECT_TRUE(door.exitinfo_loaded);
  EXPECT_EQ(door.exitinfo.user_name(), "Ada Lovelace");
  EXPECT_TRUE(door.door_file_read);
  // The port number is taken from the fourth line of the door file even for a local call, where it
  // is not used to open anything.
  EXPECT_EQ(door.com_port, 2);
  EXPECT_TRUE(door.local_mode);
  EXPECT_EQ(fake.line.opens, 0) << "a local call never opens the line";
  EXPECT_TRUE(DoorDeviceBound());
  EXPECT_NE(MinuteHook(), nullptr);
  EXPECT_NE(IdleHook(), nullptr);
  EXPECT_EQ(TextsTakenAtStartup().chat_start_text, DefaultLanguageText(69));
}

// Without a line there is no carrier either: the first look of the call
// monitor ends such a call.
TEST_F(StartupTest, RemoteCallerWithoutANameIsNotLocalButTheLineStaysShut) {
  // The baud rate alone makes this record remote; the empty name is what keeps the port from being
  // opened.
  caller.set_baud_rate(2400);
  caller.set_user_name("");
  const auto ending = EndingOf([this] { Start(); });
  EXPECT_FALSE(door.local_mode);
  EXPECT_EQ(fake.line.opens, 0);
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
}

// The door file counts ports from 1 and the line from 0, so COM2 must open port 1. Whatever fails
// to name a port falls back to COM1, port 0.
TEST_F(StartupTest, RemoteCallOpensThePortTheDoorFileNames) {
  struct Case {
    const char* what;
    const char* dorinfo;  // null: no DORINFO1.DEF
    int port;             // 0 = COM1
  };
  const Case cases[] = {
      {"COM2", "BBS\r\nSYSOP\r\nNAME\r\nCOM2\r\n", 1},
      {"COM1", "BBS\r\nSYSOP\r\nNAME\r\nCOM1\r\n", 0},
      {"no door file: COM1", nullptr, 0},
      {"a fourth line too short to name a port: COM1", "BBS\r\nSYSOP\r\nNAME\r\nCO\r\n", 0},
      {"only three lines: COM1", "BBS\r\nSYSOP\r\nNAME\r\n", 0},
  };
  for (const Case& c : cases) {
    // Each round starts from a reset framework and a new line, so `opens` counts this case alone.
    // The door file of the round before must go too, or the rows without one would read it.
    ResetFramework();
    fake.line = FakeLine{};
    fake.Install();
    std::filesystem::remove(host.File("DORINFO1.DEF"));
    if (c.dorinfo) host.Write("DORINFO1.DEF", c.dorinfo);
    caller.set_baud_rate(2400);
    Start();
    EXPECT_EQ(fake.line.opens, 1) << c.what;
    EXPECT_EQ(fake.line.opened_port, c.port) << c.what;
    EXPECT_FALSE(door.local_mode) << c.what;
  }
}

TEST_F(StartupTest, TheCallerSeesTheScreenClearedOnceTheDeviceIsBound) {
  caller.set_baud_rate(2400);
  // Bit 0x08 of the first attribute byte turns ANSI on, which is why the clear reaches the caller
  // as the sequence ESC [2J.
  caller.set_user_attr1(0x08);  // ANSI
  Start();
  EXPECT_NE(fake.line.from_door.find("\x1b[2J"), std::string::npos);
  EXPECT_TRUE(door.ansi_enabled);
  EXPECT_FALSE(door.avatar_enabled);
}

TEST_F(StartupTest, AShortRecordFillsOnlyTheStart) {
  const std::string whole = Bytes(caller);
  host.Write("EXITINFO.BBS", whole.substr(0, 1000));
  // ReadExitInfo is called without DoorStartup, so the test supplies the host type and the path
  // that startup would have found.
  door.bbs_type = kBbsRemoteAccess;
  door.exitinfo_path = host.File("EXITINFO.BBS");
  ReadExitInfo();
  ASSERT_TRUE(door.exitinfo_loaded);
  EXPECT_EQ(Bytes(door.exitinfo).substr(0, 1000), whole.substr(0, 1000));
  // A new record is all zero, so copying 1000 bytes into it gives what a short read must leave:
  // the file's bytes, then zeros.
  ExitInfoRecord expected;
  std::copy_n(caller.data(), 1000, expected.data());
  expected.set_time_left(1);  // beyond the file: 0, held as 1
  EXPECT_EQ(door.exitinfo, expected);
}

TEST_F(StartupTest, ReadingTheRecordDerivesTimeAndTerminal) {
  struct Case {
    std::uint16_t time_left;
    std::uint8_t attr1, attr2;
    std::uint16_t held_time;
    bool ansi, avatar;
  };
  // 0xF7 is every bit except 0x08 and 0xFD every bit except 0x02, so the third row proves that no
  // other bit turns ANSI or AVATAR on. A time of 0 is held as 1; 45, 10 and 1 stay as read.
  const Case cases[] = {
      {0, 0x08, 0x00, 1, true, false},
      {45, 0x08, 0x02, 45, true, true},
      {10, 0xF7, 0xFD, 10, false, false},
      {1, 0x00, 0x02, 1, false, true},
  };
  // The flags go from true back to false between rows, so ReadExitInfo has to assign them each
  // time and not merely switch them on.
  for (const Case& c : cases) {
    caller.set_time_left(c.time_left);
    caller.set_user_attr1(c.attr1);
    caller.set_user_attr2(c.attr2);
    host.Write("EXITINFO.BBS", Bytes(caller));
    door.bbs_type = kBbsRemoteAccess;
    door.exitinfo_path = host.File("EXITINFO.BBS");
    ReadExitInfo();
    EXPECT_EQ(door.exitinfo.time_left(), c.held_time);
    EXPECT_EQ(door.ansi_enabled, c.ansi);
    EXPECT_EQ(door.avatar_enabled, c.avatar);
  }
}

TEST_F(StartupTest, ASecondStartupClearsTheImagesButNotTheScreen) {
  Start();
  ConsoleGotoXY(1, 5);
  ConsoleWrite("kept", 4);
  // With the door already started, this call empties the record in memory; whatever was read or
  // changed there since the first startup is lost.
  DoorStartup();
  EXPECT_TRUE(door.door_started);
  EXPECT_TRUE(ScreenShows("kept"));
  EXPECT_EQ(door.exitinfo, ExitInfoRecord{}) << "zero-filled, not read again";
}

TEST_F(StartupTest, TheCallersUseronEntryGivesTheNode) {
  // The name must match whole and in the same case, which rules out the third and fifth entries.
  // Entries 0 and 3 match; the later one gives node 7, and useron_index counts from 0.
  host.Write("USERON.BBS", Bytes(std::vector<UseronRecord>{
                               UseronEntry("Ada Lovelace", 3), UseronEntry("Someone Else", 4),
                               UseronEntry("ADA LOVELACE", 5), UseronEntry("Ada Lovelace", 7),
                               UseronEntry("Ada Lovelac", 8)}));
  Start();
  EXPECT_EQ(door.node_number, 7) << "the later of two entries wins; case counts";
  EXPECT_EQ(door.useron_index, 3);
  EXPECT_TRUE(door.useron_found);
  EXPECT_EQ(door.useron_record.handle(), "h-Ada Lovelace");
}

TEST_F(StartupTest, TheUseronEntryIsFoundInALongTable) {
  // More entries than one read takes, the caller's late in it; a record cut
  // short at the end of the file is no entry.
  std::vector<UseronRecord> table;
  for (int i = 0; i < 30; ++i) table.push_back(UseronEntry("Node " + std::to_string(i), static_cast<std::uint8_t>(i)));
  // Node 42 occurs nowhere else in the table and differs from the index 17, so a mix-up of
  // position and node number would show.
  table[17] = UseronEntry("Ada Lovelace", 42);
  // The cut record carries the caller's name and node 43. As the last match it would win if it
  // were taken for an entry, giving 43 instead of 42.
  host.Write("USERON.BBS", Bytes(table) + Bytes(UseronEntry("Ada Lovelace", 43)).substr(0, 100));
  Start();
  EXPECT_EQ(door.node_number, 42);
  EXPECT_EQ(door.useron_index, 17);
  EXPECT_TRUE(door.useron_found);
}

TEST_F(StartupTest, ACallerNotListedKeepsNodeOne) {
  // Only the letter case differs from the caller's name. A match would give node 5; without one
  // the node stays at the 1 that DoorModuleInit set.
  host.Write("USERON.BBS", Bytes(std::vector<UseronRecord>{UseronEntry("ADA LOVELACE", 5)}));
  Start();
  EXPECT_EQ(door.node_number, 1);
  EXPECT_FALSE(door.useron_found);
}

// The handle and location in memory go to the entry's handle and city. Comparing the whole file
// shows that the neighbours and the entry's other fields keep their bytes.
TEST_F(StartupTest, UpdateRewritesOnlyTheCallersOwnEntry) {
  std::vector<UseronRecord> table = {UseronEntry("Other One", 2), UseronEntry("Ada Lovelace", 3),
                                     UseronEntry("Other Two", 4)};
  host.Write("USERON.BBS", Bytes(table));
  Start();
  door.exitinfo.set_user_handle("Enchantress");
  door.exitinfo.set_user_location("Ockham");
  UpdateUserOnEntry();
  table[1].set_handle("Enchantress");
  table[1].set_city("Ockham");
  EXPECT_EQ(host.Read("USERON.BBS"), Bytes(table));
}

TEST_F(StartupTest, UpdateWithoutAnEntryWritesNothing) {
  const std::vector<UseronRecord> table = {UseronEntry("Other One", 2),
                                           UseronEntry("Other Two", 4)};
  host.Write("USERON.BBS", Bytes(table));
  Start();
  // Index 0 names a real record, so the flag, not the index, has to tell whether there is an entry
  // to write.
  ASSERT_FALSE(door.useron_found);
  UpdateUserOnEntry();
  EXPECT_EQ(host.Read("USERON.BBS"), Bytes(table)) << "record 0 must not be overwritten";
}

TEST_F(StartupTest, UpdateWritesOnlyWhereTheCallersEntryIsNow) {
  host.Write("USERON.BBS", Bytes(std::vector<UseronRecord>{UseronEntry("Other One", 2),
                                                           UseronEntry("Ada Lovelace", 3)}));
  Start();
  ASSERT_EQ(door.useron_index, 1);
  door.exitinfo.set_user_handle("Enchantress");
  // Status fields changed after startup must survive the update. The entry is therefore taken from
  // the file as it is now, not from the copy kept in useron_record.
  UseronRecord ours = UseronEntry("Ada Lovelace", 3);
  ours.set_status(0xFF);
  ours.set_status_text("In a door");  // what the host set there meanwhile
  struct Case {
    const char* what;
    std::vector<UseronRecord> table;  // as the host rewrote it
    int written;                      // index of the entry written, -1 none
  };
  // Name and node together identify the entry. In the third row index 1 holds the right name with
  // node 6, so the update passes it over and writes index 2, which has node 3.
  const Case cases[] = {
      {"still in its place", {UseronEntry("Other One", 2), ours}, 1},
      {"moved: another node's entry in its place",
       {UseronEntry("Other Two", 4), UseronEntry("Other One", 2), UseronEntry("x", 5), ours}, 3},
      {"the same name on another line in its place",
       {UseronEntry("Other One", 2), UseronEntry("Ada Lovelace", 6), ours}, 2},
      {"gone", {UseronEntry("Other One", 2), UseronEntry("Other Two", 4)}, -1},
      {"the table cut short", {UseronEntry("Other One", 2)}, -1},
      {"an empty table", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An update that finds the entry elsewhere moves the index, to 3 after the second row, so each
    // round puts it back to the place found at startup.
    door.useron_index = 1;
    host.Write("USERON.BBS", Bytes(c.table));
    UpdateUserOnEntry();
    std::vector<UseronRecord> expected = c.table;
    if (c.written >= 0) {
      expected[c.written].set_handle("Enchantress");
      expected[c.written].set_city(door.exitinfo.user_location());
      EXPECT_EQ(door.useron_index, c.written);
    }
    EXPECT_EQ(host.Read("USERON.BBS"), Bytes(expected));
  }
}

TEST_F(StartupTest, NoHostEndsWithCodeZeroOnTheLocalScreenOnly) {
  EnvScope no_ra("RA", nullptr);
  // A caller's record in the current directory is not enough to detect a host: with RA unset there
  // is no CONFIG.RA to be found.
  host.Write("EXITINFO.BBS", Bytes(caller));
  DoorModuleInit();
  const auto ending = EndingOf([] { DoorStartup(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
  EXPECT_TRUE(ScreenShows(" \xFE No BBS system detected, halting !"));
  EXPECT_FALSE(door.door_started);
  EXPECT_EQ(fake.line.opens, 0);
}

TEST_F(StartupTest, AnOldHostIsIncompatible) {
  WriteHost(host, caller);
  // Written after WriteHost so that it replaces the configuration put there; 0x01FF is the version
  // the host then reports.
  host.Write("CONFIG.RA", Bytes(SampleConfig(host.path(), 0x01FF)));
  DoorModuleInit();
  const auto ending = EndingOf([] { DoorStartup(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_TRUE(ScreenShows(" \xFE Incompatible Remote Access version"));
  EXPECT_FALSE(door.door_started);
}

TEST_F(StartupTest, AMissingRecordEndsWithCodeZero) {
  // The steps are spelt out because Start would write the record again after it had been removed.
  WriteHost(host, caller);
  std::filesystem::remove(host.File("EXITINFO.BBS"));
  DoorModuleInit();
  const auto ending = EndingOf([] { DoorStartup(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
  EXPECT_TRUE(ScreenShows("\xFE Error opening EXITINFO.BBS! (READ)"));
}

// A multi-line host: the node's own directory holds EXITINFO.BBS and
// DORINFO1.DEF; the system directory holds the host's files.
TEST_F(StartupTest, MultiLineHostTakesTheDoorFileFromTheNodeDirectory) {
  // Each directory gets a different port, COM4 here and COM3 in the node's, so com_port tells
  // which door file was read.
  TempDir system;
  EnvScope ra_system("RA", system.path().c_str());
  HostConfig config = SampleConfig(system.path());
  config.set_multi_line(true);
  WriteHost(system, caller);
  system.Write("CONFIG.RA", Bytes(config));
  system.Write("DORINFO1.DEF", "BBS\r\nSYSOP\r\nNAME\r\nCOM4\r\n");
  // WriteHost left a copy of the record here. Without it, the caller's name can only come from the
  // node's directory.
  std::filesystem::remove(system.File("EXITINFO.BBS"));
  host.Write("EXITINFO.BBS", Bytes(caller));
  host.Write("DORINFO1.DEF", "BBS\r\nSYSOP\r\nNAME\r\nCOM3\r\n");
  DoorModuleInit();
  DoorStartup();
  EXPECT_EQ(door.com_port, 3);
  EXPECT_EQ(door.exitinfo.user_name(), "Ada Lovelace");
  // The suffix is the node number, here the default 1. Either spelling of the name is accepted.
  EXPECT_TRUE(FileExists(system.File("USERDOES.1")) || FileExists(system.File("UserDoes.1")))
      << "a multi-line host gets the node's activity text";
}

}  // namespace
}  // namespace vorn::test
