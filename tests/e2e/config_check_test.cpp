// The sysop's command line on the real program: --version and --help, and
// --check on the sample host system as it is and with each of its files
// missing, unreadable, a directory, cut short or a named pipe. Every run is
// followed by a byte-for-byte comparison of the whole host tree with what it
// was before.
//
// "Unreadable" is made by another program holding the file locked for itself
// (an exclusive lock on the whole file, as DOS's deny-all sharing): that
// refuses the door's opens whoever runs the tests, root included, where a
// file mode of 000 would not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/sample_host.h"
#include "support/door_process.h"
#include "support/loopback_port.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

constexpr int kTimeoutMs = 30000;

std::string DoorProgram() { return VORN_BINARY_DIR "/valdorin"; }

struct Outcome {
  int status = -1;  // exit code; -1 when it did not end in time or died
  std::string out;  // standard output and standard error
};

// Runs a program in `dir` with exactly the environment `env`, its standard
// input on /dev/null, and reads its output until it ends. With `terminal`
// (a pseudo-terminal's two sides) the output goes to the slave side and is
// read from the master, else to a pipe. `keep` is a descriptor the program
// inherits under its own number. The program gets a session of its own, so
// it has no controlling terminal, unless `input` names one: its standard
// input, made its controlling terminal where `input.controlling` says so.
struct Terminal {
  int master = -1, slave = -1;
};
struct Input {
  int fd = -1;               // -1: /dev/null
  bool controlling = false;  // fd is a terminal to be the controlling one
};
Outcome RunProgram(const std::string& dir, const std::vector<std::string>& args,
               const std::vector<std::string>& env, Terminal terminal = {}, int keep = -1,
               Input input = {}) {
  int out[2] = {terminal.master, terminal.slave};
  if (terminal.slave < 0 && pipe(out) != 0) return {};
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (input.controlling && ioctl(input.fd, TIOCSCTTY, 0) != 0) _exit(126);
    const int in = input.fd >= 0 ? input.fd : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    if (keep >= 0) fcntl(keep, F_SETFD, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  Outcome r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) {
      r.out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // the program has closed its output (a terminal's master reads EIO)
  }
  close(out[0]);
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = !timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Everything about a tree that the door could change: each entry's name,
// kind, mode, size, modification time and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  std::vector<std::string> dirs = {root};
  while (!dirs.empty()) {
    const std::string dir = dirs.back();
    dirs.pop_back();
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string path = entry.path().string();
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      std::ostringstream about;
      about << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
            << st.st_mtim.tv_nsec;
      if (S_ISREG(st.st_mode)) about << " " << ReadFile(path);
      if (S_ISDIR(st.st_mode)) dirs.push_back(path);
      tree[path.substr(root.size())] = about.str();
    }
  }
  return tree;
}

// A socket listening on a loopback port the system picks, or -1.
int LoopbackListener(std::string& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  port = std::to_string(ntohs(a.sin_port));
  return fd;
}

// The lines of a check's report by their verdict and item.
struct Line {
  std::string verdict, item, text;
};
std::vector<Line> Lines(const std::string& out) {
  std::vector<Line> lines;
  static const std::regex line(R"(^(ok|warn|error) +([^:]+): (.*)$)");
  std::istringstream in(out);
  std::string text;
  std::smatch m;
  while (std::getline(in, text)) {
    if (std::regex_match(text, m, line)) lines.push_back({m[1], m[2], m[3]});
  }
  return lines;
}

// An exclusive lock on the whole file, held by this process for as long as
// the object lives, as another program that opened it deny-all would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

class ConfigCheckTest : public ::testing::Test {
 protected:
  // Writes the sample host with the door program in its door folder.
  void WriteSample(const std::string& options = "") { WriteSampleHost(root(), options); }
  std::string root() const { return tmp.File("bbs"); }
  std::string ra() const { return root() + "/RA"; }
  // The copy in the sample's door folder, which finds VALDORIN.CFG there.
  std::string SampleDoor() const { return root() + "/door/valdorin"; }

  // --check in `dir` (the system directory by default) with RA set as a
  // host sets it; the host tree must be the same afterwards.
  Outcome Check(const std::vector<std::string>& extra_env = {}, std::string dir = {}, int keep = -1,
                Input input = {}) {
    if (dir.empty()) dir = ra();
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    bool ra_given = false;
    for (const std::string& e : extra_env) ra_given = ra_given || e.compare(0, 3, "RA=") == 0;
    if (!ra_given) env.push_back("RA=" + ra());
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    const auto before = Snapshot(root());
    EXPECT_GE(before.size(), 15u) << "the sample's tree was not read";
    Outcome r = RunProgram(dir, {SampleDoor(), "--check"}, env, {}, keep, input);
    EXPECT_EQ(Snapshot(root()), before) << "the check changed the host tree\n" << r.out;
    return r;
  }

