#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "util/control_bytes.h"

namespace vorn {
namespace {

// Turbo Pascal's numbers for a text file used in the wrong direction.
constexpr int kErrNotOpenForInput = 104;
constexpr int kErrNotOpenForOutput = 105;

constexpr std::size_t kTextChunk = 4096;

// Why an open was refused when no system call failed (DosFile's
// open_failure_ holds an errno otherwise).
constexpr int kRefusedBySharing = -1;  // another program's sharing mode
constexpr int kRefusedNotAFile = -2;   // a pipe, socket, device or directory
constexpr int kRefusedLink = -3;       // a link as the file's own name, not followed here

bool g_sharing_locks = true;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Letter case is folded for ASCII letters only: names on disk are whatever
// bytes the file system holds, and only A-Z/a-z mean the same in all of them.
bool SameIgnoringCase(const char* a, std::size_t n, const char* b) {
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] == '\0' || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return b[n] == '\0';
}

using Components = std::vector<std::string>;

Components Split(const std::string& text, std::size_t from = 0) {
  Components out;
  out.reserve(static_cast<std::size_t>(std::count_if(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                                                     text.end(), IsSeparator)) + 1);
  std::size_t i = from;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    if (i > start) out.emplace_back(text, start, i - start);
  }
  return out;
}

std::string JoinNative(const Components& parts, std::size_t from = 0) {
  if (parts.size() <= from) return "/";
  std::size_t size = 0;
  for (std::size_t i = from; i < parts.size(); ++i) size += 1 + parts[i].size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = from; i < parts.size(); ++i) {
    out += '/';
    out += parts[i];
  }
  return out;
}

// "." and ".." folded onto `base`; ".." never climbs below `floor` parts.
void Fold(Components& base, std::size_t floor, const Components& parts) {
  for (const std::string& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (base.size() > floor) base.pop_back();
      continue;
    }
    base.push_back(p);
  }
}

Components CurrentComponents() { return Split(CurrentDirectory()); }

// The native directory drive `letter` maps to, folded, as components.
Components DriveRoot(char letter) {
  const std::string var = std::string("VORN_DRIVE_") + letter;
  const char* value = std::getenv(var.c_str());
  std::string root = (value && *value) ? value : "/";
  Components out;
  if (root[0] != '/') out = CurrentComponents();
  Fold(out, 0, Split(root));
  return out;
}

bool StartsWith(const Components& whole, const Components& prefix) {
  if (prefix.size() > whole.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (whole[i] != prefix[i]) return false;
  }
  return true;
}

// Where a path starts and what it walks from there.
struct ParsedPath {
  Components base;         // native components the walk starts from
  std::size_t floor = 0;   // ".." stops here (a drive's root)
  Components parts;        // components to walk, "." and ".." included
  char drive = 0;          // the drive of a DOS path, 0 for native and relative
  bool trailing_separator = false;
};

bool Parse(const std::string& path, ParsedPath& p) {
  // A name with a NUL in it would be cut short by the system call and open
  // something else than was asked for.
  if (path.find('\0') != std::string::npos) return false;
  p = ParsedPath{};
  p.trailing_separator = !path.empty() && IsSeparator(path.back());
  if (!path.empty() && path[0] == '/') {
    p.parts = Split(path);
    return true;
  }
  const bool has_drive = path.size() >= 2 && path[1] == ':' &&
                         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (has_drive || (!path.empty() && path[0] == '\\')) {
    p.drive = has_drive ? static_cast<char>(path[0] & ~0x20) : 'C';
    const Components root = DriveRoot(p.drive);
    const std::size_t rest = has_drive ? 2 : 0;
    p.base = root;
    p.floor = root.size();
    if (rest == path.size() || !IsSeparator(path[rest])) {
      // "D:NAME": relative to the drive's current directory, which is the
      // process's current directory when that lies on the drive, else its root.
      Components cwd = CurrentComponents();
      if (StartsWith(cwd, root)) p.base = cwd;
    }
    p.parts = Split(path, rest);
    return true;
  }
  p.base = CurrentComponents();
  p.parts = Split(path);
  return true;
}

enum class Match { Found, Missing, PathMissing };

// A native path built in place, in storage its user gives, so that a signal
// handler can walk paths too: "/a/b", the root as the empty text.
class NativePath {
 public:
  NativePath(char* storage, std::size_t capacity) : text_(storage), capacity_(capacity) { text_[0] = '\0'; }
  const char* c_str() const { return size_ == 0 ? "/" : text_; }
  char* data() { return text_; }
  std::size_t size() const { return size_; }
  // False when the text does not fit.
  bool Assign(const char* text, std::size_t n) {
    if (n >= capacity_) return false;
    std::memcpy(text_, text, n);
    Cut(n);
    return true;
  }
  // Appends "/" and the name; false when the path would not fit.
  bool Push(const char* name, std::size_t n) {
    if (size_ + 1 + n >= capacity_) return false;
    text_[size_] = '/';
    std::memcpy(text_ + size_ + 1, name, n);
    Cut(size_ + 1 + n);
    return true;
  }
  void Cut(std::size_t size) {
    size_ = size;
    text_[size_] = '\0';
  }
  // The size of the path without its last name.
  std::size_t ParentSize() const {
    std::size_t i = size_;
    while (i > 0 && text_[i - 1] != '/') --i;
    return i > 0 ? i - 1 : 0;
  }

