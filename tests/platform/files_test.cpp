#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Keeps the current directory and the drive variables as they were.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = fs::current_path();
    for (const char* v : kVars) {
      const char* value = std::getenv(v);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    c_ = tmp_.File("drive_c");
    d_ = tmp_.File("drive_d");
    setenv("VORN_DRIVE_C", c_.c_str(), 1);
    setenv("VORN_DRIVE_D", d_.c_str(), 1);
    unsetenv("VORN_DRIVE_E");
    tmp_.Write("drive_c/RA/Config.RA", "config");
    tmp_.Write("drive_c/RA/lang/English.RAL", "texts");
    tmp_.Write("drive_d/Doors/Door.Exe", "door");
    tmp_.Write("drive_d/Twin/data.bbs", "lower");
    tmp_.Write("drive_d/Twin/DATA.BBS", "upper");
    tmp_.Write("drive_d/Twin/Data.bbs", "mixed");
    tmp_.Write("drive_d/Upper/DATA.BBS", "upper");
    tmp_.Write("drive_d/Upper/data.BBS", "mixed");
    tmp_.Write("drive_d/lower/node.cfg", "lower");
    tmp_.Write("drive_d/lower/Node.cfg", "mixed");
  }
  void TearDown() override {
    fs::current_path(cwd_);
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(kVars[i], saved_[i]->c_str(), 1);
      else unsetenv(kVars[i]);
    }
  }

  static constexpr const char* kVars[] = {"VORN_DRIVE_C", "VORN_DRIVE_D", "VORN_DRIVE_E"};
  test::TempDir tmp_;
  std::string c_, d_;
  fs::path cwd_;
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(FilesTest, ResolvesDosAndNativePaths) {
  struct Case {
    std::string path;
    std::string expected;  // relative to the temp dir; empty = not resolved
    int error;
  };
  const std::vector<Case> cases = {
      {"C:\\RA\\CONFIG.RA", "drive_c/RA/Config.RA", 0},
      {"c:/ra/config.ra", "drive_c/RA/Config.RA", 0},
      {"C:\\RA/LANG\\english.ral", "drive_c/RA/lang/English.RAL", 0},
      {"\\RA\\Config.RA", "drive_c/RA/Config.RA", 0},            // rooted on drive C
      {"D:\\DOORS\\DOOR.EXE", "drive_d/Doors/Door.Exe", 0},
      {"D:\\Twin\\data.bbs", "drive_d/Twin/data.bbs", 0},        // exact match first
      {"D:\\Twin\\Data.bbs", "drive_d/Twin/Data.bbs", 0},
      {"D:\\Twin\\DATA.BBS", "drive_d/Twin/DATA.BBS", 0},
      {"D:\\Twin\\dAtA.BbS", "drive_d/Twin/DATA.BBS", 0},        // first in byte order
      {"D:\\Upper\\Data.Bbs", "drive_d/Upper/DATA.BBS", 0},      // the upper-case name
      {"D:\\UPPER\\data.BBS", "drive_d/Upper/data.BBS", 0},     // the name as written first
      {"D:\\LOWER\\NODE.CFG", "drive_d/lower/node.cfg", 0},     // then the lower-case name
      {"D:\\lower\\NODE.Cfg", "drive_d/lower/node.cfg", 0},
      {"C:\\RA\\New File.TXT", "drive_c/RA/New File.TXT", 0},    // a new name as written
      {"C:\\ra\\LANG\\New.TXT", "drive_c/RA/lang/New.TXT", 0},     // ... in directories matched
      {"C:\\RA\\lang\\eNGLISH.ral", "drive_c/RA/lang/English.RAL", 0},  // below a directory as written
      {"C:\\RA\\NOPE\\..\\CONFIG.RA", "", kErrPathNotFound},      // a missing directory before ".."
      {"C:\\RA\\.\\lang\\..\\CONFIG.RA", "drive_c/RA/Config.RA", 0},
      {"C:\\..\\..\\RA\\CONFIG.RA", "drive_c/RA/Config.RA", 0},  // ".." stops at the drive root
      {"C:\\RA\\", "drive_c/RA", 0},
      {"C:\\NOPE\\CONFIG.RA", "", kErrPathNotFound},
      {"C:\\RA\\Config.RA\\X", "", kErrPathNotFound},            // a file is no directory
      {std::string("C:\\RA\\CONFIG.RA\0X", 17), "", kErrPathNotFound},
  };
  for (const Case& c : cases) {
    int error = -1;
    const std::string got = ResolvePath(c.path, &error);
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(got, c.expected.empty() ? "" : tmp_.File(c.expected)) << c.path;
  }
}

TEST_F(FilesTest, NativePathsMatchComponentsWithoutCase) {
  EXPECT_TRUE(IsNativePath(tmp_.path()));
  EXPECT_FALSE(IsNativePath("C:\\RA"));
  EXPECT_FALSE(IsNativePath("\\RA"));
  EXPECT_EQ(ResolvePath(tmp_.File("DRIVE_C/ra/Lang/ENGLISH.ral")), tmp_.File("drive_c/RA/lang/English.RAL"));
  EXPECT_EQ(ResolvePath(tmp_.File("drive_c\\RA\\config.ra")), tmp_.File("drive_c/RA/Config.RA"));
  int error = 0;
  // It is the missing directory that fails here; a new name in an existing one would resolve.
  EXPECT_EQ(ResolvePath(tmp_.File("missing/x"), &error), "");
  EXPECT_EQ(error, kErrPathNotFound);
}

TEST_F(FilesTest, UnsetDriveMapsToTheRoot) {
  // VORN_DRIVE_E is unset: E: is "/".
  const std::string rel = tmp_.path().substr(1);  // without the leading "/"
  // For a temp dir /tmp/x this becomes E:\tmp\x\DRIVE_C\RA\CONFIG.RA, a walk from the root through
  // directories outside the fixture.
  std::string dos = "E:\\" + rel + "\\DRIVE_C\\RA\\CONFIG.RA";
  for (char& ch : dos) if (ch == '/') ch = '\\';
  EXPECT_EQ(ResolvePath(dos), tmp_.File("drive_c/RA/Config.RA"));
}

TEST_F(FilesTest, RelativePathsFollowTheCurrentDirectory) {
  // Inside the directory that drive C stands for, so C: without a backslash starts here:
  // C:lang\english.ral is RA/lang/English.RAL.
  fs::current_path(tmp_.File("drive_c/RA"));
  EXPECT_EQ(ResolvePath("LANG\\English.ral"), tmp_.File("drive_c/RA/lang/English.RAL"));
  EXPECT_EQ(ResolvePath("..\\ra\\config.ra"), tmp_.File("drive_c/RA/Config.RA"));
  EXPECT_EQ(ResolvePath("C:lang\\english.ral"), tmp_.File("drive_c/RA/lang/English.RAL"));
  // The current directory is not on drive D: "D:" names D's root.
  EXPECT_EQ(ResolvePath("D:doors\\door.exe"), tmp_.File("drive_d/Doors/Door.Exe"));
}

