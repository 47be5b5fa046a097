// DOS files on Linux.
//
// Paths are kept as the host writes them (drive letter, backslashes, any
// letter case) and resolved here: a drive letter L maps to the directory named
// by VORN_DRIVE_L (default "/"); "\" and "/" both separate; a path starting
// with a separator is rooted on drive C's mapping; a path starting with "/" is
// native (no drive mapped). Every component is matched without regard to case,
// an exact match first. A new file takes the name as written.
//
// Sharing modes are kept with open-file-description locks on the whole file:
// deny write takes a shared lock, deny all an exclusive one, deny none and
// compatibility none. A refused lock is a refused open (DOS error 5), and so
// is any open whose access another open's sharing mode denies (deny all
// refuses everything, deny write refuses writers). Writers of a shared table
// (deny none) lock the record they write with LockRange.
//
// Every operation returns a DOS run-time error number, 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrDiskRead = 100;
inline constexpr int kErrDiskWrite = 101;
inline constexpr int kErrFileNotOpen = 103;

enum class FileAccess { Read, Write, ReadWrite };
enum class FileShare { Compat, DenyAll, DenyWrite, DenyRead, DenyNone };
// What an open does when the file is missing (fail, or create it) and to a
// file that is there (keep it, or cut it to nothing).
enum class FileCreation { kNone, kTruncate, kKeep };

// How an open takes a symbolic link as the file's own name (the last
// component of its path): followed, as for the host's files and the log,
// which a sysop may keep elsewhere; or refused, for a file in the directory
// every node writes, where a link another node put in its place would open
// whatever this node may read. A linked directory on the way is followed
// either way: where the directories lie is the sysop's choice.
enum class LastLink { kFollow, kRefuse };

// A file as the system knows it, under whatever name: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool valid = false;
  bool operator==(const FileIdentity&) const = default;
};

// Whether opens take the sharing modes' locks (on at program load). A
// program that only looks at the files (the configuration check) takes none,
// so that a door running on the node meanwhile is never refused because of
// it.
void SetSharingLocks(bool on);

// Resolves a DOS or native path to the native path of an existing entry, or,
// when the last component does not exist, to the resolved directory plus the
// last component as written. Empty with *error set (3) when a directory on
// the way does not exist.
std::string ResolvePath(const std::string& path, int* error = nullptr);

// True when the text is a native path (starts with "/").
bool IsNativePath(const std::string& path);

// The full form of a path as DOS's expansion gives it: a relative path is put
// after the current directory; "." and ".." components are folded. Native
// paths stay native; DOS paths stay DOS (drive letter and backslashes).
std::string ExpandPath(const std::string& path);

// A binary file opened with DOS access and sharing modes.
class DosFile {
 public:
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();

  // Opens an existing file.
  [[nodiscard]] int Open(const std::string& path, FileAccess access, FileShare share,
                         LastLink last_link = LastLink::kFollow);
  // Creates the file, or truncates an existing one, for reading and writing.
  [[nodiscard]] int Create(const std::string& path, FileShare share = FileShare::Compat);
  // Opens for writing at the file's end, as it is at each write (no sharing
  // mode); a missing file is created when `create_missing`, an existing one
  // is never cut.
  [[nodiscard]] int OpenForAppend(const std::string& path, bool create_missing);
  bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] int Close();

  // Reads up to n bytes; `got` receives the count (short at the end of file).
  [[nodiscard]] int Read(void* buffer, std::size_t n, std::size_t& got);
  // Reads exactly n bytes; a short read is error 100.
  [[nodiscard]] int ReadExact(void* buffer, std::size_t n);
  [[nodiscard]] int Write(const void* buffer, std::size_t n);
  [[nodiscard]] int Seek(std::int64_t position);
  [[nodiscard]] int Size(std::int64_t& size) const;
  std::int64_t Position() const { return position_; }
  // Cuts the file at `size` bytes.
  [[nodiscard]] int Truncate(std::int64_t size);

  // Locks [offset, offset + length) for writing (a shared-table record) and
  // releases it again. A refused lock is error 5.
  [[nodiscard]] int LockRange(std::int64_t offset, std::int64_t length);
  [[nodiscard]] int UnlockRange(std::int64_t offset, std::int64_t length);

  int fd() const { return fd_; }
  const std::string& native_path() const { return native_path_; }
  // The open file's identity (not valid when it is not open).
  FileIdentity Identity() const;
  // Why the last open failed, for a message: the system's reason, or that
  // another program's sharing mode refused it, or that the entry is no
  // regular file. Empty after a successful open.
  std::string OpenFailure() const;

 private:
  [[nodiscard]] int OpenAs(const std::string& path, FileAccess access, FileShare share,
                           FileCreation creation, bool append = false,
                           LastLink last_link = LastLink::kFollow);

  int fd_ = -1;
  int open_failure_ = 0;  // errno of the last failed open, or one of the refusals in files.cpp
  std::int64_t position_ = 0;
  std::string native_path_;
  FileAccess access_ = FileAccess::ReadWrite;
  int whole_lock_ = 0;  // lock held on the whole file: 0 none, 1 shared, 2 exclusive
  FileIdentity identity_;  // taken at the open: an open file's device and inode never change
};