 private:
  char* text_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// Reads the native directory `dir` for the entry that equals the name
// without regard to case. Of several such entries the one first in byte
// order is taken, so the choice never depends on the order the directory
// happens to list them in. 1 when one is there (in `found`), 0 when none is,
// -1 when the directory cannot be read (errno says why). System calls only.
int FindInDirectory(const char* dir, const char* name, std::size_t n, char (&found)[NAME_MAX + 1]) {
  const int fd = open(dir, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  alignas(struct dirent64) char entries[4096];
  bool any = false;
  // A failed read ends the list, as the end of the directory does.
  for (ssize_t got; (got = getdents64(fd, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(entries + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (!SameIgnoringCase(name, n, e->d_name)) continue;
      if (!any || std::strcmp(found, e->d_name) > 0) std::memcpy(found, e->d_name, n + 1);
      any = true;
    }
  }
  close(fd);
  return any ? 1 : 0;
}

// Looks at the last name of `path` (which follows its first `dir` bytes) in
// upper and in lower case, where they differ from the name as written; true
// (the spelling left in `path`, the look in `st`) when one of them is there,
// else the name is as written again.
bool FindUsualSpelling(NativePath& path, std::size_t dir, struct stat& st) {
  char* name = path.data() + dir + 1;
  const std::size_t n = path.size() - dir - 1;
  if (n > NAME_MAX) return false;  // no entry has so long a name
  char written[NAME_MAX + 1];
  std::memcpy(written, name, n);
  for (const bool upper : {true, false}) {
    bool differs = false;
    for (std::size_t i = 0; i < n; ++i) {
      name[i] = upper ? AsciiUpper(written[i]) : AsciiLower(written[i]);
      differs = differs || name[i] != written[i];
    }
    if (differs && lstat(path.c_str(), &st) == 0) return true;
  }
  std::memcpy(name, written, n);
  return false;
}

// What a resolution already knows is not in a directory: nothing, the name
// as written, or the name in all three spellings FindUsualSpelling and the
// look as written try.
enum class KnownAbsent { kNothing, kAsWritten, kUsualSpellings };

// Finds the name in the native directory `path` holds and appends it: the
// exact name when it exists, else the name in upper case (as the host writes
// its own files), else in lower case (as Linux directories are named; the
// host upper-cases some native paths), else the entry that equals it without
// regard to case, the first in byte order of several; a missing name is
// appended as written.
// The upper-case name is the first in byte order of all; the lower-case one
// is taken before a mixed-case twin of it, which only a directory holding
// both could tell.
// `absent`: what is known not to be there. `st` gets what a look at the
// entry found, or st_mode 0 when it was found by its name in the directory
// only.
Match MatchComponent(NativePath& path, const char* name, std::size_t n, struct stat& st,
                     KnownAbsent absent = KnownAbsent::kNothing) {
  const std::size_t dir = path.size();
  st.st_mode = 0;
  if (!path.Push(name, n)) return Match::PathMissing;  // longer than any path the system takes
  if (absent == KnownAbsent::kNothing) {
    if (lstat(path.c_str(), &st) == 0) return Match::Found;
    if (errno == ENOTDIR) return Match::PathMissing;
    if (errno != ENOENT) return Match::Found;  // the open itself reports why
  }
  // The two usual spellings are looked at before the directory is read.
  if (absent != KnownAbsent::kUsualSpellings && FindUsualSpelling(path, dir, st)) return Match::Found;
  st.st_mode = 0;
  path.Cut(dir);
  char found[NAME_MAX + 1];
  const int in_dir = FindInDirectory(path.c_str(), name, n, found);
  const int why = errno;
  (void)path.Push(in_dir > 0 ? found : name, n);
  if (in_dir < 0) return (why == ENOENT || why == ENOTDIR) ? Match::PathMissing : Match::Missing;
  return in_dir > 0 ? Match::Found : Match::Missing;
}

// The names of a walk, one after the other.
struct Names {
  const char* at;
  const char* end;
  bool Next(const char*& name, std::size_t& n) {
    if (at >= end) return false;
    const auto* slash = static_cast<const char*>(std::memchr(at, '/', static_cast<std::size_t>(end - at)));
    name = at;
    n = static_cast<std::size_t>((slash != nullptr ? slash : end) - at);
    at = slash != nullptr ? slash + 1 : end;
    return true;
  }
};

bool IsDot(const char* name, std::size_t n) { return n == 1 && name[0] == '.'; }
bool IsDotDot(const char* name, std::size_t n) { return n == 2 && name[0] == '.' && name[1] == '.'; }

// Resolves a path laid out as WalkOf lays it out (`text`, `size` bytes of
// it, its start directory the first `base` of them, ".." stopping at the
// first `floor`) into `out`; `scratch` holds as many bytes as `out`. 0, or
// the DOS error. System calls only, nothing allocated.
int Walk(const char* text, std::size_t size, std::size_t base, std::size_t floor, NativePath& out,
         NativePath& scratch, struct stat& seen) {
  seen.st_mode = 0;
  if (!out.Assign(text, base)) return kErrPathNotFound;
  const Names names{text + base, text + size};
  std::size_t n = 0;
  bool plain = true;
  const char* name = nullptr;
  std::size_t len = 0;
  for (Names all = names; all.Next(name, len); ++n) plain = plain && !IsDot(name, len) && !IsDotDot(name, len);
  // Most paths name entries that exist as written: the deepest directory of
  // the path that does is where matching starts, so that one look answers
  // for a path that is all there and the directories above a missing name
  // are not looked at again. "." and ".." are walked as they come, so that a
  // missing directory before a ".." is still a missing path.
  std::size_t start = 0;
  bool start_absent = false;  // the name at `start` is not there as written
  bool usual_absent = false;  // nor is the last one in upper or lower case, in its directory as written
  if (plain && n > 0) {
    NativePath& whole = scratch;
    if (!whole.Assign(text, base)) return kErrPathNotFound;
    for (Names all = names; all.Next(name, len);) {
      if (!whole.Push(name, len)) return kErrPathNotFound;
    }
    struct stat st;
    for (start = n; start > 0; --start) {
      if (lstat(whole.c_str(), &st) == 0) {
        if (start == n) seen = st;
        break;
      }
      start_absent = errno == ENOENT;
      // Most often only the case of the last name differs (the host writes
      // its own names in upper case): its usual spellings in the directory
      // as written are looked at before any directory above it.
      if (start == n && start_absent) {
        if (FindUsualSpelling(whole, whole.ParentSize(), st)) {
          seen = st;
          return out.Assign(whole.data(), whole.size()) ? 0 : kErrPathNotFound;
        }
        usual_absent = true;
      }
      whole.Cut(whole.ParentSize());
    }
    if (!out.Assign(whole.data(), whole.size())) return kErrPathNotFound;
  }
  std::size_t i = 0;
  for (Names rest = names; rest.Next(name, len); ++i) {
    if (i < start || IsDot(name, len)) continue;
    if (IsDotDot(name, len)) {
      if (out.size() > floor) out.Cut(out.ParentSize());
      continue;
    }
    struct stat st;
    const bool last = i + 1 == n;
    // The usual spellings were looked at in the directory as written, which
    // is the one reached here only when the walk starts at the last name.
    const KnownAbsent absent = i != start || !start_absent ? KnownAbsent::kNothing
                               : last && usual_absent      ? KnownAbsent::kUsualSpellings
                                                           : KnownAbsent::kAsWritten;
    const Match m = MatchComponent(out, name, len, st, absent);
    if (last && m == Match::Found) seen = st;
    if (m == Match::PathMissing || (m == Match::Missing && !last)) return kErrPathNotFound;
  }
  return 0;
}

bool ReadOnly(FileAccess a) { return a == FileAccess::Read; }


int LockTypeOf(int whole_lock) {
  return whole_lock == 2 ? F_WRLCK : whole_lock == 1 ? F_RDLCK : F_UNLCK;
}

// Sets an open-file-description lock without waiting: 0, or 5 when another
// open file holds a conflicting lock. A file system that keeps no locks
// behaves as DOS without SHARE: the open goes ahead.
int SetLock(int fd, int type, std::int64_t start, std::int64_t length) {
  struct flock fl {};
  fl.l_type = static_cast<short>(type);
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return kErrAccessDenied;
    if (errno == EBADF) return kErrAccessDenied;
    return 0;
  }
}

// True when another open of the file keeps a sharing mode that refuses this
// access: a whole-file lock, which only sharing modes take (record locks
// always have a length), that conflicts with reading or with writing.
bool OthersRefuse(int fd, bool writing) {
  struct flock fl {};
  fl.l_type = writing ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK && fl.l_len == 0;
}

// Only a regular file holds what a DOS file holds. A pipe or a socket in
// the place of a host file would hold the door on opening or reading it for
// as long as whoever holds its other end likes, and a device read as a file
// never ends: such an entry is refused as a file that cannot be opened. A
// device opened only to be written to (a log kept on /dev/null) is let
// through.
bool Openable(const struct stat& st, FileAccess access, FileCreation creation) {
  if (S_ISREG(st.st_mode)) return true;
  return S_ISCHR(st.st_mode) && (access == FileAccess::Write || creation != FileCreation::kNone);
}

// Opens `native` with the access and takes the sharing lock; with `append`,
// every write goes to the file's end. `whole_lock` receives the lock held (0
// none, 1 shared, 2 exclusive), `identity` the file's; `failure` why a
// refused open was refused. `seen`: what the path's resolution found at
// `native`, when it looked at the entry itself (st_mode 0 when it did not).
int OpenShared(const std::string& native, const struct stat& seen, FileAccess access,
               FileShare share, FileCreation creation, bool append, LastLink last_link,
               int& fd_out, int& whole_lock, FileIdentity& identity, int& failure) {
  const bool create = creation != FileCreation::kNone;
  // Deny write is a shared lock; deny all, and deny read (which two kinds of
  // lock cannot express any closer), an exclusive one. Deny none and
  // compatibility hold none, so that records of a shared table can be locked.
  whole_lock = !g_sharing_locks                                                ? 0
               : (share == FileShare::DenyWrite)                               ? 1
               : (share == FileShare::DenyAll || share == FileShare::DenyRead) ? 2
                                                                               : 0;
  int flags = create ? (access == FileAccess::Write ? O_WRONLY : O_RDWR) | O_CREAT
              : access == FileAccess::Read  ? O_RDONLY
              : access == FileAccess::Write ? O_WRONLY
                                            : O_RDWR;
  // Opening never waits: a pipe whose other end nobody holds would block
  // the open itself.
  const int append_flag = append ? O_APPEND : 0;
  // O_NOFOLLOW refuses a link at the name even when one is put there after
  // the look below.
  const int link_flag = last_link == LastLink::kRefuse ? O_NOFOLLOW : 0;
  flags |= O_CLOEXEC | O_NONBLOCK | append_flag | link_flag;
  // An entry that is there and is no file (a pipe, a socket, a device read
  // as a file) is refused before it is opened: opening a pipe releases a
  // writer waiting on it, and opening a serial device raises its lines. The
  // test after the open still catches an entry replaced meanwhile. A
  // regular file the resolution has just seen (no link) needs no new look.
  struct stat before;
  const bool looked = !S_ISREG(seen.st_mode) &&
                      (last_link == LastLink::kRefuse ? lstat(native.c_str(), &before) == 0
                                                      : stat(native.c_str(), &before) == 0);
  if (looked && S_ISLNK(before.st_mode)) {
    failure = kRefusedLink;
    return kErrAccessDenied;
  }
  if (looked && !Openable(before, access, creation)) {
    failure = kRefusedNotAFile;
    return kErrAccessDenied;
  }
  int fd = -1;
  // A shared lock needs a readable descriptor and an exclusive one a writable
  // one; the descriptor is opened both ways for that, and when the file's
  // permissions refuse that, the lock the descriptor allows is taken.
  const bool mismatch = (whole_lock == 1 && access == FileAccess::Write) ||
                        (whole_lock == 2 && access == FileAccess::Read);
  if (mismatch && !create) {
    fd = open(native.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | append_flag | link_flag);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR) whole_lock = ReadOnly(access) ? 1 : 2;
  }
  if (fd < 0) fd = open(native.c_str(), flags, 0666);
  if (fd < 0) {
    failure = (errno == ELOOP && link_flag != 0) ? kRefusedLink : errno;
    return failure == kRefusedLink ? kErrAccessDenied : DosErrorFromErrno(errno);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !Openable(st, access, creation)) {
    close(fd);
    failure = kRefusedNotAFile;
    return kErrAccessDenied;
  }
  int err = 0;
  // Reads and writes wait again; of the flags F_SETFL sets, only O_APPEND
  // was asked for.
  if (fcntl(fd, F_SETFL, append_flag) != 0) {
    err = kErrAccessDenied;
    failure = errno;
  }
  // The lock taken below is refused by every sharing mode the look would
  // find (an exclusive one by any other lock, a shared one by every lock
  // that refuses reading): when it is taken, the look is left to it.
  const bool writing = create || !ReadOnly(access);
  const bool lock_looks = whole_lock == 2 || (whole_lock == 1 && !writing);
  if (!err && !lock_looks && OthersRefuse(fd, writing)) {
    err = kErrAccessDenied;
    failure = kRefusedBySharing;
  }
  if (!err && whole_lock != 0) {
    err = SetLock(fd, LockTypeOf(whole_lock), 0, 0);
    if (err) failure = kRefusedBySharing;
  }
  // The file is cut only once the sharing modes allow it, so a refused
  // create never destroys another program's file.
  if (!err && creation == FileCreation::kTruncate && S_ISREG(st.st_mode) && st.st_size != 0 &&
      ftruncate(fd, 0) != 0) {
    failure = errno;
    err = DosErrorFromErrno(errno);
  }
  if (err) {
    close(fd);
    return err;
  }
  fd_out = fd;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.valid = true;
  return 0;
}

ssize_t ReadAt(int fd, void* buf, std::size_t n, std::int64_t off) {
  ssize_t r = pread(fd, buf, n, off);
  if (r < 0 && errno == ESPIPE) r = read(fd, buf, n);
  return r;
}

ssize_t WriteAt(int fd, const void* buf, std::size_t n, std::int64_t off) {
  ssize_t r = pwrite(fd, buf, n, off);
  if (r < 0 && errno == ESPIPE) r = write(fd, buf, n);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- paths

bool IsNativePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

namespace {

// A parsed path laid out for Walk: its start directory as a native path
// ("/a/b", the root empty), then its names as written, separated by "/".
struct WalkText {
  std::string text;
  std::size_t base = 0;   // the start directory's bytes of `text`
  std::size_t floor = 0;  // the part of them ".." never climbs out of (a drive's root)
};

WalkText WalkOf(const ParsedPath& p) {
  WalkText w;
  for (std::size_t i = 0; i < p.base.size(); ++i) {
    w.text += '/';
    w.text += p.base[i];
    if (i + 1 == p.floor) w.floor = w.text.size();
  }
  w.base = w.text.size();
  for (std::size_t i = 0; i < p.parts.size(); ++i) {
    if (i > 0) w.text += '/';
    w.text += p.parts[i];
  }
  return w;
}

// ResolvePath; `seen` gets what a look at the resolved entry itself found,
// or st_mode 0.
std::string Resolve(const std::string& path, int* error, struct stat& seen) {
  seen.st_mode = 0;
  if (error) *error = 0;
  ParsedPath p;
  if (!Parse(path, p)) {
    if (error) *error = kErrPathNotFound;
    return {};
  }
  const WalkText w = WalkOf(p);
  // The walk's path is never longer than what it walks: a name found in a
  // directory has the length it was written with.
  std::string native(w.text.size() + 2, '\0'), scratch(native.size(), '\0');
  NativePath out(native.data(), native.size()), whole(scratch.data(), scratch.size());
  const int err = Walk(w.text.data(), w.text.size(), w.base, w.floor, out, whole, seen);
  if (err) {
    if (error) *error = err;
    return {};
  }
  native.resize(out.size());
  return native.empty() ? "/" : native;
}

}  // namespace

std::string ResolvePath(const std::string& path, int* error) {
  struct stat seen;
  return Resolve(path, error, seen);
}

std::string ExpandPath(const std::string& path) {
  ParsedPath p;
  if (!Parse(path, p)) return path;
  Components full = p.base;
  Fold(full, p.floor, p.parts);
  std::string out;
  if (p.drive) {
    out = std::string(1, p.drive) + ":";
    for (std::size_t i = p.floor; i < full.size(); ++i) out += "\\" + full[i];
    if (full.size() == p.floor) out += "\\";
    else if (p.trailing_separator) out += "\\";
  } else {
    out = JoinNative(full);
    if (p.trailing_separator && out != "/") out += "/";
  }
  return out;
}

// ---------------------------------------------------------------- DosFile

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      position_(other.position_),
      native_path_(std::move(other.native_path_)),
      access_(other.access_),
      whole_lock_(other.whole_lock_),
      identity_(other.identity_) {
  other.fd_ = -1;
  other.position_ = 0;
  other.whole_lock_ = 0;
  other.identity_ = FileIdentity{};
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    position_ = other.position_;
    native_path_ = std::move(other.native_path_);
    access_ = other.access_;
    whole_lock_ = other.whole_lock_;
    identity_ = other.identity_;
    other.fd_ = -1;
    other.position_ = 0;
    other.whole_lock_ = 0;
    other.identity_ = FileIdentity{};
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) close(fd_);
}

void SetSharingLocks(bool on) { g_sharing_locks = on; }

int DosFile::Open(const std::string& path, FileAccess access, FileShare share, LastLink last_link) {
  return OpenAs(path, access, share, FileCreation::kNone, false, last_link);
}

int DosFile::Create(const std::string& path, FileShare share) {
  return OpenAs(path, FileAccess::ReadWrite, share, FileCreation::kTruncate);
}

int DosFile::OpenForAppend(const std::string& path, bool create_missing) {
  const FileCreation creation = create_missing ? FileCreation::kKeep : FileCreation::kNone;
  // Every write goes to the end of the file as it is at that moment, so
  // lines that other nodes add meanwhile are never overwritten.
  int err = OpenAs(path, FileAccess::Write, FileShare::Compat, creation, true);
  if (err) return err;
  err = Size(position_);
  if (err) (void)Close();
  return err;
}

int DosFile::OpenAs(const std::string& path, FileAccess access, FileShare share,
                    FileCreation creation, bool append, LastLink last_link) {
  if (fd_ >= 0) (void)Close();
  open_failure_ = ENOENT;
  int err = 0;
  struct stat seen;
  std::string native = Resolve(path, &err, seen);
  if (err) return err;
  if (path.empty()) return kErrFileNotFound;
  int fd = -1, lock = 0;
  FileIdentity identity;
  err = OpenShared(native, seen, access, share, creation, append, last_link, fd, lock, identity,
                   open_failure_);
  if (err) return err;
  open_failure_ = 0;
  fd_ = fd;
  whole_lock_ = lock;
  identity_ = identity;
  access_ = access;
  position_ = 0;
  native_path_ = std::move(native);
  return 0;
}

int DosFile::Close() {
  if (fd_ < 0) return kErrFileNotOpen;
  const int r = close(fd_);
  const int e = errno;
  fd_ = -1;
  position_ = 0;
  whole_lock_ = 0;
  identity_ = FileIdentity{};
  native_path_.clear();
  // A close that fails (EIO on a network file system) lost written data.
  return (r != 0 && e != EINTR) ? kErrDiskWrite : 0;
}

int DosFile::Read(void* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return kErrFileNotOpen;
  if (access_ == FileAccess::Write) return kErrAccessDenied;
  auto* p = static_cast<char*>(buffer);
  while (got < n) {
    const ssize_t r = ReadAt(fd_, p + got, n - got, position_);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kErrDiskRead;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    position_ += r;
  }
  return 0;
}

FileIdentity DosFile::Identity() const { return fd_ >= 0 ? identity_ : FileIdentity{}; }

std::string DosFile::OpenFailure() const {
  switch (open_failure_) {
    case 0: return {};
    case kRefusedBySharing: return "another program has it open and refuses this access";
    case kRefusedNotAFile: return "not a regular file";
    case kRefusedLink: return "a symbolic link, which is not followed here";
    default: return std::strerror(open_failure_);
  }
}

int DosFile::ReadExact(void* buffer, std::size_t n) {
  std::size_t got = 0;
  const int err = Read(buffer, n, got);
  if (err) return err;
  return got == n ? 0 : kErrDiskRead;
}

int DosFile::Write(const void* buffer, std::size_t n) {
  if (fd_ < 0) return kErrFileNotOpen;
  if (access_ == FileAccess::Read) return kErrAccessDenied;
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = WriteAt(fd_, p + done, n - done, position_);
    if (w < 0) {
      if (errno == EINTR) continue;
      return kErrDiskWrite;
    }
    if (w == 0) return kErrDiskWrite;
    done += static_cast<std::size_t>(w);
    position_ += w;
  }
  return 0;
}

int DosFile::Seek(std::int64_t position) {
  if (fd_ < 0) return kErrFileNotOpen;
  if (position < 0) return kErrDiskRead;
  position_ = position;
  return 0;
}

int DosFile::Size(std::int64_t& size) const {
  size = 0;
  if (fd_ < 0) return kErrFileNotOpen;
  struct stat st;
  if (fstat(fd_, &st) != 0) return kErrDiskRead;
  size = st.st_size;
  return 0;
}

int DosFile::Truncate(std::int64_t size) {
  if (fd_ < 0) return kErrFileNotOpen;
  if (access_ == FileAccess::Read) return kErrAccessDenied;
  if (size < 0) return kErrDiskWrite;
  while (ftruncate(fd_, size) != 0) {
    if (errno != EINTR) return kErrDiskWrite;
  }
  if (position_ > size) position_ = size;
  return 0;
}

// Another node writes its own record of a shared table for a moment only;
// a record lock it holds is waited for this long before the lock counts as
// refused.
constexpr int kRecordLockTries = 20;
constexpr long kRecordLockPauseNs = 10'000'000;

int DosFile::LockRange(std::int64_t offset, std::int64_t length) {
  if (fd_ < 0) return kErrFileNotOpen;
  if (access_ == FileAccess::Read) return kErrAccessDenied;
  if (offset < 0 || length <= 0) return 0;
  if (whole_lock_ == 2) return 0;  // the whole file is this open's already
  for (int i = 0;; ++i) {
    const int err = SetLock(fd_, F_WRLCK, offset, length);
    if (err == 0 || i + 1 >= kRecordLockTries) return err;
    timespec pause{0, kRecordLockPauseNs};
    nanosleep(&pause, nullptr);
  }
}

int DosFile::UnlockRange(std::int64_t offset, std::int64_t length) {
  if (fd_ < 0) return kErrFileNotOpen;
  if (offset < 0 || length <= 0 || whole_lock_ == 2) return 0;
  // Under a shared whole-file lock the range goes back to shared, so that the
  // sharing mode of the open stays whole.
  return SetLock(fd_, LockTypeOf(whole_lock_), offset, length);
}

// Appenders of a whole line hold a lock on this byte, far beyond the end of
// any file, for the moment of their write: taking back a short write then
// never cuts what another of them appended after it. It lies outside every
// record, and sharing modes lock whole files, which the opens of a shared log
// never do.
constexpr std::int64_t kAppendLockAt = INT64_MAX - 1;

int AppendLine(const std::string& path, const std::string& text) {
  DosFile file;
  int err = file.OpenForAppend(path, true);
  if (err) return err;
  const std::string line = text + "\r\n";
  const int fd = file.fd();
  // An append open holds no whole-file lock: the range lock is really taken.
  const bool locked = file.LockRange(kAppendLockAt, 1) == 0;
  // One write: with O_APPEND the system puts it at the end as a whole, so
  // the bytes of two nodes never mix.
  ssize_t w = -1;
  do {
    w = write(fd, line.data(), line.size());
  } while (w < 0 && errno == EINTR);
  if (w < 0 || static_cast<std::size_t>(w) != line.size()) {
    err = kErrDiskWrite;
    // A full disk took only the start: it is taken back, or the next
    // writer's line would go on from the torn one. Only while no one has
    // appended after it (the lock keeps other appenders out), so nothing
    // but these bytes is ever removed.
    struct stat st;
    const off_t end = w > 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    if (w > 0 && locked && end >= w && fstat(fd, &st) == 0 && st.st_size == end) {
      while (ftruncate(fd, end - w) != 0 && errno == EINTR) {
      }
    }
  }
  if (locked) (void)file.UnlockRange(kAppendLockAt, 1);
  const int close_err = file.Close();
  return err ? err : close_err;
}

// ---------------------------------------------------------------- RecordFile

int RecordFile::SeekRecord(std::int64_t n) {
  return file_.Seek(n * static_cast<std::int64_t>(record_size_));
}

std::int64_t RecordFile::RecordPosition() const {
  return record_size_ ? file_.Position() / static_cast<std::int64_t>(record_size_) : 0;
}

int RecordFile::RecordCount(std::int64_t& count) const {
  std::int64_t size = 0;
  const int err = file_.Size(size);
  count = (err || record_size_ == 0) ? 0 : size / static_cast<std::int64_t>(record_size_);
  return err;
}

bool RecordFile::AtEnd() const {
  std::int64_t size = 0;
  if (record_size_ == 0 || file_.Size(size) != 0) return true;
  return file_.Position() + static_cast<std::int64_t>(record_size_) > size;
}

int RecordFile::ReadRecord(void* buffer) { return file_.ReadExact(buffer, record_size_); }

int RecordFile::WriteRecord(const void* buffer) { return file_.Write(buffer, record_size_); }

// ---------------------------------------------------------------- TextFile

TextFile::~TextFile() {
  if (IsOpen()) (void)Close();
}

int TextFile::OpenRead(const std::string& path, LastLink last_link) {
  if (IsOpen()) (void)Close();
  writing_ = false;
  in_.clear();
  in_pos_ = 0;
  eof_ = false;
  skip_lf_ = false;
  out_.clear();
  return file_.Open(path, FileAccess::Read, FileShare::Compat, last_link);
}

int TextFile::OpenAppend(const std::string& path) {
  if (IsOpen()) (void)Close();
  in_.clear();
  in_pos_ = 0;
  eof_ = true;
  out_.clear();
  // What the file holds stays as it is, a Ctrl-Z in it too: the door never
  // removes bytes it did not write (other nodes' lines may follow a Ctrl-Z).
  const int err = file_.OpenForAppend(path, false);
  writing_ = err == 0;
  return err;
}

int TextFile::Create(const std::string& path) {
  if (IsOpen()) (void)Close();
  in_.clear();
  in_pos_ = 0;
  eof_ = true;
  out_.clear();
  const int err = file_.Create(path, FileShare::Compat);
  writing_ = err == 0;
  return err;
}

int TextFile::Fill() {
  if (eof_) return 0;
  if (in_pos_ > 0) {
    in_.erase(0, in_pos_);
    in_pos_ = 0;
  }
  char buf[kTextChunk];
  std::size_t got = 0;
  const int err = file_.Read(buf, sizeof buf, got);
  if (err) {
    eof_ = true;
    return err;
  }
  if (got == 0) {
    eof_ = true;
    return 0;
  }
  if (const void* z = std::memchr(buf, kCtrlZ, got)) {
    got = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
    eof_ = true;
  }
  in_.append(buf, got);
  return 0;
}

bool TextFile::ReadLine(std::string& line, int* error) {
  if (error) *error = 0;
  line.clear();
  if (!IsOpen() || writing_) {
    if (error) *error = IsOpen() ? kErrNotOpenForInput : kErrFileNotOpen;
    return false;
  }
  // Every byte looked at is consumed, so the buffer never holds more than
  // one chunk, and the line no more than kLineLimit, however far away its
  // end is.
  bool any = false;
  for (;;) {
    if (in_pos_ >= in_.size()) {
      if (eof_) return any;
      const int err = Fill();
      if (err) {
        if (error) *error = err;
        return false;
      }
      continue;
    }
    if (skip_lf_) {
      skip_lf_ = false;
      if (in_[in_pos_] == '\n') {
        ++in_pos_;
        continue;
      }
    }
    any = true;
    const char* start = in_.data() + in_pos_;
    const std::size_t avail = in_.size() - in_pos_;
    std::size_t n = 0;
    while (n < avail && start[n] != '\r' && start[n] != '\n') ++n;
    if (line.size() < kLineLimit) line.append(start, std::min(n, kLineLimit - line.size()));
    in_pos_ += n;
    if (n == avail) continue;  // the line goes on in the next chunk
    skip_lf_ = start[n] == '\r';
    ++in_pos_;
    return true;
  }
}

bool TextFile::AtEnd() {
  if (!IsOpen() || writing_) return true;
  for (;;) {
    if (in_pos_ < in_.size()) {
      if (!skip_lf_ || in_[in_pos_] != '\n') return false;
      skip_lf_ = false;
      ++in_pos_;
      continue;
    }
    if (eof_ || Fill() != 0) return true;
  }
}

int TextFile::Write(const std::string& text) {
  if (!IsOpen()) return kErrFileNotOpen;
  if (!writing_) return kErrNotOpenForOutput;
  out_ += text;
  if (out_.size() < kTextChunk) return 0;
  const int err = file_.Write(out_.data(), out_.size());
  out_.clear();
  return err;
}

int TextFile::WriteLine(const std::string& text) { return Write(text + "\r\n"); }

int TextFile::Close() {
  if (!IsOpen()) return kErrFileNotOpen;
  int err = 0;
  if (writing_ && !out_.empty()) err = file_.Write(out_.data(), out_.size());
  out_.clear();
  const int close_err = file_.Close();
  in_.clear();
  in_pos_ = 0;
  eof_ = false;
  skip_lf_ = false;
  writing_ = false;
  return err ? err : close_err;
}

// ---------------------------------------------------------------- directories

bool DirectoryHasEntry(const std::string& dir, const std::string& name) {
  // A name with a separator in it names no entry of the directory.
  if (name.empty() || name.find_first_of(std::string("/\0", 2)) != std::string::npos) return false;
  std::string native = ".";
  if (!dir.empty()) {
    int err = 0;
    native = ResolvePath(dir, &err);
    if (err) return false;
  }
  // The name as written, in upper and in lower case answer most looks
  // without reading the directory.
  const std::size_t dir_size = native == "/" ? 0 : native.size();
  std::string store(dir_size + name.size() + 2, '\0');
  NativePath path(store.data(), store.size());
  struct stat st;
  if (path.Assign(native.data(), dir_size) && path.Push(name.data(), name.size()) &&
      (lstat(path.c_str(), &st) == 0 || FindUsualSpelling(path, dir_size, st))) {
    return true;
  }
  char found[NAME_MAX + 1];
  return FindInDirectory(native.c_str(), name.data(), name.size(), found) > 0;
}

namespace {

// A character device that the kernel counts among terminals: its class in
// sysfs is "tty"; pseudo-terminal slaves (majors 136 to 143) have no entry
// there.
bool IsTerminalDevice(dev_t rdev) {
  const unsigned maj = major(rdev), min = minor(rdev);
  if (maj >= 136 && maj <= 143) return true;
  const std::string link = "/sys/dev/char/" + std::to_string(maj) + ":" + std::to_string(min) + "/subsystem";
  char target[512];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = std::strrchr(target, '/');
  return std::strcmp(base != nullptr ? base + 1 : target, "tty") == 0;
}

}  // namespace

PathEntry LookAtPath(const std::string& path) {
  PathEntry e;
  if (path.empty()) return e;
  int err = 0;
  e.native = ResolvePath(path, &err);
  if (err != 0) {
    e.native.clear();
    e.kind = EntryKind::kNoDirectory;
    return e;
  }
  struct stat st;
  if (stat(e.native.c_str(), &st) != 0) {
    e.error = errno;
    e.kind = (errno == ENOENT || errno == ENOTDIR) ? EntryKind::kMissing : EntryKind::kUnreachable;
    return e;
  }
  e.size = st.st_size;
  if (S_ISREG(st.st_mode)) {
    e.kind = EntryKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    e.kind = EntryKind::kDirectory;
  } else if (S_ISFIFO(st.st_mode)) {
    e.kind = EntryKind::kPipe;
  } else if (S_ISSOCK(st.st_mode)) {
    e.kind = EntryKind::kSocket;
  } else {
    e.kind = EntryKind::kDevice;
    e.terminal = S_ISCHR(st.st_mode) && IsTerminalDevice(st.st_rdev);
  }
  return e;
}

bool MayWrite(const std::string& native) { return !native.empty() && access(native.c_str(), W_OK) == 0; }

bool FileExists(const std::string& path) {
  switch (LookAtPath(path).kind) {
    case EntryKind::kRegular:
    case EntryKind::kPipe:
    case EntryKind::kDevice:
    case EntryKind::kSocket: return true;
    default: return false;
  }
}

bool IsRegularFile(const std::string& path) { return LookAtPath(path).kind == EntryKind::kRegular; }

int DeleteFile(const std::string& path) {
  int err = 0;
  const std::string native = ResolvePath(path, &err);
  if (err) return err;
  if (path.empty()) return kErrFileNotFound;
  if (unlink(native.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

namespace {

// The entry at a resolved name, looked at without following a link there.
bool IsOwnRegularFile(const std::string& native, const FileIdentity* only) {
  struct stat st;
  if (lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return only == nullptr || (only->valid && st.st_dev == only->device && st.st_ino == only->inode);
}

std::string DirectoryOf(const std::string& native) {
  const std::size_t cut = native.find_last_of('/');
  return cut == 0 ? "/" : native.substr(0, cut);
}

// The permissions a new file gets from open(2): 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int ReplaceFile(const std::string& path, const std::string& bytes) {
  int err = 0;
  const std::string native = ResolvePath(path, &err);
  if (err) return err;
  if (path.empty()) return kErrFileNotFound;
  // The new file is made under a name of its own that nobody else can have
  // chosen (O_EXCL: an entry there, a link included, is never opened), so
  // nothing but the door writes into it.
  const std::size_t cut = native.find_last_of('/');
  std::string temp = DirectoryOf(native) + "/." + native.substr(cut + 1) + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  err = fchmod(fd, NewFileMode()) == 0 ? 0 : DosErrorFromErrno(errno);
  std::size_t done = 0;
  while (!err && done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) err = kErrDiskWrite;
    else done += static_cast<std::size_t>(w);
  }
  if (close(fd) != 0 && !err) err = kErrDiskWrite;
  // rename(2) replaces the entry at the name itself; it never follows a
  // link there.
  if (!err && rename(temp.c_str(), native.c_str()) != 0) err = DosErrorFromErrno(errno);
  if (err) unlink(temp.c_str());
  return err;
}

int RemoveOwnFile(const std::string& path, const FileIdentity* only) {
  int err = 0;
  const std::string native = ResolvePath(path, &err);
  if (err || path.empty()) return 0;
  if (!IsOwnRegularFile(native, only)) return 0;
  if (unlink(native.c_str()) != 0 && errno != ENOENT) return DosErrorFromErrno(errno);
  return 0;
}

int SetFileAside(const std::string& path, const std::string& new_name, const FileIdentity& only) {
  int err = 0;
  const std::string native = ResolvePath(path, &err);
  if (err) return err;
  if (path.empty() || new_name.empty() || new_name.find_first_of("/\\") != std::string::npos) {
    return kErrFileNotFound;
  }
  if (!IsOwnRegularFile(native, &only)) return kErrAccessDenied;
  const std::string aside = DirectoryOf(native) + "/" + new_name;
  if (rename(native.c_str(), aside.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

std::string CurrentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE) return "/";  // the directory is gone: its root stands in
    buf.resize(buf.size() * 2);
  }
}

int ChangeDirectory(const std::string& path) {
  int err = 0;
  const std::string native = ResolvePath(path, &err);
  if (err) return err;
  if (chdir(native.c_str()) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

std::string ProgramPath() {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

int DosErrorFromErrno(int err, bool for_path) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return for_path ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EBADF: return kErrFileNotOpen;
    case EIO: return kErrDiskRead;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskWrite;
    default: return kErrAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
  }
}

// ---------------------------------------------------------------- in a signal handler

namespace {

int OpenInHandler(const char* native, int flags, FileAccess access, FileCreation creation) {
  if (native[0] == '\0') return -1;
  const int fd = open(native, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !Openable(st, access, creation)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool TakeHandlerPath(const std::string& path, HandlerPath& out) {
  out.valid = false;
  ParsedPath p;
  if (path.empty() || !Parse(path, p)) return false;
  const WalkText w = WalkOf(p);
  if (w.text.size() >= sizeof out.text) return false;
  std::memcpy(out.text, w.text.data(), w.text.size());
  out.size = w.text.size();
  out.base = w.base;
  out.floor = w.floor;
  out.valid = true;
  return true;
}

bool ResolveInHandler(const HandlerPath& path, char (&native)[kNativePathMax]) {
  native[0] = '\0';
  if (!path.valid) return false;
  char scratch[kNativePathMax];
  NativePath out(native, sizeof native), whole(scratch, sizeof scratch);
  struct stat seen;
  if (Walk(path.text, path.size, path.base, path.floor, out, whole, seen) != 0) {
    native[0] = '\0';
    return false;
  }
  if (out.size() == 0) std::memcpy(native, "/", 2);  // the root
  return true;
}

bool AppendInHandler(const char* native, const void* bytes, std::size_t n) {
  const int fd = OpenInHandler(native, O_WRONLY | O_APPEND | O_CREAT, FileAccess::Write, FileCreation::kKeep);
  if (fd < 0) return false;
  const ssize_t w = write(fd, bytes, n);
  close(fd);
  return w == static_cast<ssize_t>(n);
}

bool OverwriteInHandler(const char* native, const void* bytes, std::size_t n, const FileIdentity& only) {
  const int fd = OpenInHandler(native, O_RDWR, FileAccess::ReadWrite, FileCreation::kNone);
  if (fd < 0) return false;
  struct stat st;
  if (only.valid && (fstat(fd, &st) != 0 || st.st_dev != only.device || st.st_ino != only.inode)) {
    close(fd);
    return false;
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // Refused only while another program holds the file; the write goes in
  // regardless, as the door ends now and cannot wait for it.
  (void)fcntl(fd, F_OFD_SETLK, &fl);
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, p + done, n - done, static_cast<off_t>(done));
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  close(fd);
  return done == n;
}

void RemoveInHandler(const char* native) {
  struct stat st;
  if (native[0] != '\0' && lstat(native, &st) == 0 && S_ISREG(st.st_mode)) unlink(native);
}

}  // namespace vorn