  // --check in `dir` as above with the caller's line an inherited socket,
  // as a host that has a caller on the line starts the door.
  Outcome CheckOnTheLine(const std::string& dir = {}) {
    int line[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    Outcome r = Check({"VORN_COM1=fd:" + std::to_string(line[1])}, dir, line[1]);
    close(line[0]);
    close(line[1]);
    return r;
  }

  // The door started as a host starts it, in `dir` (the system directory by
  // default) with a caller on the line: true when it got to the call (the
  // title of the choice bar reached the caller). `code` is its exit code.
  bool StartsACall(std::string dir, int& code) {
    DoorProcessOptions o;
    o.program = SampleDoor();
    o.directory = dir.empty() ? ra() : dir;
    o.env = {"RA=" + ra()};
    DoorProcess door(o);
    const bool started = door.WaitFor("sKyFoRgE", 20000);
    door.HangUp();
    code = door.Wait(20000);
    return started;
  }

  TempDir tmp;
};

bool HasLine(const Outcome& r, const std::string& verdict, const std::string& item, const std::string& word) {
  for (const Line& l : Lines(r.out)) {
    if (l.verdict == verdict && l.item == item && l.text.find(word) != std::string::npos) return true;
  }
  return false;
}

// ---------------------------------------------------------------- --help, --version

TEST(SysopOptionsTest, VersionAndHelpAnswerInAnEmptyDirectoryAndCreateNothing) {
  TempDir dir;
  const Outcome version = RunProgram(dir.path(), {DoorProgram(), "--version"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("valdorin [0-9][^\n]*\n"))) << version.out;

  const Outcome help = RunProgram(dir.path(), {DoorProgram(), "--help"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--check", "--help", "--version", "README.md"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // Every variable the README's table names, and the caller's character set.
  const std::string readme = ReadFile(VORN_SOURCE_DIR "/README.md");
  static const std::regex row(R"(^\| `([A-Za-z_<>]+)` \|)");
  std::istringstream in(readme);
  std::string line;
  std::smatch m;
  int variables = 0;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, row)) continue;
    ++variables;
    EXPECT_NE(help.out.find(m[1].str()), std::string::npos) << m[1].str() << " is not in --help";
  }
  EXPECT_GE(variables, 8);
  EXPECT_NE(help.out.find("VORN_CHARSET"), std::string::npos);

  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SysopOptionsTest, AnyOtherArgumentsRunTheDoorAsAHostStartsIt) {
  // In a directory with no host system the door ends at once, exit code 0,
  // saying so, whatever it was passed: the options count only on their own.
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{DoorProgram(), "--check", "now"},
        std::vector<std::string>{DoorProgram(), "--bogus"},
        std::vector<std::string>{DoorProgram(), "-h"},
        std::vector<std::string>{DoorProgram(), "--help", "--version"}}) {
    const Outcome r = RunProgram(dir.path(), args, {"PATH=/usr/bin:/bin", "VORN_CONSOLE=none"});
    EXPECT_EQ(r.status, 0) << args[1];
    // The door's own ending, on standard error without a console: no help,
    // no version.
    EXPECT_EQ(r.out, " \u25A0 No BBS system detected, halting !\r\n") << args[1];
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SysopOptionsTest, TheReadmesInstallSectionEndsWithTheCheck) {
  const std::string readme = ReadFile(VORN_SOURCE_DIR "/README.md");
  const std::size_t start = readme.find("## Install the door on a node");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find("\n## ", start + 1);
  const std::string section = readme.substr(start, end - start);
  std::smatch m;
  std::string last;
  static const std::regex step(R"(\n(\d+)\. )");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), step); it != std::sregex_iterator(); ++it) {
    last = section.substr(static_cast<std::size_t>(it->position()));
  }
  ASSERT_FALSE(last.empty());
  EXPECT_NE(last.find("--check"), std::string::npos) << last;
}

// ---------------------------------------------------------------- --check on the sample