TEST_F(FilesTest, ExpandsAsDosDoes) {
  fs::current_path(tmp_.File("drive_c/RA"));
  struct Case {
    std::string path, expected;
  };
  // Expanding works on the text: X and Y.BBS do not exist, and ra keeps its small letters, while
  // the drive letter becomes a capital. A closing separator stays. A path without a drive gives a
  // native path, unless it starts with a backslash, which means drive C.
  const std::vector<Case> cases = {
      {"C:\\RA\\..\\X\\.\\Y.BBS", "C:\\X\\Y.BBS"},
      {"c:\\ra\\", "C:\\ra\\"},
      {"C:\\..\\..", "C:\\"},
      {"\\RA\\FILE", "C:\\RA\\FILE"},
      {"C:lang\\X", "C:\\RA\\lang\\X"},   // C's current directory
      {"D:doors\\X", "D:\\doors\\X"},     // D's is its root
      {"/a/b/../c", "/a/c"},
      {"/a\\b/./c/", "/a/b/c/"},
      {"/..", "/"},
      {"EXITINFO.BBS", tmp_.File("drive_c/RA/EXITINFO.BBS")},
      {"..\\X.BBS", tmp_.File("drive_c/X.BBS")},
      {"", tmp_.File("drive_c/RA")},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPath(c.path), c.expected) << c.path;
}

TEST_F(FilesTest, OpenReportsDosErrors) {
  DosFile f;
  // A missing file in an existing directory and a missing directory have numbers of their own; a
  // directory opened as a file is refused as access denied.
  EXPECT_EQ(f.Open("C:\\RA\\MISSING.RA", FileAccess::Read, FileShare::DenyWrite), kErrFileNotFound);
  EXPECT_EQ(f.Open("C:\\NODIR\\CONFIG.RA", FileAccess::Read, FileShare::DenyWrite), kErrPathNotFound);
  EXPECT_EQ(f.Open("C:\\RA", FileAccess::Read, FileShare::DenyNone), kErrAccessDenied);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Create("C:\\NODIR\\NEW.RA"), kErrPathNotFound);
  char buf[4];
  std::size_t got = 0;
  EXPECT_EQ(f.Read(buf, 4, got), kErrFileNotOpen);
  EXPECT_EQ(f.Write(buf, 4), kErrFileNotOpen);
  EXPECT_EQ(f.Close(), kErrFileNotOpen);

  ASSERT_EQ(f.Open("c:\\ra\\config.ra", FileAccess::Read, FileShare::DenyWrite), 0);
  EXPECT_EQ(f.native_path(), tmp_.File("drive_c/RA/Config.RA"));
  EXPECT_EQ(f.Write("x", 1), kErrAccessDenied);  // opened for reading only
  EXPECT_EQ(f.ReadExact(buf, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "conf");
  // The file has six bytes and four are read, so two remain: a short read is an error for
  // ReadExact.
  EXPECT_EQ(f.ReadExact(buf, 4), kErrDiskRead);  // only "ig" left
  EXPECT_EQ(f.Close(), 0);

  ASSERT_EQ(f.Open("C:\\RA\\CONFIG.RA", FileAccess::Write, FileShare::DenyNone), 0);
  EXPECT_EQ(f.Read(buf, 4, got), kErrAccessDenied);
}

