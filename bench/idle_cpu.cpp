// The processor time and the wake-ups of the door while it waits at the
// choice bar, the real door program with the caller on a socket pair.
//
// The doors are started together and measured over the same period (a
// minute, as the call monitor acts once a minute: a shorter period would
// show nothing or a whole minute's wake-ups, by chance), in which nobody
// types, once every bar has been drawn and the door has settled:
//   - one door: processor time (schedstat: time on the processor) and
//     wake-ups (voluntary context switches), per 10 s. Target: at most one
//     wake-up and at most 0.1 ms per 10 s, with no status page shown that
//     changes with time (the customiser hides the bar).
//   - 100 more doors, each on its own sample system: their processor time
//     together, as a share of one core. Target: below 0.1%.
//   - one door with 100 KiB pasted by the caller, far more than it takes in
//     (the bar reads a key, waits a tick and draws itself again): the pasted
//     keys wait in the line while the door works through them, and the wait
//     between them must not spin on the readable line. Target: below 5% of
//     one core (a door that spun would take a whole core; the bound leaves
//     room for a shared machine). Shown beside the idle figure; the door then
//     redraws the bar for every key it takes.
// At the end every caller hangs up and every door must end with exit code 0.
//
// For scale, a bare process that waits on a socket for one tick (55 ms) at a
// time is measured first: what a door that woke once a tick would cost.
//
// Usage: idle_cpu [door-program [seconds [doors]]]
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "door_bench.h"

namespace {

using namespace vorn::bench;

constexpr const char* kBarReady = "CUSTOM";  // the bar, Custom chosen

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

// A door started on its own sample system and waiting at the bar.
struct IdleDoor {
  SampleSystem sample;
  std::unique_ptr<vorn::test::DoorProcess> process;
  std::string received;
  long long sched0 = 0, wake0 = 0;
};

bool Start(IdleDoor& d, const std::string& program) {
  if (!d.sample.Write(program)) return false;
  d.process = d.sample.Start();
  return true;
}

// Reads all the doors' lines at once until every door has drawn its bar
// (each caller reads as it comes, as a real caller's terminal does).
bool AllAtTheBar(const std::vector<IdleDoor*>& doors) {
  const auto deadline = Steady::now() + std::chrono::seconds(60);
  std::vector<bool> ready(doors.size(), false);
  std::size_t left = doors.size();
  char buf[4096];
  while (left > 0 && MsLeft(deadline) > 0) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < doors.size(); ++i) {
      if (ready[i]) continue;
      fds.push_back({doors[i]->process->caller_fd(), POLLIN, 0});
      which.push_back(i);
    }
    if (poll(fds.data(), fds.size(), MsLeft(deadline)) <= 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      IdleDoor& d = *doors[which[k]];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n <= 0) {
        std::printf("a door closed its line before the bar; its output:\n%s\n",
                    ReadText(d.sample.root().path() + "/door.out").c_str());
        return false;
      }
      d.received.append(buf, static_cast<std::size_t>(n));
      if (d.received.find(kBarReady) != std::string::npos) {
        ready[which[k]] = true;
        --left;
      }
    }
  }
  if (left > 0) std::printf("%zu doors did not reach the choice bar within 60 s\n", left);
  return left == 0;
}


// What the doors used over `seconds` while their callers read what comes.
struct Usage {
  double cpu_ms = 0;
  long long wakeups = 0;
  double elapsed_s = 0;
  std::size_t bytes = 0;
};

// Each door's use over `seconds` while every caller reads what comes.
std::vector<Usage> Measure(const std::vector<IdleDoor*>& doors, int seconds) {
  for (IdleDoor* d : doors) {
    d->sched0 = SchedNs(d->process->pid());
    d->wake0 = VoluntarySwitches(d->process->pid());
  }
  const auto t0 = Steady::now();
  const auto deadline = t0 + std::chrono::seconds(seconds);
  std::vector<std::size_t> before;
  for (IdleDoor* d : doors) before.push_back(d->received.size());
  // One poll over all the callers' lines until the time is up.
  std::vector<pollfd> fds;
  for (IdleDoor* d : doors) fds.push_back({d->process->caller_fd(), POLLIN, 0});
  char buf[4096];
  while (MsLeft(deadline) > 0) {
    if (poll(fds.data(), fds.size(), MsLeft(deadline)) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        doors[i]->received.append(buf, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;  // the door closed the line
      }
    }
  }
  const double elapsed = std::chrono::duration<double>(Steady::now() - t0).count();
  std::vector<Usage> each;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    IdleDoor* d = doors[i];
    Usage u;
    u.elapsed_s = elapsed;
    u.cpu_ms = static_cast<double>(SchedNs(d->process->pid()) - d->sched0) / 1e6;
    u.wakeups = VoluntarySwitches(d->process->pid()) - d->wake0;
    u.bytes = d->received.size() - before[i];
    each.push_back(u);
  }
  return each;
}