TEST_F(ConfigCheckTest, TheSampleSystemPassesWithEveryFileNamedAndFound) {
  WriteSample();
  const Outcome r = Check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << "colour on a pipe";
  for (const Line& l : Lines(r.out)) EXPECT_EQ(l.verdict, "ok") << l.item << ": " << l.text;
  for (const char* item : {"CONFIG.RA", "MODEM.RA", "LIMITS.RA", "EXITINFO.BBS", "EXITINFO.BBS (customiser)",
                           "DORINFO1.DEF", "USERON.BBS", "LANGUAGE.RA", "language text file", "VALDORIN.CFG",
                           "login menu", "screen file", "system directory"}) {
    EXPECT_TRUE(HasLine(r, "ok", item, "found")) << item << "\n" << r.out;
  }
  // Paths as written and as resolved on this machine, letter case matched.
  EXPECT_TRUE(HasLine(r, "ok", "CONFIG.RA", ra() + "/Config.Ra -> " + ra() + "/CONFIG.RA")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "CONFIG.RA", "version 2.02")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "USERON.BBS", "\"Jane Caller\" on node 1")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "language text file", "653 texts")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "login menu", "7 action items")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "log file", ra() + "/RA.LOG")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "caller's line", "a local call")) << r.out;
  // The six values of VALDORIN.CFG as read.
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 1", root() + "/menus/LOGIN.MNU")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 2", "bar column 25")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 3", "bar row 21")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 4", " 15")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 5", " 7")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 6", " 1")) << r.out;
}

TEST_F(ConfigCheckTest, AMultiLineNodeIsCheckedFromItsOwnDirectory) {
  WriteSample("--multi-line --node 3");
  const Outcome r = Check({}, ra() + "/NODE3");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "EXITINFO.BBS", ra() + "/NODE3/EXITINFO.BBS")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "DORINFO1.DEF", ra() + "/NODE3/")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "USERON.BBS", "on node 3")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "log file", ra() + "/RA3.LOG")) << r.out;
}

TEST_F(ConfigCheckTest, ADosPathIsShownWithTheDirectoryItMapsTo) {
  WriteSample();
  // RA as a DOS path: drive C stands for the sample's root.
  Outcome r = Check({"RA=C:\\RA", "VORN_DRIVE_C=" + root()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "EXITINFO.BBS (customiser)", "C:\\RA\\exitinfo.bbs -> " + ra() + "/EXITINFO.BBS"))
      << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VORN_DRIVE_C", "drive C: is " + root())) << r.out;

  // The drives as the door maps them: it reads the variable of a capital
  // letter alone, and takes an empty one as the root.
  struct Case {
    std::vector<std::string> env;
    int status;
    std::string verdict, item, word;
  };
  const Case cases[] = {
      {{"RA=C:\\RA", "VORN_DRIVE_c=" + root()}, 2, "warn", "VORN_DRIVE_c",
       "not read: the door reads VORN_DRIVE_C; drive C: is /, as VORN_DRIVE_C is not set"},
      {{"VORN_DRIVE_D="}, 0, "ok", "VORN_DRIVE_D", "drive D: is /, as VORN_DRIVE_D is empty"},
      {{"VORN_DRIVE_E=" + root() + "/none"}, 2, "warn", "VORN_DRIVE_E",
       "drive E: is " + root() + "/none, which is not a directory"},
  };
  for (const Case& c : cases) {
    const Outcome d = Check(c.env);
    EXPECT_EQ(d.status, c.status) << c.env.back() << "\n" << d.out;
    EXPECT_TRUE(HasLine(d, c.verdict, c.item, c.word)) << c.env.back() << "\n" << d.out;
  }

  // CONFIG.RA names its system directory on drive D: without a mapping that
  // is /RA, where nothing is; with VORN_DRIVE_D it is the sample's.
  constexpr std::size_t kSystemDir = 1056;  // str60 in CONFIG.RA
  std::string config = ReadFile(ra() + "/CONFIG.RA");
  const std::string dos_dir = "D:\\Ra\\";
  config[kSystemDir] = static_cast<char>(dos_dir.size());
  config.replace(kSystemDir + 1, dos_dir.size(), dos_dir);
  std::ofstream(ra() + "/CONFIG.RA", std::ios::binary) << config;
  r = Check();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "system directory", "missing D:\\Ra\\ -> /Ra")) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "system directory", "drive D: is /, as VORN_DRIVE_D is not set")) << r.out;
  EXPECT_TRUE(HasLine(r, "error", "EXITINFO.BBS", "missing (a directory on its path does not exist) D:\\Ra\\EXITINFO.BBS"))
      << r.out;
  r = Check({"VORN_DRIVE_D=" + root()});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "system directory", "found D:\\Ra\\ -> " + ra())) << r.out;
}

// ---------------------------------------------------------------- each file in turn

enum class Fault { kMissing, kUnreadable, kDirectory, kCutShort, kPipe };

struct FileCase {
  const char* file;  // below the sample's root
  const char* item;  // as the check names it
  // Exit codes for missing, unreadable, a directory, cut short, a pipe.
  int exit_code[5];
  // Bytes a cut-short file keeps, from the whole file.
  std::function<std::size_t(const std::string&)> cut;
  // The item that names the file cut short, where another reader of it than
  // the first is the one that fails (none: `item`).
  const char* cut_item = nullptr;
};

