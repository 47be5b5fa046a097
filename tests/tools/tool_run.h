// Runs a companion program and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test {

struct ToolResult {
  int status = -1;  // exit code
  std::string out;  // standard output (and standard error when merged)
};

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs `program` with `args`; standard error joins standard output when
// `merge_stderr`, else it is dropped.
inline ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                          bool merge_stderr = false) {
  std::string cmd = ShellQuote(program);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  cmd += merge_stderr ? " 2>&1" : " 2>/dev/null";
  ToolResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string SampleSystemTool() { return VORN_BINARY_DIR "/sample_system"; }
inline std::string DumpHostTool() { return VORN_BINARY_DIR "/dump_host"; }

// The field lines of a dump ("  offset  name  value"), by name. Records of
// a multi-record file are told apart by the "record N" line before them:
// their names become "N.name".
inline std::map<std::string, std::string> DumpFields(const std::string& out) {
  std::map<std::string, std::string> fields;
  static const std::regex field(R"(^\s*(\d+)\s+(\w+)\s+(.*)$)");
  static const std::regex record(R"(^record (\d+) \(file offset \d+\)$)");
  std::istringstream in(out);
  std::string line, prefix;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, record)) {
      prefix = m[1].str() + ".";
    } else if (std::regex_match(line, m, field)) {
      fields[prefix + m[2].str()] = m[3].str();
      fields["@" + prefix + m[2].str()] = m[1].str();  // the offset printed
    }
  }
  return fields;
}

// The value as printed for a text: in double quotes.
inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace vorn::test