TEST_F(FilesTest, CreateTakesTheNameAsWrittenAndOpensAreCloseOnExec) {
  DosFile f;
  ASSERT_EQ(f.Create("C:\\RA\\NewLog.TXT"), 0);
  EXPECT_EQ(f.Write("hello", 5), 0);
  // The flag closes the descriptor on exec, so a program started from here does not inherit the
  // open file.
  EXPECT_EQ(fcntl(f.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/NewLog.TXT"), "hello");
  // Creating it again in other case finds the same file and empties it.
  ASSERT_EQ(f.Create("c:\\ra\\newlog.txt"), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_TRUE(fs::exists(tmp_.File("drive_c/RA/NewLog.TXT")));
  EXPECT_FALSE(fs::exists(tmp_.File("drive_c/RA/newlog.txt")));
  EXPECT_EQ(tmp_.Read("drive_c/RA/NewLog.TXT"), "");
}

TEST_F(FilesTest, SeekSizeAndTruncate) {
  DosFile f;
  ASSERT_EQ(f.Create(tmp_.File("data.bin")), 0);
  ASSERT_EQ(f.Write("0123456789", 10), 0);
  std::int64_t size = 0;
  EXPECT_EQ(f.Size(size), 0);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(f.Seek(4), 0);
  ASSERT_EQ(f.Write("ab", 2), 0);
  // 4 + 2 = 6. The file now reads 0123ab6789, and cutting it to 8 drops the final 89.
  EXPECT_EQ(f.Position(), 6);
  ASSERT_EQ(f.Truncate(8), 0);
  EXPECT_EQ(f.Size(size), 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(tmp_.Read("data.bin"), "0123ab67");
}

TEST_F(FilesTest, WriteFailuresAreReported) {
  DosFile f;
  // On Linux /dev/full accepts an open but fails writes as a full disk does.
  ASSERT_EQ(f.Open("/dev/full", FileAccess::Write, FileShare::DenyNone), 0);
  EXPECT_EQ(f.Write("x", 1), kErrDiskWrite);
  TextFile t;
  ASSERT_EQ(t.Create("/dev/full"), 0);
  EXPECT_EQ(t.WriteLine("lost"), 0);  // buffered
  // The buffered line goes out only now, so the error shows here and a caller that ignores Close
  // misses the loss.
  EXPECT_EQ(t.Close(), kErrDiskWrite);
}

TEST_F(FilesTest, TooManyOpenFilesIsError4) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = 16;
    setrlimit(RLIMIT_NOFILE, &lim);
    std::vector<DosFile> files(32);
    int last = 0;
    for (DosFile& f : files) {
      last = f.Open("C:\\RA\\CONFIG.RA", FileAccess::Read, FileShare::DenyNone);
      // The reason is the system's own words, not "not found".
      if (last && f.OpenFailure() != std::strerror(EMFILE)) last = 99;
      if (last) break;
    }
    _exit(last);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kErrTooManyFiles);
}

// ---------------------------------------------------------------- sharing

struct Opening {
  FileAccess access;
  FileShare share;
};

TEST_F(FilesTest, SharingModesFollowDosShare) {
  // What the second open gets while the first is held. Deny none and
  // compatibility take no lock of their own, so they never refuse a later
  // open (records of a shared table are locked one by one instead); they are
  // refused where a holder's sharing mode denies their access.
  struct Case {
    Opening holder, opener;
    int expected;
  };
  const FileAccess R = FileAccess::Read, W = FileAccess::Write, RW = FileAccess::ReadWrite;
  const FileShare all = FileShare::DenyAll, dw = FileShare::DenyWrite, none = FileShare::DenyNone,
                  compat = FileShare::Compat, dr = FileShare::DenyRead;
  const std::vector<Case> cases = {
      {{R, all}, {R, dw}, kErrAccessDenied},
      {{RW, all}, {R, none}, kErrAccessDenied},
      {{RW, all}, {RW, compat}, kErrAccessDenied},
      {{R, all}, {R, all}, kErrAccessDenied},
      {{R, dw}, {R, dw}, 0},
      {{R, dw}, {R, none}, 0},
      {{R, dw}, {R, compat}, 0},
      {{R, dw}, {RW, none}, kErrAccessDenied},
      {{R, dw}, {W, dw}, kErrAccessDenied},
      {{R, dw}, {RW, all}, kErrAccessDenied},
      {{RW, none}, {RW, none}, 0},
      {{RW, none}, {R, dw}, 0},
      {{RW, none}, {RW, all}, 0},
      {{R, compat}, {RW, all}, 0},
      {{R, dr}, {R, none}, kErrAccessDenied},
  };
  for (const Case& c : cases) {
    // Both files are in one process, where classic per-process fcntl locks would not conflict, so
    // the refusals need locks that belong to the open file. Each round also counts on the
    // destructors to give the locks up: after a deny-all holder, the next holder could not open
    // otherwise.
    DosFile holder, opener;
    ASSERT_EQ(holder.Open("C:\\RA\\CONFIG.RA", c.holder.access, c.holder.share), 0);
    EXPECT_EQ(opener.Open("C:\\RA\\CONFIG.RA", c.opener.access, c.opener.share), c.expected)
        << "holder " << int(c.holder.access) << "/" << int(c.holder.share) << " opener "
        << int(c.opener.access) << "/" << int(c.opener.share);
    EXPECT_EQ(opener.IsOpen(), c.expected == 0);
  }
}

// A child process that holds a file open until told to let go.
class Holder {
 public:
  // `body` runs in the child with the file open; it returns non-zero to fail.
  Holder(const std::string& path, FileAccess access, FileShare share,
         int (*body)(DosFile&) = nullptr) {
    // ready carries one byte from the child, its result; done carries nothing, and its closing is
    // the signal to leave.
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Without this the child would hold a write end of its own pipe and never see it close.
      close(done[1]);
      DosFile f;
      char result = static_cast<char>(f.Open(path, access, share));
      if (result == 0 && body) result = static_cast<char>(body(f));
      // Sent only after the open and the body are through, so once the parent has read a 0 here
      // the locks are held.
      if (write(ready[1], &result, 1) != 1) _exit(2);
      char c;
      // Blocks until the parent closes its end, which reads as 0 bytes; a signal only starts the
      // wait again.
      while (read(done[0], &c, 1) < 0 && errno == EINTR) {}
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before it reports ends the read below
    // instead of blocking it; a failed fork ends the same way, with status 1.
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char result = 1;
    if (read(ready[0], &result, 1) != 1) result = 1;
    close(ready[0]);
    status_ = result;
  }
  ~Holder() { Release(); }
  int status() const { return status_; }
  void Release() {
    if (pid_ <= 0) return;
    // Closing wakes the child. The wait after it matters as much: the locks go when the child
    // exits, so an open right after Release finds the file free. Clearing pid_ makes the
    // destructor's second call do nothing.
    close(done_);
    int st;
    waitpid(pid_, &st, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int done_ = -1;
  int status_ = 1;
};

TEST_F(FilesTest, SharingHoldsBetweenProcesses) {
  const std::string path = "C:\\RA\\CONFIG.RA";
  DosFile f;
  {
    Holder all(path, FileAccess::ReadWrite, FileShare::DenyAll);
    ASSERT_EQ(all.status(), 0);
    EXPECT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyWrite), kErrAccessDenied);
    EXPECT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyNone), kErrAccessDenied);
    // A refused create leaves the holder's file as it was.
    EXPECT_EQ(f.Create(path), kErrAccessDenied);
    // Create empties an existing file, so the refusal has to come before the bytes are dropped.
    EXPECT_EQ(tmp_.Read("drive_c/RA/Config.RA"), "config");
    all.Release();
    EXPECT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyWrite), 0);
    (void)f.Close();
  }
  {
    Holder reader(path, FileAccess::Read, FileShare::DenyWrite);
    ASSERT_EQ(reader.status(), 0);
    EXPECT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyWrite), 0);
    (void)f.Close();
    EXPECT_EQ(f.Open(path, FileAccess::ReadWrite, FileShare::DenyAll), kErrAccessDenied);
    EXPECT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyNone), 0);
    (void)f.Close();
  }
}

TEST_F(FilesTest, RecordLocksKeepWritersOfOneRecordApart) {
  const std::string path = "C:\\RA\\USERON.BBS";
  tmp_.Write("drive_c/RA/USERON.BBS", std::string(3 * 214, 'x'));
  // Of the three records of 214 bytes the child locks the second, bytes 214 to 427. Its status
  // covers both the open and the lock, because the body's result replaces the open's.
  Holder other(path, FileAccess::ReadWrite, FileShare::DenyNone,
               [](DosFile& f) { return f.LockRange(214, 214); });
  ASSERT_EQ(other.status(), 0);
  DosFile f;
  // A record lock is no sharing mode: the shared table still opens.
  ASSERT_EQ(f.Open(path, FileAccess::ReadWrite, FileShare::DenyNone), 0);
  EXPECT_EQ(f.LockRange(214, 214), kErrAccessDenied);
  EXPECT_EQ(f.LockRange(0, 214), 0);
  EXPECT_EQ(f.UnlockRange(0, 214), 0);
  other.Release();
  EXPECT_EQ(f.LockRange(214, 214), 0);
  EXPECT_EQ(f.UnlockRange(214, 214), 0);
}

TEST_F(FilesTest, UnlockingARecordKeepsTheSharingLock) {
  DosFile f, other;
  ASSERT_EQ(f.Open("C:\\RA\\CONFIG.RA", FileAccess::ReadWrite, FileShare::DenyWrite), 0);
  // The record lies within the range the sharing lock has to protect. Unlocking bytes on the same
  // open file can cut a hole into a lock that covers them, so these first three bytes are the ones
  // to probe.
  ASSERT_EQ(f.LockRange(0, 3), 0);
  ASSERT_EQ(f.UnlockRange(0, 3), 0);
  // Another writer's lock on the record's bytes still meets the deny-write lock.
  const int fd = open(tmp_.File("drive_c/RA/Config.RA").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Zeroed because locks of this kind must have l_pid 0.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 3;
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &fl), -1);
  close(fd);
  EXPECT_EQ(other.Open("C:\\RA\\CONFIG.RA", FileAccess::ReadWrite, FileShare::DenyNone), kErrAccessDenied);
  EXPECT_EQ(other.Open("C:\\RA\\CONFIG.RA", FileAccess::Read, FileShare::DenyWrite), 0);
}