// A file of fixed-size records over a DosFile.
class RecordFile {
 public:
  explicit RecordFile(std::size_t record_size) : record_size_(record_size) {}
  [[nodiscard]] int Open(const std::string& path, FileAccess access, FileShare share,
                         LastLink last_link = LastLink::kFollow) {
    return file_.Open(path, access, share, last_link);
  }
  [[nodiscard]] int Create(const std::string& path, FileShare share = FileShare::Compat) {
    return file_.Create(path, share);
  }
  bool IsOpen() const { return file_.IsOpen(); }
  [[nodiscard]] int Close() { return file_.Close(); }
  // Positions at record n (from 0).
  [[nodiscard]] int SeekRecord(std::int64_t n);
  // The record number at the current position.
  std::int64_t RecordPosition() const;
  // Whole records in the file (a trailing partial record is not counted).
  [[nodiscard]] int RecordCount(std::int64_t& count) const;
  // True when no whole record is left after the current position.
  bool AtEnd() const;
  // Reads one whole record; a partial record is error 100.
  [[nodiscard]] int ReadRecord(void* buffer);
  [[nodiscard]] int WriteRecord(const void* buffer);
  DosFile& file() { return file_; }
  const DosFile& file() const { return file_; }
  std::size_t record_size() const { return record_size_; }

 private:
  std::size_t record_size_;
  DosFile file_;
};

// A DOS text file: lines end in CR LF (a lone LF or CR is taken too when
// reading), and Ctrl-Z ends the text.
//
// A line read is kept up to kLineLimit bytes, well above the longest line
// any file read this way holds (a short string of 255); the rest of a longer
// line is read past and dropped without being kept, so that a file with no
// line end costs no more memory than a short one.
class TextFile {
 public:
  static constexpr std::size_t kLineLimit = 1024;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();
  [[nodiscard]] int OpenRead(const std::string& path, LastLink last_link = LastLink::kFollow);
  [[nodiscard]] int OpenAppend(const std::string& path);  // existing file only
  [[nodiscard]] int Create(const std::string& path);      // create or truncate
  bool IsOpen() const { return file_.IsOpen(); }
  // False at the end of the text; `line` receives the line without its end.
  bool ReadLine(std::string& line, int* error = nullptr);
  bool AtEnd();
  [[nodiscard]] int Write(const std::string& text);
  [[nodiscard]] int WriteLine(const std::string& text);
  [[nodiscard]] int Close();
  DosFile& file() { return file_; }

 private:
  [[nodiscard]] int Fill();
  DosFile file_;
  bool writing_ = false;
  std::string in_;
  std::size_t in_pos_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;  // the last line ended in CR: an LF next is its end too
  std::string out_;
};

// Appends `text` and CR LF to a text file that other programs append to at
// the same time, creating the file when it is missing: the line goes in
// whole or not at all, and no byte already in the file is changed.
[[nodiscard]] int AppendLine(const std::string& path, const std::string& text);

