#include "door/shutdown.h"

#include <filesystem>
#include <new>
#include <regex>

#include "door/door_context.h"
#include "door/startup.h"
#include "platform/console.h"
#include "platform/files.h"
#include "support/door_test.h"
#include "support/host_files.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

DoorEnding RunTimeError(int number, std::uint16_t segment, std::uint16_t offset) {
  DoorEnding e;
  e.exit_code = e.error_number = number;
  e.segment = segment;
  e.offset = offset;
  return e;
}

DoorEnding HaltWith(int code) {
  DoorEnding e;
  e.exit_code = code;
  return e;
}

class ShutdownTest : public DoorTest {
 protected:
  void Start() {
    WriteHost(host, caller);
    DoorModuleInit();
    DoorStartup();
  }
  // The caller's record as the host should find it after the door: what it
  // wrote, with the time of the end.
  ExitInfoRecord WrittenBack(const std::string& time) const {
    ExitInfoRecord r = caller;
    r.set_time_of_creation(time);
    return r;
  }
  std::string Log() const { return host.Read("VORN.LOG"); }

  TempDir host;
  CurrentDirScope cwd{host.path()};
  EnvScope ra{"RA", host.path().c_str()};
  ExitInfoRecord caller = SampleCaller();
};

TEST_F(ShutdownTest, ANormalEndWritesTheRecordBackWithTheTimeOfTheEnd) {
  Start();
  door.exitinfo.set_security_level(200);  // as the sysop's security key would
  fake.clock.SetTime(14, 5, 30);
  EXPECT_EQ(ExitProcedure(HaltWith(0)), 0);
  ExitInfoRecord expected = WrittenBack("14:05");
  expected.set_security_level(200);
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(expected));
  EXPECT_TRUE(door.exitinfo_written);
  EXPECT_FALSE(DoorDeviceBound()) << "standard streams put back";
}

TEST_F(ShutdownTest, ARunTimeErrorIsLoggedWithItsLocationBeforeTheWriteBack) {
  Start();
  fake.clock.SetTime(9, 7);
  EXPECT_EQ(ExitProcedure(RunTimeError(100, 0x0123, 0x4A5F)), 100);
  EXPECT_NE(Log().find("Runtime error 100 at 0123:4A5F within door, back to the BBS."),
            std::string::npos)
      << Log();
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(WrittenBack("09:07")));
}

TEST_F(ShutdownTest, ConfigurationErrorCodeOneWritesBackAndLogsNothing) {
  Start();
  fake.clock.SetTime(23, 59);
  EXPECT_EQ(ExitProcedure(HaltWith(1)), 1);
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(WrittenBack("23:59")));
  EXPECT_EQ(Log().find("Runtime error"), std::string::npos);
}

TEST_F(ShutdownTest, AnEndingBeforeStartUpOnlyPutsTheDirectoryBack) {
  host.Write("EXITINFO.BBS", Bytes(caller));
  DoorModuleInit();
  TempDir elsewhere;
  ASSERT_EQ(ChangeDirectory(elsewhere.path()), 0);
  EXPECT_EQ(ExitProcedure(HaltWith(0)), 0);
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(caller)) << "untouched";
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(host.path()));
  EXPECT_EQ(fake.line.opens, 0);
}

TEST_F(ShutdownTest, TheRecordKeepsThePageShownBeforeTheLineWasRemoved) {
  caller.set_status_line_page(3);
  Start();
  fake.clock.SetTime(8, 0);
  EXPECT_EQ(ExitProcedure(HaltWith(0)), 0);
  ExitInfoRecord back;
  const std::string bytes = host.Read("EXITINFO.BBS");
  std::copy(bytes.begin(), bytes.end(), back.bytes.begin());
  EXPECT_EQ(back.status_line_page(), 3);
  EXPECT_EQ(Console().win_bottom, 25) << "the status line gave the screen back";
}

