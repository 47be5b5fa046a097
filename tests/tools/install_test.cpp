// What a sysop installs: cmake --install into a prefix (the door, its manual
// page, the README), the manual page as man renders it, and the Debian
// package cpack makes, installed and removed in a scratch root with a
// package database of its own (the machine's is never touched).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tool_run.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

ToolResult Shell(const std::string& command) { return RunTool("/bin/sh", {"-c", command}, true); }

// The page as a reader sees it: man's rendering, 80 columns, no pager.
ToolResult RenderedPage(const std::string& page) {
  // Written to a pipe, man leaves out the bold and the underlining.
  return Shell("MANWIDTH=80 man --warnings -l -P cat " + ShellQuote(page));
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolResult r = RunTool(VORN_CMAKE, {"--install", VORN_BINARY_DIR, "--prefix", prefix.path()}, true);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string Page() const { return prefix.File("share/man/man1/valdorin.1"); }
  TempDir prefix;
};

TEST_F(InstallTest, TheDoorItsManualPageAndTheReadmeAndNothingElse) {
  EXPECT_EQ(FilesUnder(prefix.path()),
            (std::set<std::string>{"bin/valdorin", "share/man/man1/valdorin.1", "share/doc/valdorin/README.md"}));
  struct stat st;
  ASSERT_EQ(stat(prefix.File("bin/valdorin").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXOTH, 0u) << "everyone may run the door";
  EXPECT_EQ(ReadWhole(prefix.File("share/doc/valdorin/README.md")), ReadWhole(VORN_SOURCE_DIR "/README.md"));

  // The installed door answers, and its help names the README installed
  // beside it, not the source tree's.
  const ToolResult version = RunTool(prefix.File("bin/valdorin"), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("valdorin ", 0), 0u) << version.out;
  const ToolResult help = RunTool(prefix.File("bin/valdorin"), {"--help"});
  EXPECT_NE(help.out.find(prefix.File("share/doc/valdorin/README.md")), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("valdorin(1)"), std::string::npos) << help.out;
}

TEST_F(InstallTest, TheManualPageRendersWithoutAWarning) {
  // groff's own check of the macros and the text, every warning on.
  const ToolResult groff = RunTool("groff", {"-man", "-ww", "-z", Page()}, true);
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.out, "") << "groff warns";
  const ToolResult shown = Shell("MANWIDTH=80 man --warnings -l -P cat " + ShellQuote(Page()) + " 2>&1 >/dev/null");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, "") << "man warns";

  const ToolResult page = RenderedPage(Page());
  ASSERT_EQ(page.status, 0) << page.out;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "THE CALLER'S LINE",
                              "FILES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
    EXPECT_NE(page.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  }
  // The version in its footer is the program's.
  const ToolResult version = RunTool(prefix.File("bin/valdorin"), {"--version"});
  const std::string number = version.out.substr(9, version.out.find(' ', 9) - 9);
  EXPECT_NE(page.out.find("valdorin " + number), std::string::npos) << number;
}

// Every variable of the README's table and every kind of line, in the
// README, in --help and in the manual page alike.
TEST_F(InstallTest, TheReadmeHelpAndManualPageNameEveryVariableAndKindOfLine) {
  const std::string readme = ReadWhole(VORN_SOURCE_DIR "/README.md");
  std::vector<std::string> names;
  static const std::regex row(R"(^\| `([A-Za-z_<>]+)` \|)");
  std::istringstream in(readme);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, row)) names.push_back(m[1].str());
  }
  ASSERT_GE(names.size(), 8u);
  // The manual page writes a placeholder in italics, which is only its
  // letter in plain text: VORN_COM<n> is VORN_COMn there.
  auto in_page = [](std::string name) { return std::regex_replace(name, std::regex("<([a-zA-Z])>"), "$1"); };
  for (const char* kind : {"stdio", "fd:", "listen:", "connect:", "unix:", ",raw", ",telnet", ",utf8", ",cp437",
                           "[::1]", "/dev/ttyS", "VORN_CONSOLE=none"}) {
    names.push_back(kind);
  }
  const std::string help = RunTool(prefix.File("bin/valdorin"), {"--help"}).out;
  const std::string page = RenderedPage(Page()).out;
  for (const std::string& name : names) {
    EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
    EXPECT_NE(help.find(name), std::string::npos) << name << " is not in --help";
    EXPECT_NE(page.find(in_page(name)), std::string::npos) << name << " is not in the manual page";
  }
}