std::size_t Keep(std::size_t n, const std::string&) { return n; }

// The first `lines` lines of a DOS text.
std::size_t FirstLines(int lines, const std::string& text) {
  std::size_t at = 0;
  for (int i = 0; i < lines; ++i) at = text.find("\r\n", at) + 2;
  return at;
}

void Apply(Fault fault, const std::string& path, const FileCase& c, std::unique_ptr<HeldLock>& lock) {
  const std::string bytes = ReadFile(path);
  switch (fault) {
    case Fault::kMissing: fs::remove(path); break;
    case Fault::kUnreadable:
      lock = std::make_unique<HeldLock>(path);
      ASSERT_TRUE(lock->locked());
      break;
    case Fault::kDirectory:
      fs::remove(path);
      fs::create_directory(path);
      break;
    case Fault::kCutShort:
      fs::resize_file(path, c.cut(bytes));
      break;
    case Fault::kPipe:
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
  }
}

// Each file of the sample the door reads, with what the check answers.
std::vector<FileCase> FileCases() {
  using std::placeholders::_1;
  return {
      {"RA/CONFIG.RA", "CONFIG.RA", {1, 1, 1, 2, 1}, std::bind(Keep, 1000, _1)},
      {"RA/MODEM.RA", "MODEM.RA", {2, 2, 2, 2, 2}, std::bind(Keep, 500, _1)},
      {"RA/LIMITS.RA", "LIMITS.RA", {2, 2, 2, 2, 2}, std::bind(Keep, 100, _1)},
      // Start-up takes a short record; the customiser's read of it fails.
      {"RA/EXITINFO.BBS", "EXITINFO.BBS", {1, 1, 1, 1, 1}, std::bind(Keep, 1000, _1), "EXITINFO.BBS (customiser)"},
      {"RA/DORINFO1.DEF", "DORINFO1.DEF", {2, 2, 2, 2, 2}, std::bind(FirstLines, 2, _1)},
      {"RA/USERON.BBS", "USERON.BBS", {2, 2, 2, 2, 2}, std::bind(Keep, 300, _1)},
      {"RA/LANGUAGE.RA", "LANGUAGE.RA", {2, 2, 2, 2, 2}, std::bind(Keep, 100, _1)},
      {"RA/LANG/ENGLISH.RAL", "language text file", {2, 2, 2, 2, 2}, std::bind(Keep, 1000, _1)},
      {"door/VALDORIN.CFG", "VALDORIN.CFG", {1, 1, 1, 2, 1}, std::bind(FirstLines, 3, _1)},
      {"menus/LOGIN.MNU", "login menu", {1, 1, 1, 2, 1}, std::bind(Keep, 1000, _1)},
      // A screen file has no form to be cut short of: it is still shown.
      {"door/valdorin.ans", "screen file", {2, 2, 2, 0, 2}, std::bind(Keep, 100, _1)},
  };
}

TEST_F(ConfigCheckTest, EachFileMissingUnreadableADirectoryCutShortOrAPipe) {
  const std::pair<Fault, const char*> faults[] = {
      {Fault::kMissing, "missing"},
      {Fault::kUnreadable, "unreadable"},
      {Fault::kDirectory, "not a regular file (a directory)"},
      {Fault::kCutShort, "malformed"},
      {Fault::kPipe, "not a regular file (a named pipe)"},
  };
  for (const FileCase& c : FileCases()) {
    for (int f = 0; f < 5; ++f) {
      SCOPED_TRACE(std::string(c.file) + ", " + faults[f].second);
      fs::remove_all(root());
      WriteSample();
      std::unique_ptr<HeldLock> lock;
      Apply(faults[f].first, root() + "/" + c.file, c, lock);
      const Outcome r = Check();
      EXPECT_EQ(r.status, c.exit_code[f]) << r.out;
      if (c.exit_code[f] == 0) {
        EXPECT_TRUE(HasLine(r, "ok", c.item, "found")) << r.out;
        continue;
      }
      const char* verdict = c.exit_code[f] == 1 ? "error" : "warn";
      const char* item = faults[f].first == Fault::kCutShort && c.cut_item != nullptr ? c.cut_item : c.item;
      EXPECT_TRUE(HasLine(r, verdict, item, faults[f].second)) << r.out;
    }
  }
}

TEST_F(ConfigCheckTest, TheCheckAgreesWithARealStart) {
  // The door, started as a host starts it with a caller on the line, shows
  // the title of the choice bar exactly when the check said it would start
  // a call.
  for (const FileCase& c : FileCases()) {
    for (Fault fault : {Fault::kMissing, Fault::kCutShort}) {
      SCOPED_TRACE(std::string(c.file) + (fault == Fault::kMissing ? ", missing" : ", cut short"));
      fs::remove_all(root());
      WriteSample("--remote");
      std::unique_ptr<HeldLock> lock;
      Apply(fault, root() + "/" + c.file, c, lock);
      const Outcome check = CheckOnTheLine();
      int code = -1;
      const bool started = StartsACall({}, code);
      EXPECT_EQ(started, check.status != 1) << "the door's exit code " << code << "\n" << check.out;
    }
  }
}

