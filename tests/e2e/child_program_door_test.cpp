// The door program running a child from the sysop's DOS-shell key (Alt-J on
// the console), the child one that does not end of itself: a request to end
// the door (SIGTERM, or SIGHUP from the host) reaches the child, which is
// killed when it does not go, and the door ends in order; a program the child
// left running in the background does not keep the caller connected after
// the door has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/sample_host.h"
#include "support/loopback_port.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

class ChildProgramDoorTest : public SampleDoorTest {
 protected:
  // An executable shell script in the scratch folder.
  std::string Script(const std::string& name, const std::string& body) {
    root.Write(name, "#!/bin/sh\n" + body);
    fs::permissions(root.File(name), fs::perms::owner_all);
    return root.File(name);
  }

  // Waits until `path` exists, the door's output read meanwhile.
  bool WaitForFile(DoorProcess& door, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + Ms(kTimeout);
    while (!fs::exists(path) || fs::file_size(path) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      door.WaitFor("\x01 nothing the door sends", 20);
    }
    return true;
  }

  pid_t PidIn(const std::string& name) { return static_cast<pid_t>(std::atoi(root.Read(name).c_str())); }
};

// True when process `pid` has ended (gone, or a zombie nobody reaped yet).
bool Ended(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

TEST_F(ChildProgramDoorTest, ARequestToEndReachesAChildThatNeverEnds) {
  struct Case {
    const char* what;
    int signal;
    const char* shell;  // after it has written its process number
    const char* logged;
  };
  const Case cases[] = {
      {"SIGTERM, a child that ignores it", SIGTERM, "trap '' TERM HUP\nwhile :; do sleep 1; done\n", ""},
      {"SIGHUP, a child that ends on it", SIGHUP, "sleep 600\n", "Carrier lost."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.path());
    fs::create_directories(root.path());
    WriteSample();
    console_terminal = true;
    const std::string shell = Script("shell.sh", "echo $$ > " + root.File("shell.pid") + "\n" + c.shell);
    auto door = Start({}, {"RA=" + Ra(), "COMSPEC=" + shell});
    ASSERT_TRUE(door->WaitFor(kBarReady, kTimeout)) << door->Received();
    door->TypeOnConsole("\x1bj");  // Alt-J: the DOS shell
    ASSERT_TRUE(WaitForFile(*door, root.File("shell.pid"))) << "the shell did not start";
    const pid_t child = PidIn("shell.pid");

    const auto asked = std::chrono::steady_clock::now();
    door->Signal(c.signal);
    EXPECT_EQ(door->Wait(kTimeout), 0) << "the door did not end";
    const auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(took, 10000);
    for (int i = 0; i < 200 && !Ended(child); ++i) door->WaitFor("\x01", 10);
    EXPECT_TRUE(Ended(child)) << "the child runs on";
    ExpectRecordWrittenBack({{kStatusLinePage, 1}});
    if (*c.logged != '\0') {
      EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
  }
}

// A caller on a connection the door accepted (listen:); the sysop's shell
// leaves a program running in the background (as nohup does), which
// inherits the line. When the door ends, the caller's connection ends too.
TEST_F(ChildProgramDoorTest, AProgramLeftInTheBackgroundDoesNotKeepTheCallerConnected) {
  WriteSample();
  console_terminal = true;
  // As nohup leaves it: the hang-up of the terminal does not end it.
  const std::string shell =
      Script("shell.sh", "trap '' HUP\nsleep 30 &\necho $! > " + root.File("background.pid") + "\n");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  auto door = Start({}, {"RA=" + Ra(), "COMSPEC=" + shell, "VORN_COM1=listen:127.0.0.1:" + std::to_string(port)});

  // The caller connects once the door listens.
  int caller = -1;
  const auto deadline = std::chrono::steady_clock::now() + Ms(kTimeout);
  while (caller < 0 && std::chrono::steady_clock::now() < deadline) {
    caller = ConnectToLoopback(port);
    if (caller < 0) door->WaitFor("\x01", 20);
  }
  ASSERT_GE(caller, 0) << "the door did not listen";
  // Reads what the door sends until `text` has come, or the end of the
  // connection; answers whether the connection ended.
  std::string seen;
  auto read_until = [&](const std::string& text, int ms) {
    const auto until = std::chrono::steady_clock::now() + Ms(ms);
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{caller, POLLIN, 0};
      door->WaitFor("\x01", 5);  // the console is read meanwhile
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(caller, buf, sizeof buf);
      if (n <= 0) return true;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return false;
  };
  ASSERT_FALSE(read_until(kBarReady, kTimeout));
  ASSERT_NE(seen.find(kBarReady), std::string::npos) << seen;
  door->TypeOnConsole("\x1bj");
  ASSERT_TRUE(WaitForFile(*door, root.File("background.pid")));
  const pid_t background = PidIn("background.pid");
  ASSERT_FALSE(read_until("\x01 back from the shell", 1000));
  const std::string no = "n\r";
  ASSERT_EQ(send(caller, no.data(), no.size(), MSG_NOSIGNAL), static_cast<ssize_t>(no.size()));
  EXPECT_EQ(door->Wait(kTimeout), 0);
  EXPECT_FALSE(Ended(background)) << "the background program ended with the door: nothing to show";
  EXPECT_TRUE(read_until("\x01 never sent", 5000)) << "the caller is still connected after the door ended";
  close(caller);
  kill(background, SIGKILL);
  EXPECT_EQ(ReadFile(MenuPath()), PatchedMenu(menu_before, [](int) { return '\x01'; }));
}

}  // namespace
}  // namespace vorn::test
