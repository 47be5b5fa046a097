// Writes src/app/hot_text.ld: the code every call of the door runs, which
// the build lays out together at the front of the program text.
//
// A page of program text counts in a door's resident memory once anything
// on it has run, and the kernel maps a file's pages in blocks of up to 64 KiB
// around the one touched: code that runs at every call scattered among the
// code that seldom does (the configuration check, chats, the sysop's keys,
// the error paths) keeps nearly the whole text resident in every node. This
// program runs the door on the sample system under callgrind as a host
// starts it: with the sample's screen file and a caller on a socket pair who
// reads at once, and a telnet caller with the sysop's console on a terminal;
// with a megabyte of real art and a caller on a slow line, so that the
// output waits for the line as on a modem; each until the choice bar and the
// hang-up. It then names the input
// section of every door function that ran (the framework is built with a
// section per function), what ran up to the bar first, with the start-up
// code and the C run time's start, then what only the hang-up ran and the
// unwinder, as the list the build puts first into the program's .text
// (CMakeLists.txt). It needs valgrind (callgrind_control) and objdump.
//
// Run it again after a change to what every call runs (a renamed function
// merely drops out of the group, which start_memory then shows):
//   build/hot_text src/app/hot_text.ld
//
// Usage: hot_text OUTPUT [door-program]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "art_stream.h"
#include "door_bench.h"
#include "support/loopback_port.h"