TEST_F(ConfigCheckTest, AnEntryThatIsNoFileIsPassedOverAsTheDoorPassesItOver) {
  // A node's own directory is the first place of the host's files: a named
  // pipe or a device there does not open, for the door as for the check,
  // and the door takes the file from the system directory and gets to the
  // call. The check warns of the entry passed over.
  struct Case {
    const char* name;  // in the node's directory
    const char* item;
  };
  const Case cases[] = {
      {"Config.Ra", "CONFIG.RA"},
      {"Modem.Ra", "MODEM.RA"},
      {"Language.Ra", "LANGUAGE.RA"},
  };
  for (const Case& c : cases) {
    for (const bool pipe : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? ", a named pipe" : ", a device"));
      fs::remove_all(root());
      WriteSample("--remote --multi-line --node 3");
      const std::string node = ra() + "/NODE3";
      const std::string entry = node + "/" + c.name;
      if (pipe) {
        ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0);
      } else {
        fs::create_symlink("/dev/null", entry);
      }
      const Outcome check = CheckOnTheLine(node);
      EXPECT_EQ(check.status, 2) << check.out;
      const std::string kind = pipe ? "not a regular file (a named pipe) " : "not a regular file (a device) ";
      EXPECT_TRUE(HasLine(check, "warn", c.item, kind + entry + ": passed over for " + ra() + "/")) << check.out;
      // The language's texts are still looked for and found.
      EXPECT_TRUE(HasLine(check, "ok", "language text file", "653 texts")) << check.out;
      int code = -1;
      EXPECT_TRUE(StartsACall(node, code)) << "the door's exit code " << code;
    }
  }
}

TEST_F(ConfigCheckTest, AShortCallersRecordEndsTheDoorOnlyWhereTheCustomiserReadsIt) {
  // A multi-line node: start-up reads the node's EXITINFO.BBS, which may be
  // short (the rest of the record is zero); the customiser reads its own
  // copy, through RA first, and only a whole record will do for it.
  struct Case {
    const char* cut;  // the copy cut to 1000 bytes, below the system directory
    int status;
    const char* verdict;
    const char* item;
  };
  const Case cases[] = {
      {"NODE3/EXITINFO.BBS", 2, "warn", "EXITINFO.BBS"},
      {"EXITINFO.BBS", 1, "error", "EXITINFO.BBS (customiser)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    fs::remove_all(root());
    WriteSample("--remote --multi-line --node 3");
    const std::string node = ra() + "/NODE3";
    fs::copy_file(node + "/EXITINFO.BBS", ra() + "/EXITINFO.BBS");
    fs::resize_file(ra() + "/" + c.cut, 1000);
    const Outcome check = CheckOnTheLine(node);
    EXPECT_EQ(check.status, c.status) << check.out;
    EXPECT_TRUE(HasLine(check, c.verdict, c.item, ra() + "/" + c.cut + ": 1000 bytes, cut short"))
        << check.out;
    int code = -1;
    EXPECT_EQ(StartsACall(node, code), c.status != 1) << "the door's exit code " << code << "\n" << check.out;
  }
}

TEST_F(ConfigCheckTest, ConsequencesOfABrokenFileAreNamedToo) {
  // A language file that cannot give its count of texts ends the door with
  // a run-time error; one cut inside its index has texts that come out empty.
  WriteSample();
  fs::resize_file(ra() + "/LANG/ENGLISH.RAL", 1);
  Outcome r = Check();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(HasLine(r, "error", "language text file", "run-time error 100")) << r.out;

  // A text whose place lies inside the file but whose bytes run past its
  // end (the index out of order) comes out empty as well.
  fs::remove_all(root());
  WriteSample();
  const std::string ral = ra() + "/LANG/ENGLISH.RAL";
  std::string texts = ReadFile(ral);
  // A stored place is the file position plus the stored word's high byte.
  const std::size_t last_byte = texts.size() - 1;
  std::size_t stored = last_byte;
  while (stored - (stored >> 8) != last_byte) ++stored;
  texts[2] = static_cast<char>(stored & 0xFF);
  texts[3] = static_cast<char>(stored >> 8);
  std::ofstream(ral, std::ios::binary) << texts;
  r = Check();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "language text file", "text 1 of 653 is not all within its")) << r.out;

  // The caller not among the entries of USERON.BBS: node 1 is taken.
  fs::remove_all(root());
  WriteSample();
  fs::resize_file(ra() + "/USERON.BBS", 214);
  r = Check();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "USERON.BBS", "is not listed: the door takes node 1")) << r.out;
}