TEST_F(ShutdownTest, WriteBackOfARecordNeverReadEndsWithCodeZero) {
  DoorModuleInit();
  door.exitinfo_path = host.File("EXITINFO.BBS");
  const auto ending = EndingOf([] { WriteExitInfo(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_FALSE(FileExists(host.File("EXITINFO.BBS")));
}

TEST_F(ShutdownTest, ARecordThatCannotBeOpenedForWritingIsReportedToTheCaller) {
  struct Case {
    const char* what;
    bool remove;  // else another program holds the file
  };
  for (const Case& c : {Case{"removed", true}, Case{"held by another program", false}}) {
    ResetFramework();
    fake.line = FakeLine{};
    fake.Install();
    caller.set_baud_rate(9600);
    Start();
    fake.line.from_door.clear();
    DosFile holder;
    if (c.remove) {
      std::filesystem::remove(host.File("EXITINFO.BBS"));
    } else {
      ASSERT_EQ(holder.Open(host.File("EXITINFO.BBS"), FileAccess::Read, FileShare::DenyAll), 0);
    }
    const auto ending = EndingOf([] { WriteExitInfo(); });
    ASSERT_TRUE(ending.has_value()) << c.what;
    EXPECT_EQ(ending->exit_code, 0) << c.what;
    const std::string text = "Error while opening: " + door.exitinfo_path +
                             " (Write)\r\nPlease check this out and run again.\r\n\a\a\a";
    EXPECT_NE(fake.line.from_door.find(text), std::string::npos) << c.what;
  }
}

TEST_F(ShutdownTest, AHaltInsideTheExitProcedureEndsItWithItsCode) {
  Start();
  std::filesystem::remove(host.File("EXITINFO.BBS"));
  EXPECT_EQ(ExitProcedure(RunTimeError(101, 0, 0x10)), 0);
  EXPECT_NE(Log().find("Runtime error 101 at 0000:0010"), std::string::npos);
  EXPECT_TRUE(DoorDeviceBound()) << "the steps after the write-back did not run";
}

TEST_F(ShutdownTest, TheWriteBackNeverShortensTheFile) {
  Start();
  const std::string tail(100, '\x5A');
  host.Write("EXITINFO.BBS", Bytes(caller) + tail);
  fake.clock.SetTime(10, 10);
  EXPECT_EQ(ExitProcedure(HaltWith(0)), 0);
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(WrittenBack("10:10")) + tail);
}

TEST_F(ShutdownTest, TheNodesActivityFileIsRemoved) {
  Start();
  host.Write("USERDOES.1", "Using a door\r\n");
  EXPECT_EQ(ExitProcedure(HaltWith(0)), 0);
  EXPECT_FALSE(FileExists(host.File("USERDOES.1")));
}

// Bodies for RunAsProgram, which takes a plain function.
void StartedThenReturns() {
  DoorModuleInit();
  DoorStartup();
}
void StartedThenFails() {
  StartedThenReturns();
  RunError(103);
}
void StartedThenRunsOutOfMemory() {
  StartedThenReturns();
  throw std::bad_alloc();
}

TEST_F(ShutdownTest, RunAsProgramEndsANormalRunWithCodeZero) {
  WriteHost(host, caller);
  fake.clock.SetTime(12, 0);
  EXPECT_EQ(RunAsProgram(&StartedThenReturns), 0);
  EXPECT_EQ(host.Read("EXITINFO.BBS"), Bytes(WrittenBack("12:00")));
  EXPECT_EQ(fake.display.suspends, 1) << "the sysop's terminal is put back at the end";
}

TEST_F(ShutdownTest, RunAsProgramTurnsARunTimeErrorIntoItsExitCode) {
  WriteHost(host, caller);
  EXPECT_EQ(RunAsProgram(&StartedThenFails), 103);
  const std::regex line("Runtime error 103 at [0-9A-F]{4}:[0-9A-F]{4} within door, back to the BBS\\.");
  EXPECT_TRUE(std::regex_search(Log(), line)) << Log();
  EXPECT_EQ(fake.display.suspends, 1);
}

TEST_F(ShutdownTest, RunAsProgramTakesHeapExhaustionAsRunTimeError203) {
  WriteHost(host, caller);
  EXPECT_EQ(RunAsProgram(&StartedThenRunsOutOfMemory), 203);
  EXPECT_NE(Log().find("Runtime error 203 at "), std::string::npos);
}

}  // namespace
}  // namespace vorn::test
