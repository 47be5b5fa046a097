// A small Remote Access host in a scratch directory, for tests that start the
// door on fake devices: CONFIG.RA, LANGUAGE.RA with an empty language text
// file, and the caller's EXITINFO.BBS, all in one directory that is both the
// host's system directory and the current directory while the test runs.
#pragma once

#include <string>
#include <vector>

#include "state/exitinfo_record.h"
#include "state/host_records.h"
#include "state/useron_record.h"
#include "support/temp_dir.h"

namespace vorn::test {

// Makes a directory current for its lifetime and puts the old one back.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::string& dir);
  ~CurrentDirScope();
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;

 private:
  std::string old_;
};

// Sets (or, with null, removes) an environment variable for its lifetime.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value);
  ~EnvScope();
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A caller whose record has something in every kind of field, the kept
// ranges included (a byte pattern), so that a write-back that loses or moves
// a byte shows.
ExitInfoRecord SampleCaller();

// CONFIG.RA of version `version` naming `dir` as the system directory and
// dir/VORN.LOG as the log.
HostConfig SampleConfig(const std::string& dir, std::uint16_t version = 0x0200);

UseronRecord UseronEntry(const std::string& name, std::uint8_t line);

template <typename Record>
std::string Bytes(const Record& r) {
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

template <typename Record>
std::string Bytes(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) out += Bytes(r);
  return out;
}

// Writes CONFIG.RA, LANGUAGE.RA with ENGLISH.RAL (no texts: the door uses its
// defaults without warnings) and EXITINFO.BBS into `dir`.
void WriteHost(const TempDir& dir, const ExitInfoRecord& caller);

}  // namespace vorn::test