// True when an entry of any kind named `name` (matched without regard to
// case) exists in `dir` (DOS or native; empty = the current directory).
bool DirectoryHasEntry(const std::string& dir, const std::string& name);

// What lies at a path, looked at without opening it (opening a serial
// device can wait for a carrier, and closing it can hang a caller up).
enum class EntryKind { kMissing, kNoDirectory, kUnreachable, kRegular, kDirectory, kPipe, kDevice, kSocket };
struct PathEntry {
  std::string native;  // resolved on this machine; empty when a directory on the way is missing
  EntryKind kind = EntryKind::kMissing;
  std::int64_t size = 0;
  bool terminal = false;  // a character device of the terminal class
  int error = 0;          // the errno of a look that failed (kUnreachable)
};
// One stat of the resolved path; a terminal is told by its device class in
// sysfs (a pseudo-terminal by its major number), never by opening it.
PathEntry LookAtPath(const std::string& path);
// True when this process may write to the entry at that native path.
bool MayWrite(const std::string& native);

// Puts `bytes` in place as the whole of the file at `path`, in one step: the
// text is written to a new file of its own beside it, which then takes the
// name. Whatever was at the name (an older file, a link put there meanwhile)
// is replaced, never written through, and another program reading the name
// sees the old file or the new one, never a part.
[[nodiscard]] int ReplaceFile(const std::string& path, const std::string& bytes);

// Removes the regular file at `path`, and when `only` is given, only while
// the name still names that file. A link, a directory or anything else at
// the name, and a file put there in place of the one meant, are not this
// program's to remove: they are left alone, as is a name that is gone, and
// the answer is 0. An error only when the removal itself fails.
[[nodiscard]] int RemoveOwnFile(const std::string& path, const FileIdentity* only = nullptr);

// Gives the regular file at `path` the new name `new_name` in the same
// directory (replacing an entry of that name), when it is still the file
// `only` names; error 5 when it is not.
[[nodiscard]] int SetFileAside(const std::string& path, const std::string& new_name,
                               const FileIdentity& only);

bool FileExists(const std::string& path);
// True when the path names a regular file (not a directory, pipe or device).
bool IsRegularFile(const std::string& path);
[[nodiscard]] int DeleteFile(const std::string& path);

// The current directory as a native path, without a trailing "/" (except
// the root).
std::string CurrentDirectory();
[[nodiscard]] int ChangeDirectory(const std::string& path);

// The program's own full path (/proc/self/exe).
std::string ProgramPath();

// The DOS error number for an errno value of a failed open or directory walk.
int DosErrorFromErrno(int err, bool for_path = false);

// The longest native path the system takes, its closing NUL included.
inline constexpr std::size_t kNativePathMax = 4096;

// A path taken apart beforehand, so that a signal handler can resolve it as
// ResolvePath would at that moment, with system calls only (lstat, open,
// getdents64, close) and nothing allocated. Its start (the drive's
// directory, or the current one) is taken when it is taken.
struct HandlerPath {
  bool valid = false;
  std::size_t size = 0, base = 0, floor = 0;  // laid out as the resolution walks it
  char text[kNativePathMax];
};
// False (and `out` not valid) for an empty path or one too long to take.
bool TakeHandlerPath(const std::string& path, HandlerPath& out);
// The path resolved now into `native`; false when it cannot be.
bool ResolveInHandler(const HandlerPath& path, char (&native)[kNativePathMax]);

// Writes for a signal handler, on native paths taken down beforehand: open,
// write, pwrite, fcntl, unlink and close only, nothing allocated, nothing
// waited on. Only a regular file is written (and, appended to, a device such
// as /dev/null), as everywhere else. Each answers whether it wrote it all.
// The bytes at the file's end in one write; a missing file is created.
bool AppendInHandler(const char* native, const void* bytes, std::size_t n);
// The bytes over the file's start, the file never cut, and only while the
// name names the file `only` (when valid); an exclusive lock is taken where
// it can be had, as the door's own record writes hold one.
bool OverwriteInHandler(const char* native, const void* bytes, std::size_t n, const FileIdentity& only);
// Removes a regular file; a link or anything else at the name stays.
void RemoveInHandler(const char* native);

}  // namespace vorn