TEST_F(ConfigCheckTest, ValuesOfTheConfigurationThatAreNoNumbersOrOutOfRange) {
  WriteSample();
  const std::string cfg = root() + "/door/VALDORIN.CFG";
  const std::string text = ReadFile(cfg);
  const std::string menu = text.substr(0, text.find("\r\n"));
  std::ofstream(cfg, std::ios::binary) << menu << "\r\n24x\r\n  21\r\n$0F\r\n16\r\n1 \r\n";
  const Outcome r = Check();
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "VALDORIN.CFG line 2", "\"24x\" is not a number, it reads as 0")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 3", "bar row 21")) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "VALDORIN.CFG line 4", " 15")) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "VALDORIN.CFG line 5", "16, outside 0..15")) << r.out;
  EXPECT_TRUE(HasLine(r, "warn", "VALDORIN.CFG line 6", "\"1 \" is not a number")) << r.out;

  // A text from a host file is shown safely: well-formed UTF-8 as it is, a
  // control character escaped, any other byte as its PC character (FCh is
  // no UTF-8 lead byte, whatever follows it).
  std::ofstream(cfg, std::ios::binary) << menu << "\r\n\xC3\xA9\r\n\x01\r\n\xFC\x80\x80\x80\r\n"
                                       << "\xF8\x90\x80\x80\r\n\xF4\x80\x80\x80\r\n";
  const Outcome shown = Check();
  const std::pair<int, std::string> lines[] = {
      {2, "\"\xC3\xA9\""},                                          // U+00E9, as it is
      {3, "\"\\x01\""},                                            // a control character
      {4, "\"\xE2\x81\xBF\xC3\x87\xC3\x87\xC3\x87\""},                   // CP437 FC 80 80 80
      {5, "\"\xC2\xB0\xC3\x89\xC3\x87\xC3\x87\""},                       // CP437 F8 90 80 80
      {6, "\"\xF4\x80\x80\x80\""},                                  // U+100000, as it is
  };
  for (const auto& [n, text] : lines) {
    EXPECT_TRUE(HasLine(shown, "warn", "VALDORIN.CFG line " + std::to_string(n), text + " is not a number"))
        << n << "\n" << shown.out;
  }
}

// ---------------------------------------------------------------- the caller's line

