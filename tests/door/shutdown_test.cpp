#include "door/shutdown.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <regex>

#include "console/console.h"
#include "door/startup.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "support/door_state.h"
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

// The lines that say why the door ended go with the door's screen when the
// sysop's terminal is given back: they are written again after that, in the
// order written; an ending without such lines writes nothing.
TEST_F(ShutdownTest, TheLinesOfAnEarlyEndingAreWrittenAgainOnceTheTerminalIsBack) {
  struct Case {
    const char* file_removed;  // from the host, before the door starts
    std::string printed;
  };
  const Case cases[] = {
      {"", ""},
      {"CONFIG.RA", " \xFE No BBS system detected, halting !\r\n"},
      {"EXITINFO.BBS", "\xFE Error opening EXITINFO.BBS! (READ)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_removed);
    ResetFramework();
    fake.display = NullDisplay{};
    fake.Install();
    WriteHost(host, caller);
    if (*c.file_removed != '\0') std::filesystem::remove(host.File(c.file_removed));
    EXPECT_EQ(RunAsProgram(&StartedThenReturns), 0);
    EXPECT_EQ(fake.display.printed, c.printed);
    if (!c.printed.empty()) {
      EXPECT_TRUE(fake.display.printed_after_suspend);
    }
  }
}

// Fault signals: a bad memory access and a division by zero inside the door
// are run-time errors 216 and 200, and still hand the caller back in order.
// The security level changed during the call, as a sysop key would: the
// framework's copy is what goes back. The faults are the processor's: the
// sanitizers, which would stop the program first, do not check them.
__attribute__((no_sanitize("address", "undefined"))) void StartedThenTouchesNoMemory() {
  StartedThenReturns();
  door.exitinfo.set_security_level(200);
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}
__attribute__((no_sanitize("address", "undefined"))) void StartedThenDividesByZero() {
  StartedThenReturns();
  door.exitinfo.set_security_level(200);
  // Both volatile: with a constant 1 the compiler divides without dividing.
  volatile int zero = 0;
  volatile int seven = 7;
  volatile int quotient = seven / zero;
  (void)quotient;
}

std::string HhMm(std::time_t t) {
  char buf[8];
  std::strftime(buf, sizeof buf, "%H:%M", std::localtime(&t));
  return buf;
}

class FaultSignalTest : public ShutdownTest {
 protected:
  // The door's handlers for the length of the test; the test program's own
  // afterwards.
  void SetUp() override {
    ShutdownTest::SetUp();
    for (int sig : kSignals) sigaction(sig, nullptr, &saved_[sig]);
    InstallSignalHandlers();
  }
  void TearDown() override {
    for (int sig : kSignals) sigaction(sig, &saved_[sig], nullptr);
  }
  static constexpr int kSignals[] = {SIGHUP,  SIGTERM, SIGPIPE, SIGSEGV, SIGBUS,  SIGILL,
                                     SIGFPE,  SIGINT,  SIGQUIT, SIGABRT, SIGALRM, SIGUSR1,
                                     SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS,  SIGWINCH};
  struct sigaction saved_[65] {};
};

// The ending after a fault runs in the signal handler and the process ends
// there: the door runs in a child, and the host's files tell what it did.
TEST_F(FaultSignalTest, AFaultEndsAsARunTimeErrorWithTheRecordWrittenBack) {
  struct Case {
    void (*body)();
    int number;
  };
  for (const Case& c : {Case{&StartedThenTouchesNoMemory, 216}, Case{&StartedThenDividesByZero, 200}}) {
    SCOPED_TRACE(c.number);
    ResetFramework();
    fake.Install();
    WriteHost(host, caller);
    host.Write("USERDOES.1", "Using a door\r\n");
    std::remove(host.File("VORN.LOG").c_str());
    const std::time_t before = std::time(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      RunAsProgram(c.body);
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.number);
    // The log line in the host's format, at the time of the end.
    const std::regex line("^> \\d\\d-[A-Z][a-z][a-z] \\d\\d:\\d\\d:\\d\\d RA01 Runtime error " +
                          std::to_string(c.number) +
                          " at [0-9A-F]{4}:[0-9A-F]{4} within door, back to the BBS\\.\r\n$");
    EXPECT_TRUE(std::regex_search(Log(), line)) << Log();
    // The record as the framework held it, with the time of the end.
    const std::string back = host.Read("EXITINFO.BBS");
    const std::time_t after = std::time(nullptr);
    auto expected = [this](std::time_t t) {
      ExitInfoRecord r = WrittenBack(HhMm(t));
      r.set_security_level(200);
      return Bytes(r);
    };
    EXPECT_TRUE(back == expected(before) || back == expected(after));
    EXPECT_FALSE(std::filesystem::exists(host.File("USERDOES.1"))) << "the activity file stays";
  }
}

}  // namespace
}  // namespace vorn::test