namespace {

using namespace vorn::bench;

// A caller on a slow line: takes 256 bytes every 2 ms (128 KB/s, slower
// than the door sends under callgrind, so that its output waits for the
// line) until `text` has come; false when the time is up or the line closed.
bool ReadSlowlyUntil(int fd, std::string& received, const std::string& text, int timeout_ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  char buf[256];
  std::size_t from = 0;
  while (received.find(text, from) == std::string::npos) {
    from = received.size() >= text.size() ? received.size() - text.size() + 1 : 0;
    if (MsLeft(deadline) == 0) return false;
    pollfd none{-1, 0, 0};
    poll(&none, 0, 2);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    received.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// The callers the door is profiled with.
enum class Caller {
  kQuick,            // a socket pair, read at once
  kSlowLine,         // a socket pair read slowly
  kTelnetOnConsole,  // telnet on TCP, the sysop's console a terminal
};

// A telnet caller: connects to the door's port, takes what it sends (the
// console drained meanwhile) until `text` has come; the connection, or -1.
int TelnetUntil(vorn::test::DoorProcess& door, int port, std::string& received,
                const std::string& text, int timeout_ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(timeout_ms);
  int fd = -1;
  while (fd < 0 && door.Running() && MsLeft(deadline) > 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
      door.Watch(10);  // not listening yet
    }
  }
  char buf[4096];
  while (fd >= 0 && received.find(text) == std::string::npos) {
    if (MsLeft(deadline) == 0) break;
    door.Watch(1);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    received.append(buf, static_cast<std::size_t>(n));
  }
  if (fd >= 0 && received.find(text) == std::string::npos) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Runs the door under callgrind to the bar and the hang-up; false (with a
// message) when it did not get there.
bool Profile(const SampleSystem& sample, const std::string& out, Caller caller) {
  vorn::test::DoorProcessOptions o;
  o.program = sample.Program();
  o.directory = sample.Ra();
  o.wrapper = {"valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out};
  o.env = {"RA=" + sample.Ra()};
  o.output_file = sample.root().path() + "/door.out";
  const int port = vorn::test::FreeLoopbackPort();
  if (caller == Caller::kTelnetOnConsole) {
    o.caller_line = false;
    o.console_terminal = true;
    o.env.push_back("VORN_COM1=listen:127.0.0.1:" + std::to_string(port));
  }
  vorn::test::DoorProcess door(o);
  std::string received;
  int telnet = -1;
  bool bar = false;
  switch (caller) {
    case Caller::kQuick: bar = ReadUntil(door.caller_fd(), received, "CUSTOM", 600000); break;
    case Caller::kSlowLine: bar = ReadSlowlyUntil(door.caller_fd(), received, "CUSTOM", 600000); break;
    case Caller::kTelnetOnConsole:
      telnet = TelnetUntil(door, port, received, "CUSTOM", 600000);
      bar = telnet >= 0;
      break;
  }
  // What ran up to the bar goes to out.1, what runs from there to the end
  // to out.
  const std::string dump = "callgrind_control --dump=bar " + std::to_string(door.pid()) + " >/dev/null 2>&1";
  const bool dumped = bar && std::system(dump.c_str()) == 0;
  if (telnet >= 0) {
    close(telnet);
  } else {
    door.HangUp();
  }
  const int code = door.Wait(120000);
  if (!bar || !dumped || code < 0) {
    std::fprintf(stderr, "the door did not reach the bar under callgrind:\n%s\n",
                 ReadText(o.output_file).c_str());
    return false;
  }
  return true;
}

// The functions of `program` that ran, by their symbol names, with the
// instructions each ran itself, added to `ran`, from a callgrind profile:
// each "fn=" line names (or refers back to) a function of the object the
// last "ob=" line named; the cost lines after it are the function's own,
// but for the one after each "calls=" line, which is what the call cost.
void RanIn(const std::string& profile, const std::string& program,
           std::map<std::string, long long>& ran) {
  std::ifstream in(profile);
  std::map<std::string, std::string> objects, functions;
  const std::regex entry(R"(^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$)");
  std::string line, object;
  long long* cost = nullptr;
  bool call_cost = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.rfind("calls=", 0) == 0) {
      call_cost = true;
      continue;
    }
    const char c = line[0];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*') {
      if (cost && !call_cost) *cost += std::atoll(line.c_str() + line.find_last_of(' ') + 1);
      call_cost = false;
      continue;
    }
    if (!std::regex_match(line, m, entry)) continue;
    const std::string kind = m[1], id = m[2], name = m[3];
    auto& names = kind.back() == 'b' ? objects : functions;
    if (!name.empty()) names[id] = name;
    if (kind == "ob") object = objects[id];
    if (kind == "fn") cost = object == program ? &ran[functions[id]] : nullptr;
  }
}

// Symbol name to input section, for every function in the object files of
// `archive` (objdump's symbol table: "... F SECTION SIZE NAME").
void SectionsOf(const std::string& archive, std::map<std::string, std::string>& section) {
  const std::string cmd = "objdump -t '" + archive + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) {
    std::vector<std::string> words;
    std::istringstream s(buf);
    for (std::string w; s >> w;) words.push_back(w);
    // The flag letters come before the section; the name is last.
    for (std::size_t i = 1; i + 3 < words.size(); ++i) {
      if (words[i] == "F") {
        section.emplace(words.back(), words[i + 1]);
        break;
      }
    }
  }
  pclose(p);
}

std::string RunTimeArchive() {
  FILE* p = popen("${CXX:-c++} -print-file-name=libstdc++.a", "r");
  if (!p) return "";
  char buf[1024] = {};
  if (!std::fgets(buf, sizeof buf, p)) buf[0] = 0;
  pclose(p);
  std::string path = buf;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT [door-program]\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  SampleSystem sample;
  if (!sample.Write(DoorProgram(argc, argv, 2))) return 2;
  const std::vector<std::string> art = RealArt();
  if (art.empty()) return 2;

  const std::string first = sample.root().path() + "/callgrind.small";
  const std::string second = sample.root().path() + "/callgrind.art";
  const std::string third = sample.root().path() + "/callgrind.telnet";
  if (!Profile(sample, first, Caller::kQuick)) return 1;
  if (!Profile(sample, third, Caller::kTelnetOnConsole)) return 1;
  {
    const std::string big = Repeated(art, 1u << 20);
    std::ofstream out(sample.DoorDir() + "/valdorin.ans", std::ios::binary | std::ios::trunc);
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
  }
  if (!Profile(sample, second, Caller::kSlowLine)) return 1;

  std::map<std::string, long long> to_bar, to_end;
  for (const std::string& profile : {first, second, third}) {
    RanIn(profile + ".1", sample.Program(), to_bar);
    RanIn(profile, sample.Program(), to_end);
  }
  std::map<std::string, std::string> section;
  SectionsOf(VORN_BINARY_DIR "/libvorn.a", section);
  SectionsOf(RunTimeArchive(), section);

  // Sections of their own only: the start-up code, the C run time's start
  // and the unwinder (which sit in a plain .text of their objects) are taken
  // whole below. Each group goes the busiest first, so that the code every
  // byte of output runs shares as few cache lines and pages as it can.
  auto sections_of = [&](const std::map<std::string, long long>& ran,
                         const std::vector<std::string>& not_in) {
    std::map<std::string, long long> cost;
    for (const auto& [f, n] : ran) {
      const auto it = section.find(f);
      if (it == section.end()) continue;
      const std::string& s = it->second;
      if (s.rfind(".text.", 0) == 0 && s.rfind(".text.startup", 0) != 0 &&
          std::find(not_in.begin(), not_in.end(), s) == not_in.end()) {
        cost[s] += n;
      }
    }
    std::vector<std::pair<long long, std::string>> order;
    for (const auto& [s, n] : cost) order.push_back({-n, s});
    std::sort(order.begin(), order.end());
    std::vector<std::string> sections;
    for (const auto& o : order) sections.push_back(o.second);
    return sections;
  };
  const std::vector<std::string> steady = sections_of(to_bar, {});
  const std::vector<std::string> ending = sections_of(to_end, steady);
  if (steady.size() < 50) {
    std::fprintf(stderr, "only %zu functions named: is the framework built with a section per function?\n",
                 steady.size());
    return 1;
  }

  std::ofstream out(output, std::ios::trunc);
  out << "/* Written by bench/hot_text.cpp: the input sections of the code every call\n"
         "   of the door runs, from its start to the choice bar, then of what its\n"
         "   hang-up runs. The build puts them first into the program text, so that\n"
         "   the pages of code that seldom runs are not made resident in every node. */\n"
         "*(.text.startup .text.startup.*)\n"
         "*crt*.o(.text .text.*)\n";
  for (const std::string& s : steady) out << "*(" << s << ")\n";
  for (const std::string& s : ending) out << "*(" << s << ")\n";
  out << "*libgcc_eh.a:*(.text .text.*)\n";
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%zu sections up to the bar and %zu more to the end written to %s\n", steady.size(),
              ending.size(), output.c_str());
  return 0;
}