// ---------------------------------------------------------------- records

TEST_F(FilesTest, RecordFilesCountWholeRecordsOnly) {
  tmp_.Write("recs.dat", "AAAABBBBCCCCDD");  // three records and a partial one
  RecordFile r(4);
  ASSERT_EQ(r.Open(tmp_.File("RECS.DAT"), FileAccess::ReadWrite, FileShare::DenyNone), 0);
  std::int64_t count = 0;
  EXPECT_EQ(r.RecordCount(count), 0);
  EXPECT_EQ(count, 3);
  char rec[4];
  std::string seen;
  // Ends after three records, 12 of 14 bytes, although two bytes remain.
  while (!r.AtEnd()) {
    ASSERT_EQ(r.ReadRecord(rec), 0);
    seen.append(rec, 4);
  }
  EXPECT_EQ(seen, "AAAABBBBCCCC");
  EXPECT_EQ(r.RecordPosition(), 3);
  EXPECT_EQ(r.ReadRecord(rec), kErrDiskRead);  // the partial record
  ASSERT_EQ(r.SeekRecord(1), 0);
  ASSERT_EQ(r.WriteRecord("bbbb"), 0);
  EXPECT_EQ(r.RecordPosition(), 2);
  // Record 4 starts at byte 16, past the 14 the file has. The gap of two bytes reads as zeros, so
  // the file ends up 20 bytes long.
  ASSERT_EQ(r.SeekRecord(4), 0);
  ASSERT_EQ(r.WriteRecord("EEEE"), 0);
  EXPECT_EQ(r.Close(), 0);
  EXPECT_EQ(tmp_.Read("recs.dat"), std::string("AAAAbbbbCCCCDD\0\0EEEE", 20));
}

// ---------------------------------------------------------------- text

std::vector<std::string> ReadLines(const std::string& path, int* error = nullptr) {
  TextFile t;
  std::vector<std::string> lines;
  // A marker no case expects, so a failed open is not taken for an empty file.
  if (t.OpenRead(path) != 0) return {"<no open>"};
  std::string line;
  while (t.ReadLine(line, error)) lines.push_back(line);
  (void)t.Close();
  return lines;
}

TEST_F(FilesTest, TextLinesEndInCrLfLfOrCrAndCtrlZEndsTheText) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line end closes a line and opens no further one: "one" and CR LF give one line, two LF give
  // two empty ones. Text after the last line end still counts as a line. Ctrl-Z closes the line it
  // stands in, so y is kept and zzz is not; at the very start it leaves no line.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\r\nb\nc\rd\r\n\r\nlast", {"a", "b", "c", "d", "", "last"}},
      {"one\r\n", {"one"}},
      {"\n\n", {"", ""}},
      {"x\r\ny\x1Azzz\r\n", {"x", "y"}},
      {"\x1A" "hidden", {}},
      {"cr at end\r", {"cr at end"}},
  };
  for (const Case& c : cases) {
    tmp_.Write("t.txt", c.bytes);
    EXPECT_EQ(ReadLines(tmp_.File("t.txt")), c.lines) << c.bytes;
  }
}

TEST_F(FilesTest, TextLinesAreKeptUpToTheLimitAndTheRestIsSkipped) {
  // The CR of a CR LF lands on the last byte of the first read chunk, and one
  // line is far longer than any chunk: it comes back cut to the limit, and
  // the lines after it as they are.
  const std::string first(4095, 'a');
  const std::string longest(100000, 'b');
  const std::string at_limit(TextFile::kLineLimit, 'c');
  tmp_.Write("t.txt", first + "\r\n" + longest + "\r\n" + at_limit + "\n" + at_limit + "d\rend");
  EXPECT_EQ(ReadLines(tmp_.File("t.txt")),
            (std::vector<std::string>{first.substr(0, TextFile::kLineLimit),
                                      longest.substr(0, TextFile::kLineLimit), at_limit, at_limit, "end"}));
}

// A line with no end costs no more memory than a short one: a child reads a
// 64 MiB line of a sparse file and reports its peak resident memory, which
// stays within a few MiB of what it had before.
TEST_F(FilesTest, ALineWithNoEndIsReadWithoutKeepingIt) {
  const std::string path = tmp_.File("endless.txt");
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64l << 20), 0);
    ASSERT_EQ(pwrite(fd, "x\r\nnext\r\n", 9, 64l << 20), 9);
    close(fd);
  }
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    TextFile t;
    std::string line, second;
    const bool ok = t.OpenRead(path) == 0 && t.ReadLine(line) && t.ReadLine(second) && second == "next" &&
                    line.size() == TextFile::kLineLimit;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long grown_kib = ok ? after.ru_maxrss - before.ru_maxrss : -1;
    (void)!write(report[1], &grown_kib, sizeof grown_kib);
    _exit(0);
  }
  close(report[1]);
  long grown_kib = -2;
  ASSERT_EQ(read(report[0], &grown_kib, sizeof grown_kib), static_cast<ssize_t>(sizeof grown_kib));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GE(grown_kib, 0) << "the lines read back wrongly";
  EXPECT_LT(grown_kib, 8 * 1024) << "peak resident memory grew by " << grown_kib << " KiB";
}