TEST_F(ConfigCheckTest, TheCallersLineIsLookedAtWithoutBeingOpened) {
  WriteSample("--remote");
  // A port nothing listens on is free; one a caller could reach already is not.
  const std::string free_port = std::to_string(FreeLoopbackPort());
  Outcome r = Check({"VORN_COM1=listen:127.0.0.1:" + free_port});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "caller's line", "port " + free_port + " is free")) << r.out;

  std::string busy_port;
  const int busy = LoopbackListener(busy_port);
  ASSERT_GE(busy, 0);
  r = Check({"VORN_COM1=listen:127.0.0.1:" + busy_port});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(HasLine(r, "error", "caller's line", "cannot listen on 127.0.0.1:" + busy_port)) << r.out;
  // Nobody was accepted: the probe never listened.
  pollfd p{busy, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  close(busy);

  // A terminal (the slave side of a pseudo-terminal) passes; /dev/null is
  // a device but no terminal; a path that is not there fails.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  r = Check({std::string("VORN_COM1=") + ttyname(slave)});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "caller's line", "is a terminal (not opened)")) << r.out;
  close(slave);
  close(master);

  struct Bad {
    std::string value, word;
  };
  const Bad bad[] = {
      {"/dev/null", "is not a terminal"},
      {"/dev/no-such-line", "missing /dev/no-such-line"},
      {"fd:47", "descriptor 47 is not open"},
      {"telnet:2323", "malformed: not a device path"},
  };
  for (const Bad& b : bad) {
    r = Check({"VORN_COM1=" + b.value});
    EXPECT_EQ(r.status, 1) << b.value << "\n" << r.out;
    EXPECT_TRUE(HasLine(r, "error", "caller's line", b.word)) << b.value << "\n" << r.out;
  }

  // An inherited descriptor must be a line: a connected socket passes; a
  // regular file or a device that is no terminal, open for reading and
  // writing, would take the door's screens into it.
  r = CheckOnTheLine();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(HasLine(r, "ok", "caller's line", "the descriptors are open")) << r.out;
  const std::string regular = tmp.File("not-a-line");
  tmp.Write("not-a-line", "");
  const Bad not_lines[] = {
      {regular, "is a regular file, not a socket, a pipe or a terminal"},
      {"/dev/null", "is a device that is no terminal"},
  };
  for (const Bad& b : not_lines) {
    const int line = open(b.value.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(line, 0) << b.value;
    r = Check({"VORN_COM1=fd:" + std::to_string(line)}, {}, line);
    close(line);
    EXPECT_EQ(r.status, 1) << b.value << "\n" << r.out;
    EXPECT_TRUE(HasLine(r, "error", "caller's line", b.word)) << b.value << "\n" << r.out;
  }
  EXPECT_EQ(tmp.Read("not-a-line"), "") << "the check wrote into it";
}

// The check run while a call is live on the node must not hurt that call:
// it takes no lock on any file (a door writing the caller's record back
// meanwhile would be refused) and binds no port. The door's own calls are
// recorded by a preloaded library; the same library on a real call shows
// that it sees the door's locks.
TEST_F(ConfigCheckTest, TheCheckTakesNoLockAndBindsNoPort) {
  WriteSample("--remote");
  const std::string calls = tmp.File("calls.log");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> recorded = {
      std::string("LD_PRELOAD=") + VORN_RECORD_LOCKS_PRELOAD, "VORN_TEST_CALL_LOG=" + calls,
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  std::vector<std::string> env = recorded;
  env.push_back("VORN_COM1=listen:127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  const Outcome r = Check(env);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(calls)) << ReadFile(calls);

  DoorProcessOptions o;
  o.program = SampleDoor();
  o.directory = ra();
  o.env = recorded;
  o.env.push_back("RA=" + ra());
  DoorProcess door(o);
  ASSERT_TRUE(door.WaitFor("sKyFoRgE", kTimeoutMs)) << door.Received();
  door.Send("n\r");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  EXPECT_NE(ReadFile(calls).find("lock write"), std::string::npos) << "the recording saw no lock of the door";
}

// The lines a host hands over, as the check reports them: each is looked
// at and none is taken: no connection is made to the host's port or socket,
// and a listening port is only looked at, never bound.
TEST_F(ConfigCheckTest, EachKindOfLineIsReportedWithoutBeingTaken) {
  WriteSample("--remote");
  std::string port;
  const int host = LoopbackListener(port);
  ASSERT_GE(host, 0);
  const std::string socket_path = tmp.File("node1.sock");
  const int unix_host = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un u{};
  u.sun_family = AF_UNIX;
  socket_path.copy(u.sun_path, sizeof u.sun_path - 1);
  ASSERT_EQ(bind(unix_host, reinterpret_cast<sockaddr*>(&u), sizeof u), 0);
  ASSERT_EQ(listen(unix_host, 1), 0);
  tmp.Write("plain.file", "x");
  const std::string free_port = std::to_string(FreeLoopbackPort());

  struct Case {
    std::string value, verdict, word;
  };
  const Case cases[] = {
      {"connect:127.0.0.1:" + port, "ok",
       "the door connects to 127.0.0.1 port " + port + " when the call starts (not tried)"},
      {"connect:localhost:" + port + ",telnet", "ok", "localhost port " + port + " (127.0.0.1"},
      {"connect:[::1]:" + port, "ok", "the door connects to ::1 port " + port},
      {"connect:no-such-host.invalid:23", "error", "cannot connect to no-such-host.invalid:23"},
      {"unix:" + socket_path, "ok", socket_path + " is a socket (not connected)"},
      {"unix:" + socket_path + ",telnet,utf8", "ok", socket_path + " is a socket (not connected)"},
      {"unix:" + tmp.File("missing.sock"), "error", "missing " + tmp.File("missing.sock")},
      {"unix:" + tmp.File("plain.file"), "error", "not a socket (a regular file)"},
      {"listen:127.0.0.1:" + free_port + ",raw", "ok", "is free to listen on (raw: no telnet"},
      {"listen:127.0.0.1:" + free_port, "ok", "is free to listen on (telnet)"},
      {"listen:127.0.0.1:" + free_port + ",raw,telnet", "error", "malformed: raw and telnet together"},
      {"stdio,raw", "error", "malformed: raw is an option of listen: alone"},
  };
  for (const Case& c : cases) {
    const Outcome r = Check({"VORN_COM1=" + c.value});
    EXPECT_EQ(r.status, c.verdict == "ok" ? 0 : 1) << c.value << "\n" << r.out;
    EXPECT_TRUE(HasLine(r, c.verdict, "caller's line", c.word)) << c.value << "\n" << r.out;
  }
  // Neither host saw a connection.
  pollfd p[2] = {{host, POLLIN, 0}, {unix_host, POLLIN, 0}};
  EXPECT_EQ(poll(p, 2, 0), 0);
  close(host);
  close(unix_host);
}

// An unset VORN_COM1 is decided by the check's standard input as it would
// be by the door's: run as the host runs the door, the check says which line
// the door takes.
TEST_F(ConfigCheckTest, AnUnsetLineIsDecidedByWhatStandardInputIs) {
  WriteSample("--remote");
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  Terminal caller;
  ASSERT_EQ(openpty(&caller.master, &caller.slave, nullptr, nullptr, nullptr), 0);
  const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un u{};
  u.sun_family = AF_UNIX;
  tmp.File("l.sock").copy(u.sun_path, sizeof u.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&u), sizeof u), 0);
  ASSERT_EQ(listen(listening, 1), 0);

  struct Case {
    const char* what;
    Input input;
    std::vector<std::string> env;
    std::string verdict, word;
  };
  const Case cases[] = {
      {"a socket", {sockets[1], false}, {}, "ok",
       "VORN_COM1 not set: standard input is a socket: the door takes its standard input and output"},
      {"a terminal of the caller's", {caller.slave, false}, {}, "ok",
       "standard input is a terminal that is not the sysop's console: the door takes its standard input"},
      {"the controlling terminal, no VORN_CONSOLE", {caller.slave, true}, {}, "",
       "standard input is the sysop's console (the controlling terminal), so the door opens /dev/ttyS0"},
      {"the controlling terminal, VORN_CONSOLE=none", {caller.slave, true}, {"VORN_CONSOLE=none"}, "ok",
       "standard input is a terminal that is not the sysop's console"},
      {"/dev/null", {}, {}, "",
       "standard input is neither a socket nor a terminal, so the door opens /dev/ttyS0"},
      {"a listening socket", {listening, false}, {}, "error", "descriptor 0 is a listening socket"},
  };
  for (const Case& c : cases) {
    const Outcome r = Check(c.env, {}, -1, c.input);
    // Whatever /dev/ttyS0 is on this machine, the line says it is taken.
    bool found = false;
    for (const Line& l : Lines(r.out)) {
      found = found || (l.item == "caller's line" && (c.verdict.empty() || l.verdict == c.verdict) &&
                        l.text.find(c.word) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.what << "\n" << r.out;
  }
  for (int fd : {sockets[0], sockets[1], caller.master, caller.slave, listening}) close(fd);
}

// The character set the door would take for the caller: the suffix on the
// line wins; a VORN_CHARSET the door does not know is a warning (exit 2),
// since the door then asks the terminal instead of doing what was written.
TEST_F(ConfigCheckTest, TheCallersCharacterSetIsNamedAndAnUnknownSettingWarns) {
  WriteSample("--remote");
  const std::string line = "VORN_COM1=listen:127.0.0.1:" + std::to_string(FreeLoopbackPort());
  struct Case {
    std::vector<std::string> env;
    int status;
    std::string verdict, word;
  };
  const Case cases[] = {
      {{line}, 0, "ok", "auto: an ANSI caller's terminal is asked"},
      {{line, "VORN_CHARSET=utf8"}, 0, "ok", "utf8, set by VORN_CHARSET"},
      {{line, "VORN_CHARSET=cp437"}, 0, "ok", "cp437, set by VORN_CHARSET"},
      {{line + ",utf8", "VORN_CHARSET=cp437"}, 0, "ok", "utf8, named by the suffix on VORN_COM1"},
      {{line + ",cp437", "VORN_CHARSET=utf-8"}, 0, "ok", "cp437, named by the suffix on VORN_COM1"},
      {{line, "VORN_CHARSET=utf-8"}, 2, "warn", "VORN_CHARSET=utf-8 is not cp437, utf8 or auto"},
  };
  for (const Case& c : cases) {
    const Outcome r = Check(c.env);
    EXPECT_EQ(r.status, c.status) << c.env.back() << "\n" << r.out;
    EXPECT_TRUE(HasLine(r, c.verdict, "caller's character set", c.word)) << c.env.back() << "\n" << r.out;
  }
}

TEST_F(ConfigCheckTest, ALocalCallNamesNoCharacterSet) {
  WriteSample();
  const Outcome local = Check({"VORN_CHARSET=utf-8"});
  EXPECT_EQ(local.status, 0) << local.out;
  EXPECT_EQ(local.out.find("caller's character set"), std::string::npos) << local.out;
}

TEST_F(ConfigCheckTest, ColourOnlyOnATerminal) {
  WriteSample();
  Terminal terminal;
  ASSERT_EQ(openpty(&terminal.master, &terminal.slave, nullptr, nullptr, nullptr), 0);
  const Outcome r = RunProgram(ra(), {SampleDoor(), "--check"}, {"PATH=/usr/bin:/bin", "RA=" + ra()}, terminal);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\x1B[32mok\x1B[0m"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vorn::test
