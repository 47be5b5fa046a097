/*
 * Checks how environment variables are looked up, by exact name and in any case, and how standard
 * output is written and recognised as a terminal. The lookups run against real variables that
 * scoped objects set in the test process. The output test points descriptor 1 first at a pipe,
 * whose bytes it reads back, and then at a pseudo-terminal.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/link_test_util.h"
#include "platform/pty_pair.h"

namespace vorn {
namespace {

// Sets a variable for the test's lifetime.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  // Unsets instead of restoring an earlier value, so use names that nothing else needs.
  ~ScopedVariable() { unsetenv(name_.c_str()); }

 private:
  std::string name_;
};

TEST(EnvironmentValue, NullWhenUnsetAndTheValueEvenWhenEmpty) {
  unsetenv("VORN_TEST_UNSET");
  EXPECT_EQ(EnvironmentValue("VORN_TEST_UNSET"), nullptr);
  ScopedVariable empty("VORN_TEST_EMPTY", "");
  ASSERT_NE(EnvironmentValue("VORN_TEST_EMPTY"), nullptr);
  EXPECT_STREQ(EnvironmentValue("VORN_TEST_EMPTY"), "");
  ScopedVariable set("VORN_TEST_SET", "C:\\RA");
  ASSERT_NE(EnvironmentValue("VORN_TEST_SET"), nullptr);
  EXPECT_STREQ(EnvironmentValue("VORN_TEST_SET"), "C:\\RA");
  // The name is matched exactly.
  EXPECT_EQ(EnvironmentValue("vorn_test_set"), nullptr);
}

TEST(EnvNoCase, MatchesTheNameInAnyCase) {
  ScopedVariable lower("vorn_test_dir", "/srv/bbs/ra");
  // Stored in mixed case, so neither lookup of it below can succeed by an exact match.
  ScopedVariable mixed("Vorn_Test_Chat", "ANS");
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"vorn_test_dir", "/srv/bbs/ra"},
      {"VORN_TEST_DIR", "/srv/bbs/ra"},
      {"Vorn_Test_Dir", "/srv/bbs/ra"},
      {"VORN_TEST_CHAT", "ANS"},
      {"vorn_test_chat", "ANS"},
      {"VORN_TEST_NONE", ""},
      {"VORN_TEST_DI", ""},   // a name is matched whole
  };
  for (const auto& c : cases) EXPECT_EQ(EnvNoCase(c.name), c.value) << c.name;
}

TEST(EnvNoCase, TheExactNameWinsOverAnotherSpelling) {
  ScopedVariable upper("VORN_TEST_BOTH", "exact");
  ScopedVariable lower("vorn_test_both", "other");
  EXPECT_EQ(EnvNoCase("VORN_TEST_BOTH"), "exact");
  EXPECT_EQ(EnvNoCase("vorn_test_both"), "other");
}

// Puts `fd` in place of standard output for the test's lifetime.
class ScopedStandardOutput {
 public:
  explicit ScopedStandardOutput(int fd) {
    // Text already buffered belongs to the old output; unflushed, it would come out on `fd`.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
  }
  ~ScopedStandardOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(StandardOutput, WrittenOutWhenFlushedAndATerminalOnlyWhenItIsOne) {
  const std::string text = test::Bin("ok    RA: \0\"set\"\n");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    ScopedStandardOutput on_pipe(pipe_fds[1]);
    EXPECT_FALSE(StandardOutputIsTerminal());
    WriteStandardOutput(text);
    FlushStandardOutput();
  }
  // The last write end: the scope above has already taken descriptor 1 off the pipe. ReadExactly
  // asks for 18 bytes where 17 were written, and needs end of file to return without waiting out
  // its limit.
  close(pipe_fds[1]);
  // Every byte as given, a NUL among them, and nothing more.
  EXPECT_EQ(test::ReadExactly(pipe_fds[0], text.size() + 1), text);
  close(pipe_fds[0]);

  test::PtyPair pty;
  // Declared after `pty`, so standard output is restored before the slave closes.
  ScopedStandardOutput on_terminal(pty.slave());
  EXPECT_TRUE(StandardOutputIsTerminal());
}

}  // namespace
}  // namespace vorn