TEST(PackageTest, TheDebianPackageInstallsAndRemovesCleanly) {
  TempDir work;
  const ToolResult made = RunTool(VORN_CPACK, {"--config", VORN_BINARY_DIR "/CPackConfig.cmake", "-G", "DEB",
                                               "-B", work.path()},
                                  true);
  ASSERT_EQ(made.status, 0) << made.out;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(work.path())) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << made.out;

  // Its files: the door, the page and the README under /usr, in
  // directories; owned by root, whoever built it.
  const ToolResult listed = RunTool("dpkg-deb", {"-c", deb}, true);
  ASSERT_EQ(listed.status, 0) << listed.out;
  std::set<std::string> files;
  std::istringstream rows(listed.out);
  std::string row;
  while (std::getline(rows, row)) {
    EXPECT_NE(row.find(" root/root "), std::string::npos) << row;
    if (row[0] != 'd') files.insert(row.substr(row.rfind(' ') + 1));
  }
  EXPECT_EQ(files, (std::set<std::string>{"./usr/bin/valdorin", "./usr/share/man/man1/valdorin.1",
                                          "./usr/share/doc/valdorin/README.md"}));

  // Its control fields; the version is the program's. No maintainer
  // script: installing runs nothing of the package's.
  const ToolResult fields = RunTool("dpkg-deb", {"-f", deb, "Package", "Version", "Depends", "Maintainer"}, true);
  EXPECT_NE(fields.out.find("Package: valdorin\n"), std::string::npos) << fields.out;
  // Its dependencies come from the libraries the program links: the C
  // library's package where it links the C library (a static program has
  // none to name).
  const bool links_libc =
      RunTool("readelf", {"-d", VORN_BINARY_DIR "/valdorin"}, true).out.find("[libc.so.6]") != std::string::npos;
  const std::size_t depends = fields.out.find("Depends: ");
  const std::string depends_line =
      depends == std::string::npos ? "" : fields.out.substr(depends, fields.out.find('\n', depends) - depends);
  EXPECT_EQ(depends_line.find("libc6") != std::string::npos, links_libc) << fields.out;
  const std::string version = RunTool(VORN_BINARY_DIR "/valdorin", {"--version"}).out;
  EXPECT_NE(fields.out.find("Version: " + version.substr(9, version.find(' ', 9) - 9) + "\n"), std::string::npos)
      << fields.out << version;
  ASSERT_EQ(RunTool("dpkg-deb", {"-e", deb, work.File("control")}, true).status, 0);
  for (const char* script : {"preinst", "postinst", "prerm", "postrm"}) {
    EXPECT_FALSE(fs::exists(work.File("control/") + script)) << script;
  }

  // Installed into a scratch root with a package database of its own (the
  // libraries it depends on are the machine's, which that database does not
  // list), then removed: every file comes and goes with it.
  const std::string root = work.File("root");
  fs::create_directories(root + "/var/lib/dpkg/info");
  fs::create_directories(root + "/var/lib/dpkg/updates");
  std::ofstream(root + "/var/lib/dpkg/status").close();
  const std::vector<std::string> dpkg = {"--root=" + root, "--force-depends", "--force-not-root", "--log=/dev/null"};
  auto run_dpkg = [&](std::vector<std::string> args) {
    std::vector<std::string> all = dpkg;
    all.insert(all.end(), args.begin(), args.end());
    return RunTool("dpkg", all, true);
  };
  const ToolResult installed = run_dpkg({"-i", deb});
  ASSERT_EQ(installed.status, 0) << installed.out;
  EXPECT_EQ(FilesUnder(root + "/usr"),
            (std::set<std::string>{"bin/valdorin", "share/man/man1/valdorin.1", "share/doc/valdorin/README.md"}));
  EXPECT_NE(run_dpkg({"-s", "valdorin"}).out.find("Status: install ok installed"), std::string::npos);
  const ToolResult runs = RunTool(root + "/usr/bin/valdorin", {"--version"});
  EXPECT_EQ(runs.out, version);
  EXPECT_EQ(RenderedPage(root + "/usr/share/man/man1/valdorin.1").status, 0);

  const ToolResult removed = run_dpkg({"--purge", "valdorin"});
  ASSERT_EQ(removed.status, 0) << removed.out;
  EXPECT_EQ(FilesUnder(root + "/usr"), std::set<std::string>{});
  EXPECT_EQ(run_dpkg({"-s", "valdorin"}).status, 1) << "the package is gone from the scratch database";
}

}  // namespace
}  // namespace vorn::test