TEST_F(FilesTest, TextWritesCrLfAndAppendsAfterEverythingTheFileHolds) {
  TextFile t;
  ASSERT_EQ(t.Create("C:\\RA\\Vorn.Log"), 0);
  EXPECT_EQ(t.WriteLine("first"), 0);
  EXPECT_EQ(t.Write("sec"), 0);
  EXPECT_EQ(t.WriteLine("ond"), 0);
  std::string line;
  int error = 0;
  EXPECT_FALSE(t.ReadLine(line, &error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(t.Close(), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/Vorn.Log"), "first\r\nsecond\r\n");

  // A Ctrl-Z in the file stays, and so does whatever another program wrote
  // after it: the door never removes bytes it did not write.
  tmp_.Write("drive_c/RA/Vorn.Log", "old\r\n\x1A" "another node\r\n");
  ASSERT_EQ(t.OpenAppend("C:\\RA\\VORN.LOG"), 0);
  EXPECT_EQ(t.WriteLine("new"), 0);
  EXPECT_EQ(t.Close(), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/Vorn.Log"), "old\r\n\x1A" "another node\r\nnew\r\n");
  // Appending does not create the file, and after this failure the handle is closed, as the next
  // check shows.
  EXPECT_EQ(t.OpenAppend("C:\\RA\\MISSING.LOG"), kErrFileNotFound);
  EXPECT_EQ(t.Write("x"), kErrFileNotOpen);
}

TEST_F(FilesTest, AppendsFromTwoWritersInterleaveWithoutLoss) {
  tmp_.Write("log.txt", "");
  TextFile a, b;
  ASSERT_EQ(a.OpenAppend(tmp_.File("log.txt")), 0);
  ASSERT_EQ(b.OpenAppend(tmp_.File("log.txt")), 0);
  ASSERT_EQ(a.WriteLine("from a"), 0);
  ASSERT_EQ(a.Close(), 0);
  // b was opened while the file was empty and writes after a has closed. It must go to the end as
  // it is now; at the place where b opened, it would overwrite a's line.
  ASSERT_EQ(b.WriteLine("from b"), 0);
  ASSERT_EQ(b.Close(), 0);
  EXPECT_EQ(tmp_.Read("log.txt"), "from a\r\nfrom b\r\n");
}

TEST_F(FilesTest, AppendLineCreatesAMissingFileAndNeverCutsOne) {
  const std::string log = tmp_.File("drive_c/RA/SHARED.LOG");
  EXPECT_EQ(AppendLine("C:\\RA\\SHARED.LOG", "first"), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/SHARED.LOG"), "first\r\n");
  // Created by another node a moment ago, with a Ctrl-Z near its end.
  tmp_.Write("drive_c/RA/SHARED.LOG", "node 2\r\n\x1A" "node 3\r\n");
  EXPECT_EQ(AppendLine("C:\\RA\\shared.log", "node 1"), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/SHARED.LOG"), "node 2\r\n\x1A" "node 3\r\nnode 1\r\n");
  EXPECT_EQ(AppendLine("C:\\NOWHERE\\SHARED.LOG", "lost"), kErrPathNotFound);
  // A log the sysop keeps elsewhere, through a link at its name, is written
  // there: only the files of the directory every node writes refuse links.
  tmp_.Write("logs/node1.log", "");
  fs::create_symlink(tmp_.File("logs/node1.log"), tmp_.File("drive_c/RA/RA1.LOG"));
  EXPECT_EQ(AppendLine("C:\\RA\\RA1.LOG", "kept elsewhere"), 0);
  EXPECT_EQ(tmp_.Read("logs/node1.log"), "kept elsewhere\r\n");
}

TEST_F(FilesTest, AppendLineOnAFullDiskWritesTheWholeLineOrNothing) {
  // A file size limit stands in for the full disk: a write that crosses it
  // stores only the bytes below it, as a disk that fills up does.
  const std::string before = "> 07-Mar 14:05:09 RA01 earlier\r\n";
  tmp_.Write("drive_c/RA/FULL.LOG", before);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Crossing the size limit sends this signal, which kills the process by default; ignored, the
    // write just fails.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    // Room for ten more bytes, fewer than the line needs, so a first part would fit and has to be
    // taken back. The second line is too long for the room as well.
    lim.rlim_cur = lim.rlim_max = before.size() + 10;
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(100);
    const int torn = AppendLine("C:\\RA\\FULL.LOG", "a line far longer than ten bytes");
    const int none = AppendLine("C:\\RA\\FULL.LOG", "and the next one");
    // 0 only if both failed as disk writes; 100 above tells a limit that could not be set from a
    // wrong result.
    _exit(torn == kErrDiskWrite && none == kErrDiskWrite ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "both appends report the failure";
  EXPECT_EQ(tmp_.Read("drive_c/RA/FULL.LOG"), before) << "no torn line is left";
  // With room again, the next writer's line starts on a line of its own.
  EXPECT_EQ(AppendLine("C:\\RA\\FULL.LOG", "next"), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/FULL.LOG"), before + "next\r\n");
}

TEST_F(FilesTest, APipeOrDirectoryInPlaceOfAFileIsRefusedAtOnce) {
  // A pipe nobody writes to would hold an open for reading (and one for
  // writing that nobody reads) for ever; a device is no file to read.
  ASSERT_EQ(mkfifo(tmp_.File("drive_c/RA/USERON.BBS").c_str(), 0666), 0);
  fs::create_directories(tmp_.File("drive_c/RA/MODEM.RA"));
  // The pipe is refused without being opened: an open would release a
  // writer waiting on it. The kernel reports every open of it here.
  const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(inotify_add_watch(opens, tmp_.File("drive_c/RA/USERON.BBS").c_str(), IN_OPEN), 0);
  struct Case {
    const char* path;
    FileAccess access;
    FileShare share;
  };
  const Case cases[] = {
      {"C:\\RA\\USERON.BBS", FileAccess::Read, FileShare::DenyNone},
      {"C:\\RA\\USERON.BBS", FileAccess::ReadWrite, FileShare::DenyNone},
      {"C:\\RA\\USERON.BBS", FileAccess::Write, FileShare::Compat},
      {"C:\\RA\\USERON.BBS", FileAccess::Read, FileShare::DenyWrite},
      {"C:\\RA\\MODEM.RA", FileAccess::Read, FileShare::DenyWrite},
      {"/dev/zero", FileAccess::Read, FileShare::DenyNone},
      {"/dev/null", FileAccess::ReadWrite, FileShare::Compat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosFile f;
    EXPECT_EQ(f.Open(c.path, c.access, c.share), kErrAccessDenied);
    EXPECT_FALSE(f.IsOpen());
  }
  TextFile t;
  EXPECT_EQ(t.OpenRead("C:\\RA\\USERON.BBS"), kErrAccessDenied);
  EXPECT_EQ(t.OpenAppend("C:\\RA\\USERON.BBS"), kErrAccessDenied);
  EXPECT_EQ(t.Create("C:\\RA\\USERON.BBS"), kErrAccessDenied);
  EXPECT_EQ(AppendLine("C:\\RA\\USERON.BBS", "x"), kErrAccessDenied);
  char event[sizeof(inotify_event) + 256];
  // The descriptor does not block: with no event queued the read gives -1 and EAGAIN, while an
  // open of the pipe would have left an event to read.
  EXPECT_LT(read(opens, event, sizeof event), 0) << "the pipe was opened";
  EXPECT_EQ(errno, EAGAIN);
  close(opens);
  // A device opened only to be written to is let through: a log on /dev/null.
  EXPECT_EQ(AppendLine("/dev/null", "gone"), 0);
  // Write access alone lets the device through; the table above has it refused for ReadWrite.
  DosFile sink;
  EXPECT_EQ(sink.Open("/dev/null", FileAccess::Write, FileShare::DenyNone), 0);
}

// ---------------------------------------------------------------- the directory every node writes

// A link as the file's own name is refused where the open asks for it (a
// file in the directory every node writes); a linked directory on the way
// is the sysop's and is followed either way, and so is a link elsewhere.
TEST_F(FilesTest, ALinkAsTheFilesOwnNameIsRefusedWhereAsked) {
  tmp_.Write("private.txt", "secret");
  tmp_.Write("elsewhere/NODE3.RA", "through a linked directory");
  tmp_.Write("drive_c/RA/SEMA/NODE2.RA", "a message");
  fs::create_symlink(tmp_.File("private.txt"), tmp_.File("drive_c/RA/SEMA/NODE1.RA"));
  fs::create_symlink(tmp_.File("elsewhere"), tmp_.File("drive_c/RA/LINKED"));
  struct Case {
    const char* path;
    LastLink last_link;
    int expected;
    const char* text;  // what it reads, when it opens
  };
  const Case cases[] = {
      {"C:\\RA\\SEMA\\NODE1.RA", LastLink::kRefuse, kErrAccessDenied, ""},
      {"c:\\ra\\sema\\node1.ra", LastLink::kRefuse, kErrAccessDenied, ""},
      {"C:\\RA\\SEMA\\NODE1.RA", LastLink::kFollow, 0, "secret"},
      {"C:\\RA\\SEMA\\NODE2.RA", LastLink::kRefuse, 0, "a message"},
      {"C:\\RA\\LINKED\\NODE3.RA", LastLink::kRefuse, 0, "through a linked directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TextFile t;
    EXPECT_EQ(t.OpenRead(c.path, c.last_link), c.expected);
    std::string line;
    if (c.expected == 0) {
      EXPECT_TRUE(t.ReadLine(line));
      EXPECT_EQ(line, c.text);
      EXPECT_EQ(t.Close(), 0);
    } else {
      EXPECT_FALSE(t.IsOpen());
      EXPECT_NE(t.file().OpenFailure().find("symbolic link"), std::string::npos) << t.file().OpenFailure();
    }
  }
}

// Why an open failed, in words: the system's reason, another program's
// sharing mode, an entry that is no file.
TEST_F(FilesTest, AFailedOpenSaysWhy) {
  ASSERT_EQ(mkfifo(tmp_.File("drive_c/RA/PIPE").c_str(), 0666), 0);
  DosFile holder;
  ASSERT_EQ(holder.Open("C:\\RA\\CONFIG.RA", FileAccess::ReadWrite, FileShare::DenyAll), 0);
  struct Case {
    const char* path;
    int expected;
    std::string why;
  };
  const Case cases[] = {
      {"C:\\RA\\MISSING.RA", kErrFileNotFound, std::strerror(ENOENT)},
      {"C:\\NODIR\\MISSING.RA", kErrPathNotFound, std::strerror(ENOENT)},
      {"C:\\RA\\CONFIG.RA", kErrAccessDenied, "another program has it open"},
      {"C:\\RA\\PIPE", kErrAccessDenied, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosFile f;
    EXPECT_EQ(f.Open(c.path, FileAccess::Read, FileShare::DenyWrite), c.expected);
    EXPECT_NE(f.OpenFailure().find(c.why), std::string::npos) << f.OpenFailure();
  }
  EXPECT_EQ(holder.OpenFailure(), "");
}

// The activity file goes in whole under its name: whatever was there (an
// older file under another letter case, a link another node planted) is
// replaced, never written through; no piece of it is left beside it.
TEST_F(FilesTest, ReplaceFilePutsTheFileInPlaceWithoutWritingThroughTheName) {
  tmp_.Write("outside.txt", "3400 bytes of someone's file");
  tmp_.Write("drive_c/RA/SEMA/USERDOES.2", "old text\r\n");
  fs::create_symlink(tmp_.File("outside.txt"), tmp_.File("drive_c/RA/SEMA/UserDoes.1"));
  struct Case {
    const char* path;
    const char* entry;  // the name on disk afterwards
  };
  const Case cases[] = {
      {"C:\\RA\\SEMA\\UserDoes.1", "drive_c/RA/SEMA/UserDoes.1"},   // a planted link
      {"C:\\RA\\SEMA\\UserDoes.2", "drive_c/RA/SEMA/USERDOES.2"},   // an older file, upper case
      {"C:\\RA\\SEMA\\UserDoes.3", "drive_c/RA/SEMA/UserDoes.3"},   // a new one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(ReplaceFile(c.path, "Using a door\r\n"), 0);
    const std::string entry = tmp_.File(c.entry);
    EXPECT_FALSE(fs::is_symlink(entry));
    EXPECT_EQ(tmp_.Read(c.entry), "Using a door\r\n");
    struct stat st;
    ASSERT_EQ(lstat(entry.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  }
  EXPECT_EQ(tmp_.Read("outside.txt"), "3400 bytes of someone's file");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp_.File("drive_c/RA/SEMA"))) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"USERDOES.2", "UserDoes.1", "UserDoes.3"}));
  EXPECT_EQ(ReplaceFile("C:\\NODIR\\UserDoes.1", "x"), kErrPathNotFound);
}

// What the door removes is its own: the regular file at the name, and where
// it says which one, only that file. Anything else is left, with answer 0.
TEST_F(FilesTest, RemoveOwnFileRemovesOnlyTheFileMeant) {
  tmp_.Write("outside.txt", "someone's file");
  const std::string dir = tmp_.File("drive_c/RA/SEMA");
  fs::create_directories(dir + "/NODE4.RA");
  fs::create_symlink(tmp_.File("outside.txt"), dir + "/NODE1.RA");
  tmp_.Write("drive_c/RA/SEMA/NODE2.RA", "shown");
  DosFile shown;
  ASSERT_EQ(shown.Open("C:\\RA\\SEMA\\NODE2.RA", FileAccess::Read, FileShare::Compat), 0);
  const FileIdentity id = shown.Identity();
  (void)shown.Close();
  // Another node puts a new file at the name meanwhile.
  fs::rename(dir + "/NODE2.RA", dir + "/NODE2.OLD");
  tmp_.Write("drive_c/RA/SEMA/NODE2.RA", "new messages");
  tmp_.Write("drive_c/RA/SEMA/NODE3.RA", "ours");

  EXPECT_EQ(RemoveOwnFile("C:\\RA\\SEMA\\NODE1.RA"), 0);
  EXPECT_TRUE(fs::is_symlink(dir + "/NODE1.RA"));
  EXPECT_EQ(tmp_.Read("outside.txt"), "someone's file");
  EXPECT_EQ(RemoveOwnFile("C:\\RA\\SEMA\\NODE2.RA", &id), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/SEMA/NODE2.RA"), "new messages");
  EXPECT_EQ(RemoveOwnFile("C:\\RA\\SEMA\\NODE4.RA"), 0);
  EXPECT_TRUE(fs::is_directory(dir + "/NODE4.RA"));
  EXPECT_EQ(RemoveOwnFile("C:\\RA\\SEMA\\NODE5.RA"), 0);
  EXPECT_EQ(RemoveOwnFile("C:\\RA\\SEMA\\node3.ra"), 0);
  EXPECT_FALSE(fs::exists(dir + "/NODE3.RA"));

  // Set aside under another name: only the file meant.
  DosFile again;
  ASSERT_EQ(again.Open("C:\\RA\\SEMA\\NODE2.RA", FileAccess::Read, FileShare::Compat), 0);
  const FileIdentity now = again.Identity();
  (void)again.Close();
  EXPECT_EQ(SetFileAside("C:\\RA\\SEMA\\NODE2.RA", "NODE2.BAD", id), kErrAccessDenied);
  EXPECT_TRUE(fs::exists(dir + "/NODE2.RA"));
  EXPECT_EQ(SetFileAside("C:\\RA\\SEMA\\NODE2.RA", "NODE2.BAD", now), 0);
  EXPECT_EQ(tmp_.Read("drive_c/RA/SEMA/NODE2.BAD"), "new messages");
  EXPECT_FALSE(fs::exists(dir + "/NODE2.RA"));
}

// A program that only looks takes no sharing lock, so a door writing the
// file meanwhile is never refused because of it.
TEST_F(FilesTest, WithoutSharingLocksALookNeverRefusesAWriter) {
  SetSharingLocks(false);
  DosFile look;
  const int looked = look.Open("C:\\RA\\CONFIG.RA", FileAccess::Read, FileShare::DenyWrite);
  SetSharingLocks(true);
  ASSERT_EQ(looked, 0);
  DosFile writer;
  EXPECT_EQ(writer.Open("C:\\RA\\CONFIG.RA", FileAccess::ReadWrite, FileShare::DenyAll), 0);
  // And with the locks, as ever, the same look refuses him.
  (void)writer.Close();
  (void)look.Close();
  ASSERT_EQ(look.Open("C:\\RA\\CONFIG.RA", FileAccess::Read, FileShare::DenyWrite), 0);
  EXPECT_EQ(writer.Open("C:\\RA\\CONFIG.RA", FileAccess::ReadWrite, FileShare::DenyAll), kErrAccessDenied);
}

TEST_F(FilesTest, APathIsLookedAtWithoutBeingOpened) {
  ASSERT_EQ(mkfifo(tmp_.File("drive_c/RA/PIPE").c_str(), 0666), 0);
  struct Case {
    std::string path;
    EntryKind kind;
    bool terminal;
  };
  // A missing last part is told from a missing directory, and the pipe is reported without waiting
  // for a partner.
  const Case cases[] = {
      {"C:\\ra\\config.ra", EntryKind::kRegular, false},
      {"C:\\RA\\LANG", EntryKind::kDirectory, false},
      {"C:\\RA\\pipe", EntryKind::kPipe, false},
      {"/dev/null", EntryKind::kDevice, false},
      {"C:\\RA\\NONE.RA", EntryKind::kMissing, false},
      {"C:\\NONE\\CONFIG.RA", EntryKind::kNoDirectory, false},
      {"", EntryKind::kMissing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathEntry e = LookAtPath(c.path);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.terminal, c.terminal);
  }
  const PathEntry config = LookAtPath("c:\\RA\\CONFIG.RA");
  // The native path carries the spelling on disk, not the one asked for; the size is that of
  // "config".
  EXPECT_EQ(config.native, c_ + "/RA/Config.RA");
  EXPECT_EQ(config.size, 6);
  EXPECT_TRUE(MayWrite(config.native));
  // A pipe counts for FileExists but not for IsRegularFile; a directory does not count for
  // FileExists.
  EXPECT_TRUE(FileExists("C:\\RA\\PIPE"));
  EXPECT_FALSE(IsRegularFile("C:\\RA\\PIPE"));
  EXPECT_FALSE(FileExists("C:\\RA\\LANG"));
}

TEST_F(FilesTest, TextAtEnd) {
  tmp_.Write("t.txt", "a\r\n\x1A");
  TextFile t;
  ASSERT_EQ(t.OpenRead(tmp_.File("t.txt")), 0);
  EXPECT_FALSE(t.AtEnd());
  std::string line;
  EXPECT_TRUE(t.ReadLine(line));
  // The Ctrl-Z byte is still there, but the text ends in front of it.
  EXPECT_TRUE(t.AtEnd());
  EXPECT_FALSE(t.ReadLine(line));
}

// ---------------------------------------------------------------- directories

TEST_F(FilesTest, DirectoryEntriesAndFiles) {
  EXPECT_TRUE(DirectoryHasEntry("C:\\RA\\", "CONFIG.RA"));
  EXPECT_TRUE(DirectoryHasEntry("c:\\ra", "Lang"));  // a directory counts
  EXPECT_FALSE(DirectoryHasEntry("C:\\RA", "CONFIG.R"));
  EXPECT_FALSE(DirectoryHasEntry("C:\\NOPE", "CONFIG.RA"));
  fs::current_path(tmp_.File("drive_c/RA"));
  EXPECT_TRUE(DirectoryHasEntry("", "config.ra"));

  EXPECT_TRUE(FileExists("C:\\RA\\CONFIG.RA"));
  EXPECT_FALSE(FileExists("C:\\RA\\LANG"));
  EXPECT_FALSE(FileExists("C:\\RA\\NONE"));
  EXPECT_FALSE(FileExists("C:\\NODIR\\NONE"));

  EXPECT_EQ(DeleteFile("C:\\RA\\NONE"), kErrFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\NODIR\\NONE"), kErrPathNotFound);
  EXPECT_EQ(DeleteFile("C:\\RA\\LANG"), kErrAccessDenied);
  EXPECT_EQ(DeleteFile("c:\\ra\\config.ra"), 0);
  EXPECT_FALSE(fs::exists(tmp_.File("drive_c/RA/Config.RA")));
}

TEST_F(FilesTest, CurrentDirectoryChanges) {
  EXPECT_EQ(ChangeDirectory("D:\\DOORS"), 0);
  EXPECT_EQ(CurrentDirectory(), tmp_.File("drive_d/Doors"));
  EXPECT_EQ(ChangeDirectory(".."), 0);
  EXPECT_EQ(CurrentDirectory(), d_);
  EXPECT_EQ(ChangeDirectory(tmp_.File("DRIVE_C/ra")), 0);
  EXPECT_EQ(CurrentDirectory(), tmp_.File("drive_c/RA"));
  EXPECT_EQ(ChangeDirectory("D:\\NOPE"), kErrPathNotFound);
  EXPECT_EQ(ChangeDirectory("C:\\RA\\CONFIG.RA"), kErrPathNotFound);
  // Two failed changes, to a missing place and to a file, left the directory as it was.
  EXPECT_EQ(CurrentDirectory(), tmp_.File("drive_c/RA"));
  EXPECT_EQ(ChangeDirectory("/"), 0);
  EXPECT_EQ(CurrentDirectory(), "/");
}

TEST(ProgramPathTest, IsThisProgram) {
  const std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  // Ties the test to its program's file name; renaming the test program breaks it.
  EXPECT_EQ(fs::path(path).filename(), "test_platform");
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

TEST(DosErrorTest, FromErrno) {
  EXPECT_EQ(DosErrorFromErrno(ENOENT), kErrFileNotFound);
  // ENOENT alone cannot tell a missing file from a missing directory, so the second argument picks
  // the number.
  EXPECT_EQ(DosErrorFromErrno(ENOENT, true), kErrPathNotFound);
  EXPECT_EQ(DosErrorFromErrno(ENOTDIR), kErrPathNotFound);
  EXPECT_EQ(DosErrorFromErrno(EMFILE), kErrTooManyFiles);
  EXPECT_EQ(DosErrorFromErrno(EACCES), kErrAccessDenied);
  EXPECT_EQ(DosErrorFromErrno(EISDIR), kErrAccessDenied);
  EXPECT_EQ(DosErrorFromErrno(ENOSPC), kErrDiskWrite);
}

// A path taken down for a signal handler resolves there as ResolvePath
// resolves it.
TEST_F(FilesTest, AHandlerPathResolvesAsResolvePathDoes) {
  fs::current_path(tmp_.File("drive_c/RA"));
  const std::vector<std::string> paths = {
      "C:\\RA\\CONFIG.RA", "c:/ra/config.ra", "C:\\RA/LANG\\english.ral", "\\RA\\Config.RA",
      "D:\\Twin\\dAtA.BbS", "D:\\Upper\\Data.Bbs", "D:\\UPPER\\data.BBS", "D:\\LOWER\\NODE.CFG",
      "C:\\RA\\New File.TXT", "C:\\ra\\LANG\\New.TXT", "C:\\RA\\NOPE\\..\\CONFIG.RA",
      "C:\\RA\\.\\lang\\..\\CONFIG.RA", "C:\\..\\..\\RA\\CONFIG.RA", "C:\\RA\\",
      "C:\\NOPE\\CONFIG.RA", "C:\\RA\\Config.RA\\X", "LANG\\English.ral", "..\\ra\\config.ra",
      "C:lang\\english.ral", "D:doors\\door.exe", tmp_.File("DRIVE_C/ra/Lang/ENGLISH.ral"),
      tmp_.File("missing/x"), "/", "C:\\"};
  for (const std::string& path : paths) {
    int error = -1;
    const std::string expected = ResolvePath(path, &error);
    HandlerPath taken;
    ASSERT_TRUE(TakeHandlerPath(path, taken)) << path;
    char native[kNativePathMax];
    EXPECT_EQ(ResolveInHandler(taken, native), error == 0) << path;
    EXPECT_EQ(std::string(native), expected) << path;
  }
}

TEST_F(FilesTest, AHandlerPathIsLookedUpWhenItIsUsed) {
  HandlerPath log;
  ASSERT_TRUE(TakeHandlerPath("C:\\RA\\SYSTEM.LOG", log));
  char native[kNativePathMax];
  ASSERT_TRUE(ResolveInHandler(log, native));
  EXPECT_EQ(std::string(native), tmp_.File("drive_c/RA/SYSTEM.LOG")) << "a missing name as written";
  tmp_.Write("drive_c/RA/System.Log", "");  // made meanwhile, in a case of its own
  ASSERT_TRUE(ResolveInHandler(log, native));
  EXPECT_EQ(std::string(native), tmp_.File("drive_c/RA/System.Log"));
  // Nothing to take: no path, or one longer than the system takes.
  HandlerPath none;
  EXPECT_FALSE(TakeHandlerPath("", none));
  EXPECT_FALSE(TakeHandlerPath("/" + std::string(kNativePathMax, 'x'), none));
  EXPECT_FALSE(ResolveInHandler(none, native));
  EXPECT_STREQ(native, "");
}

// The writes a fault ending makes in its signal handler: whole, at the right
// place, never cutting a file, never waiting on a pipe.
TEST(InHandlerFiles, AppendOverwriteAndRemove) {
  test::TempDir tmp;
  const std::string log = tmp.File("RA.LOG");
  EXPECT_TRUE(AppendInHandler(log.c_str(), "one\r\n", 5));
  EXPECT_TRUE(AppendInHandler(log.c_str(), "two\r\n", 5));
  EXPECT_EQ(tmp.Read("RA.LOG"), "one\r\ntwo\r\n");
  EXPECT_TRUE(AppendInHandler("/dev/null", "x", 1)) << "a log kept on a device is written";

  tmp.Write("EXITINFO.BBS", "0123456789");
  const std::string record = tmp.File("EXITINFO.BBS");
  const FileIdentity any;  // not taken: any regular file at the name
  EXPECT_TRUE(OverwriteInHandler(record.c_str(), "abcd", 4, any));
  EXPECT_EQ(tmp.Read("EXITINFO.BBS"), "abcd456789") << "the file is never cut";
  EXPECT_FALSE(OverwriteInHandler(tmp.File("missing").c_str(), "abcd", 4, any));
  EXPECT_FALSE(fs::exists(tmp.File("missing"))) << "only an existing record is written";
  EXPECT_FALSE(OverwriteInHandler("/dev/null", "abcd", 4, any)) << "a record is a regular file";

  // Only into the file the record was read from: another file put at the
  // name (here a link to a file outside) is left as it is.
  DosFile read;
  ASSERT_EQ(read.Open(record, FileAccess::Read, FileShare::Compat), 0);
  const FileIdentity read_from = read.Identity();
  ASSERT_TRUE(read_from.valid);
  (void)read.Close();
  EXPECT_TRUE(OverwriteInHandler(record.c_str(), "ABCD", 4, read_from));
  tmp.Write("outside", "outside!!!");
  fs::remove(record);
  fs::create_symlink(tmp.File("outside"), record);
  EXPECT_FALSE(OverwriteInHandler(record.c_str(), "wxyz", 4, read_from));
  EXPECT_EQ(tmp.Read("outside"), "outside!!!");

  // A pipe in place of either: refused at once, nothing written to it.
  const std::string fifo = tmp.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(AppendInHandler(fifo.c_str(), "x", 1));
  EXPECT_FALSE(OverwriteInHandler(fifo.c_str(), "x", 1, any));

  EXPECT_FALSE(AppendInHandler("", "x", 1)) << "an empty path names nothing";
  // A link at the name is not removed (nor what it points to); a regular
  // file is.
  RemoveInHandler(record.c_str());
  EXPECT_TRUE(fs::is_symlink(record));
  EXPECT_TRUE(fs::exists(tmp.File("outside")));
  fs::remove(record);
  tmp.Write("EXITINFO.BBS", "x");
  RemoveInHandler(record.c_str());
  EXPECT_FALSE(fs::exists(record));
  RemoveInHandler("");  // nothing to remove, nothing happens
}

}  // namespace
}  // namespace vorn
