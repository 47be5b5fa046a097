// The processor time the door spends while it waits at the choice bar.
//
// Writes a sample host system (sample_system --remote), starts the door on it
// as the host would (in the system directory, RA set) with the caller on a
// socket pair (VORN_COM1=fd:3) and no local console (VORN_CONSOLE=none),
// waits until the choice bar has been drawn, and measures the door's CPU time
// over the next 10 seconds, in which nobody types. The caller then hangs up
// and the door must end with exit code 0.
//
// The figure comes from /proc/<pid>/schedstat (time on the processor, in
// nanoseconds); /proc/<pid>/stat (user and system time in clock ticks) and
// the count of voluntary context switches (how often the door woke) are
// shown beside it. Target: at most 10 ms in the 10 seconds.
//
// For scale, the same is measured first for a bare process that does nothing
// but wait on a socket for one tick (55 ms) at a time: the least that a door
// which wakes once a tick can cost on this machine.
//
// Usage: idle_cpu [door-program [sample_system-program [seconds]]]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kBarReady = "CUSTOM";  // the bar, Custom chosen

int MsLeft(Steady::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Time on the processor so far, in nanoseconds; -1 when unknown.
long long SchedNs(pid_t pid) {
  std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/schedstat"));
  long long ns = -1;
  in >> ns;
  return ns;
}

// User plus system time so far, in milliseconds (clock-tick resolution).
long long StatMs(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime is 14, stime 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

long long VoluntarySwitches(pid_t pid) {
  std::istringstream in(ReadText("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
  }
  return -1;
}

// Reads what the door sends until `text` has come or the time is up.
bool ReadUntil(int fd, std::string& received, const std::string& text, int timeout_ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  while (received.find(text) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    received.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// Keeps reading (and keeping) what the door sends for `ms` milliseconds.
void ReadFor(int fd, std::string& received, int ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(ms);
  while (MsLeft(deadline) > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      // The door closed the line: nothing to read; wait out the time.
      pollfd none{-1, 0, 0};
      poll(&none, 0, MsLeft(deadline));
      return;
    }
    received.append(buf, static_cast<std::size_t>(n));
  }
}

// The CPU time of a process that only waits on a socket one tick at a time,
// over `seconds`; its wake-ups in `wakeups`.
double BareTickLoopMs(int seconds, long long& wakeups) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    for (;;) {
      pollfd p{pair[0], POLLIN, 0};
      if (poll(&p, 1, 55) > 0) _exit(0);
    }
  }
  // Let it settle into its loop, as the door is settled at the bar.
  pollfd none{-1, 0, 0};
  poll(&none, 0, 300);
  const long long sched0 = SchedNs(pid), wake0 = VoluntarySwitches(pid);
  poll(&none, 0, seconds * 1000);
  const long long sched1 = SchedNs(pid), wake1 = VoluntarySwitches(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pair[0]);
  close(pair[1]);
  wakeups = wake1 - wake0;
  return sched0 < 0 ? -1 : static_cast<double>(sched1 - sched0) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string door = argc > 1 ? argv[1] : VORN_BINARY_DIR "/valdorin";
  const std::string sample = argc > 2 ? argv[2] : VORN_BINARY_DIR "/sample_system";
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
  if (access(door.c_str(), X_OK) != 0 || access(sample.c_str(), X_OK) != 0) {
    std::printf("cannot run: %s or %s is not built\n", door.c_str(), sample.c_str());
    return 2;
  }

  long long bare_wakeups = 0;
  const double bare_ms = BareTickLoopMs(seconds, bare_wakeups);

  vorn::test::TempDir root;
  const std::string write_sample =
      sample + " " + root.path() + " --remote --door " + door + " >/dev/null";
  if (std::system(write_sample.c_str()) != 0) {
    std::printf("cannot run: %s failed\n", write_sample.c_str());
    return 2;
  }
  const std::string ra = root.path() + "/RA";

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    std::perror("socketpair");
    return 2;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string s = *e;
    if (s.rfind("VORN_", 0) != 0 && s.rfind("RA=", 0) != 0) env.push_back(s);
  }
  env.push_back("RA=" + ra);
  env.push_back("VORN_CONSOLE=none");
  env.push_back("VORN_COM1=fd:3");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = root.path() + "/door/valdorin";
  char* child_argv[] = {program.data(), nullptr};
  const std::string out = root.File("door.out");

  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(ra.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    dup2(pair[1], 3);
    execve(program.c_str(), child_argv, envp.data());
    _exit(127);
  }
  close(pair[1]);
  const int caller = pair[0];

  std::string received;
  if (!ReadUntil(caller, received, kBarReady, 30000)) {
    std::printf("the door did not reach the choice bar within 30 s; it sent %zu bytes\n",
                received.size());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("its output:\n%s\n", ReadText(out).c_str());
    return 2;
  }
  // The rest of the bar: the door is idle once nothing more comes for a
  // moment.
  ReadFor(caller, received, 300);

  const long long sched0 = SchedNs(pid), stat0 = StatMs(pid), wake0 = VoluntarySwitches(pid);
  const auto t0 = Steady::now();
  const std::size_t sent_before = received.size();
  ReadFor(caller, received, seconds * 1000);
  const long long sched1 = SchedNs(pid), stat1 = StatMs(pid), wake1 = VoluntarySwitches(pid);
  const double elapsed = std::chrono::duration<double>(Steady::now() - t0).count();
  const bool still_waiting = waitpid(pid, nullptr, WNOHANG) == 0;

  close(caller);  // the caller hangs up
  int status = 0;
  rusage usage{};
  const auto end_deadline = Steady::now() + std::chrono::seconds(20);
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (MsLeft(end_deadline) == 0) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
  const bool ended_in_order = WIFEXITED(status) && WEXITSTATUS(status) == 0;

  const double idle_ms = static_cast<double>(sched1 - sched0) / 1e6;
  std::printf("Door waiting at the choice bar, caller on a socket pair, no console\n");
  std::printf("target: at most 10.0 ms of CPU time in %d s\n\n", seconds);
  std::printf("idle period                 %8.2f s\n", elapsed);
  std::printf("CPU time (schedstat)        %8.3f ms\n", idle_ms);
  std::printf("CPU time (stat, %ld Hz)     %8lld ms\n", sysconf(_SC_CLK_TCK), stat1 - stat0);
  std::printf("wake-ups (voluntary)        %8lld  (%.1f a second)\n", wake1 - wake0,
              static_cast<double>(wake1 - wake0) / elapsed);
  std::printf("bytes sent while idle       %8zu\n", received.size() - sent_before);
  std::printf("whole run, user + system    %8.3f ms\n",
              (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  std::printf("ended after hang-up         %s\n", ended_in_order ? "exit code 0" : "NOT IN ORDER");
  std::printf("\nfor scale: a bare process waiting one tick at a time\n");
  std::printf("CPU time (schedstat)        %8.3f ms  (%lld wake-ups)\n", bare_ms, bare_wakeups);
  std::printf("door minus bare loop        %8.3f ms\n", idle_ms - bare_ms);

  const bool met = still_waiting && sched0 >= 0 && idle_ms <= 10.0 && ended_in_order;
  if (!still_waiting) std::printf("the door ended during the idle period\n");
  std::printf("\n%s\n", met ? "target met" : "TARGET MISSED");
  return met ? 0 : 1;
}