Usage Sum(const std::vector<Usage>& each, std::size_t from, std::size_t to) {
  Usage sum;
  for (std::size_t i = from; i < to; ++i) {
    sum.cpu_ms += each[i].cpu_ms;
    sum.wakeups += each[i].wakeups;
    sum.bytes += each[i].bytes;
    sum.elapsed_s = each[i].elapsed_s;
  }
  return sum;
}

// Hangs every caller up; true when every door then ended with exit code 0.
bool HangUpAll(const std::vector<IdleDoor*>& doors) {
  bool all = true;
  for (IdleDoor* d : doors) d->process->HangUp();
  for (IdleDoor* d : doors) all = d->process->Wait(30000) == 0 && all;
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = DoorProgram(argc, argv, 1);
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;

  long long bare_wakeups = 0;
  const double bare_ms = BareTickLoopMs(10, bare_wakeups);

  // One door, `count` more, and one the caller pastes into: all started at
  // once and measured over the same period.
  std::vector<std::unique_ptr<IdleDoor>> doors;
  std::vector<IdleDoor*> all;
  for (int i = 0; i < count + 2; ++i) {
    doors.push_back(std::make_unique<IdleDoor>());
    if (!Start(*doors.back(), program)) return 2;
    all.push_back(doors.back().get());
  }
  if (!AllAtTheBar(all)) return 2;
  {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 300);  // the rest of every bar; every door settled at it
  }
  for (IdleDoor* d : all) ReadFor(d->process->caller_fd(), d->received, 1);

  // 100 KiB of keys that leave the bar where it is.
  IdleDoor& pasted = *all.back();
  const std::string paste(100 * 1024, 'x');
  std::size_t sent = 0;
  while (sent < paste.size()) {
    const ssize_t n = send(pasted.process->caller_fd(), paste.data() + sent, paste.size() - sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;  // the line holds no more: the rest would wait on the caller's side
    sent += static_cast<std::size_t>(n);
  }
  ReadFor(pasted.process->caller_fd(), pasted.received, 1000);  // the door takes in what it can

  const std::vector<Usage> each = Measure(all, seconds);
  const bool ended = HangUpAll(all);
  const Usage idle = each[0];
  const Usage crowd = Sum(each, 1, static_cast<std::size_t>(count) + 1);
  const Usage paste_use = each.back();

  const double per10 = 10 / idle.elapsed_s;
  const double crowd_share = crowd.cpu_ms / (crowd.elapsed_s * 1000) * 100;
  const double paste_share = paste_use.cpu_ms / (paste_use.elapsed_s * 1000) * 100;
  std::printf("Doors waiting at the choice bar, callers on socket pairs, no console\n");
  std::printf("measured together over %.1f s (the call monitor acts once a minute)\n\n",
              idle.elapsed_s);
  std::printf("one door (target: per 10 s at most 0.100 ms and 1 wake-up)\n");
  std::printf("  CPU time (schedstat)          %10.3f ms = %.4f ms per 10 s\n", idle.cpu_ms,
              idle.cpu_ms * per10);
  std::printf("  wake-ups (voluntary)          %10lld  = %.2f per 10 s\n", idle.wakeups,
              static_cast<double>(idle.wakeups) * per10);
  std::printf("  bytes sent while idle         %10zu\n", idle.bytes);
  std::printf("%d more doors at once (target: all together below 0.100%% of one core)\n", count);
  std::printf("  CPU time, all together        %10.3f ms = %.4f%% of one core\n", crowd.cpu_ms,
              crowd_share);
  std::printf("  wake-ups, all together        %10lld  = %.2f a second\n", crowd.wakeups,
              static_cast<double>(crowd.wakeups) / crowd.elapsed_s);
  std::printf("one door with %zu KiB pasted (target: below 5%% of one core; beside it, the "
              "idle door: %.3f ms)\n",
              sent / 1024, idle.cpu_ms);
  std::printf("  CPU time (schedstat)          %10.3f ms = %.3f%% of one core\n", paste_use.cpu_ms,
              paste_share);
  std::printf("  wake-ups (voluntary)          %10lld  = %.1f a second\n", paste_use.wakeups,
              static_cast<double>(paste_use.wakeups) / paste_use.elapsed_s);
  std::printf("  bar redraws received          %10zu bytes\n", paste_use.bytes);
  std::printf("every door ended after hang-up  %s\n", ended ? "exit code 0" : "NOT IN ORDER");
  std::printf("\nfor scale: a bare process waiting one tick at a time, 10 s\n");
  std::printf("  CPU time (schedstat)          %10.3f ms  (%lld wake-ups)\n", bare_ms, bare_wakeups);

  const bool met = idle.cpu_ms * per10 <= 0.1 && static_cast<double>(idle.wakeups) * per10 <= 1.0 &&
                   crowd_share < 0.1 && paste_share < 5.0 && ended;
  std::printf("\n%s\n", met ? "target met" : "TARGET MISSED");
  return met ? 0 : 1;
}
