// Who changes what in src/: the operating system is reached only from
// platform/ and every module's state is changed only by the files the table
// of src/README.md names, which tools/owner_check.sh checks; and the check
// itself, on small trees that break each of its rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace vorn::test {
namespace {

// Runs the ownership script on the real source tree and on small trees in temporary directories,
// and compares its exit status and output with what is expected. A base tree that passes is
// written first and a case's files over it, so a reported problem comes from the case's own
// change. The tests expect status 0 when the rules hold, 1 when the script reports problems, and 2
// when it refuses the tree or the rule names. The last test leaves the base out to see what the
// script does without the table.
std::string OwnerTool() { return VORN_SOURCE_DIR "/tools/owner_check.sh"; }

// Both rules on the real tree: a write from a file its row does not name, or
// an operating-system call outside platform/, fails the suite.
TEST(OwnerCheck, TheSourceTreeKeepsToItsOwners) {
  // No --rules argument here, so the operating-system rules and the state rules both run.
  const ToolResult r = RunTool(OwnerTool(), {VORN_SOURCE_DIR "/src"}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  // The output is compared whole, so an additional line fails the test even when the status is 0.
  EXPECT_EQ(r.out, "every file keeps to its own state and the operating system stays in platform/\n");
}

// A tree where every rule holds: a door record with one writer accessor and
// rows for its members, a module keeping its own record, start-up writing its
// fields, and platform/ calling the system. What a case writes replaces or
// adds to it.
const char kTable[] =
    "# Layers\n\n1. `state/` the record\n\n"
    "## Who changes what\n\n"
    "| state | kept in | changed only by |\n"
    "|---|---|---|\n"
    "| `ChangeDoor()`: put back at a reset | `state/door.cpp` | `state/door.cpp` |\n"
    "| `ChangeDoor().speed`, `ChangeDoor().log.name` | | `door/start.cpp` |\n"
    "| `ChangeDoor().log` | | `door/start.cpp`, `input/keys.cpp` |\n"
    "| `ChangeMenu().items` | | `door/start.cpp` |\n"
    "| `KeysState` | `input/keys.cpp` | `input/keys.cpp` |\n";

const std::vector<std::pair<std::string, std::string>> kPassingTree = {
    {"README.md", kTable},
    {"state/door.h",
     "#pragma once\n\n"
     "struct DoorRecord {\n  int speed = 0;\n  Log log;\n};\n\n"
     "namespace door_detail {\n"
     "// The record; read it through Door().\n"
     "extern DoorRecord record;\n"
     "}  // namespace door_detail\n\n"
     "inline const DoorRecord& Door() { return door_detail::record; }\n"
     "inline DoorRecord& ChangeDoor() { return door_detail::record; }\n"
     "void ResetDoor();\n"},
    {"state/door.cpp",
     "#include \"state/door.h\"\n\n"
     "namespace door_detail {\nDoorRecord record;\n}  // namespace door_detail\n\n"
     "void ResetDoor() { ChangeDoor() = DoorRecord{}; }\n"},
    {"input/keys.h",
     "#pragma once\n\n#include <string>\n\n"
     "const KeysState& Keys();\n"
     "// For the tests.\n"
     "KeysState& KeysForTests();\n"
     "const std::string& KeyName(int scan);\n"},
    {"input/keys.cpp",
     "#include \"input/keys.h\"\n\n"
     "namespace {\nKeysState state;\n}  // namespace\n\n"
     "const KeysState& Keys() { return state; }\n"
     "KeysState& KeysForTests() { return state; }\n"
     "void LogKey() { ChangeDoor().log.set_size(1); }\n"},
    {"door/start.cpp",
     "/* getenv(\"RA\") in a comment,\n"
     "   #include <cstdio> too */\n"
     "#include <vector>\n\n"
     "namespace {\n"
     "constexpr int kBaud = 2400;\n"
     "const char* const kName = \"start\";\n"
     "}  // namespace\n\n"
     "void Start() {\n"
     "  ChangeDoor().speed = kBaud;  // getenv(\"RA\")\n"
     "  ChangeDoor().log.set_name(\"system(\\\"ls\\\") getenv(\");\n"
     "  ChangeMenu().items.clear();\n"
     "  static const int kTries = 3;\n"
     "  const char quote = '\"';\n"
     "  const int big = 1'000'000;\n"
     "  if (Door().speed > 0 && std::string(\"&d = ChangeDoor()\").empty()) return;\n"
     "  if (kBaud > 0 && Read(ChangeDoor().log.data())) return;\n"
     "}\n\n"
     "const char* Help() {\n"
     "  return R\"(Run system(1) and getenv(3);\n"
     "int shown = 1;\n"
     ")\";\n"
     "}\n"},
    {"platform/env.cpp",
     "#include <unistd.h>\n\n#include <cstdio>\n#include <cstdlib>\n\n"
     "extern char** environ;\n\n"
     "const char* Value() { return std::getenv(\"RA\"); }\n"
     "int Run() { return std::system(\"true\"); }\n"},
};

// One change to the passing tree and the answer the script must give to it. A file is replaced as
// a whole, so a case that rewrites input/keys.h or README.md has to bring along whatever it still
// wants from the old contents; the stale-row case does so by adding its row to kTable.
struct OwnerCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // path under src/, contents
  int status;
  // A "1 problem(s)" entry pins the count as well, which shows that the script reports nothing
  // beyond the expected problem. Left empty together with status 0, it asks for the exact message
  // of a full pass.
  std::vector<std::string> said;  // lines of the output, each found whole
  // Placed ahead of the tree's path on the command line. Empty, as in most cases, it leaves the
  // script to run both sets of rules.
  std::vector<std::string> rules = {};  // --rules, when named
};

// Beside the violations stand near misses that have to pass, such as h.system() and Ra::getenv(),
// which are not calls of the system's functions. Binding a name to a writer's record is a problem
// in itself: in that case the later d.speed = 1 is not reported separately, and the count stays at
// 1.
TEST(OwnerCheck, TheCheckFindsEveryWayOfBreakingIt) {
  const OwnerCase cases[] = {
      {"owners changing their own members pass", {}, 0,
       {"every file keeps to its own state and the operating system stays in platform/"}},
      {"a system header outside platform/",
       {{"door/x.cpp", "#include <vector>\n#include <cstdio>\n"}}, 1,
       {"os header: src/door/x.cpp:2 includes <cstdio>: only src/platform/ calls the operating system",
        "1 problem(s)"}},
      {"a POSIX header outside platform/", {{"input/x.cpp", "  #  include <sys/stat.h>\n"}}, 1,
       {"os header: src/input/x.cpp:1 includes <sys/stat.h>: only src/platform/ calls the operating system"}},
      {"getenv outside platform/",
       {{"door/x.cpp", "const char* Ra() { return std::getenv(\"RA\"); }\n"}}, 1,
       {"os call: src/door/x.cpp:1: getenv: only src/platform/ calls the operating system"}},
      {"the environment by name outside platform/",
       {{"door/x.cpp", "\nchar** Env() { return environ; }\n"}}, 1,
       {"os call: src/door/x.cpp:2: environ: only src/platform/ calls the operating system"}},
      {"a shell command outside platform/", {{"door/x.cpp", "void Run() { ::system(\"ls\"); }\n"}}, 1,
       {"os call: src/door/x.cpp:1: system: only src/platform/ calls the operating system"}},
      {"a member named like a system call is no call of it",
       {{"door/x.cpp", "void Run(Host& h) { h.system(); h->popen(); Ra::getenv(); }\n"}}, 0, {}},
      {"a writer in a file its row does not name",
       {{"input/x.cpp", "void F() {\n  ChangeDoor().speed = 1;\n}\n"}}, 1,
       {"writer: src/input/x.cpp:2: ChangeDoor().speed is changed only by door/start.cpp"}},
      {"the row of the longest prefix decides, a last set_ dropped",
       {{"input/keys.cpp",
         "namespace {\nKeysState state;\n}  // namespace\n"
         "void F() { ChangeDoor().log.set_size(2); ChangeDoor().log.set_name(\"k\"); }\n"}},
       1,
       {"writer: src/input/keys.cpp:4: ChangeDoor().log.name is changed only by door/start.cpp",
        "1 problem(s)"}},
      {"a writer with no row", {{"door/start.cpp", "void F() { ChangeDoor().baud = 1; }\n"}}, 1,
       {"writer: src/door/start.cpp:1: ChangeDoor().baud has no row in src/README.md"}},
      {"a whole record changed outside the row that allows it",
       {{"door/start.cpp", "void F() { Use(ChangeDoor()); }\n"}}, 1,
       {"writer: src/door/start.cpp:1: ChangeDoor() is changed only by state/door.cpp"}},
      {"a writer with no member and no row of its own",
       {{"door/start.cpp", "void F() { Use(ChangeMenu()); }\n"}}, 1,
       {"writer: src/door/start.cpp:1: ChangeMenu() names no member"}},
      {"a name bound to a writer's record",
       {{"door/start.cpp", "void F() {\n  DoorRecord& d = ChangeDoor();\n  d.speed = 1;\n}\n"}}, 1,
       {"writer: src/door/start.cpp:2: a name bound to a writer's record", "1 problem(s)"}},
      {"a pointer bound to a writer's member",
       {{"door/start.cpp", "void F() { auto* log = &ChangeDoor().log; }\n"}}, 1,
       {"writer: src/door/start.cpp:1: a name bound to a writer's record"}},
      {"a test accessor called in src/", {{"door/x.cpp", "void F() { KeysForTests().count = 0; }\n"}}, 1,
       {"tests only: src/door/x.cpp:1 calls KeysForTests(), which only the tests may"}},
      {"a digit separator opens no character literal",
       {{"door/x.cpp", "void F() { const int big = 1'000; KeysForTests().count = big; }\n"}}, 1,
       {"tests only: src/door/x.cpp:1 calls KeysForTests(), which only the tests may"}},
      {"a const_cast", {{"door/x.cpp", "void F() { const_cast<KeysState&>(Keys()).count = 1; }\n"}}, 1,
       {"const_cast: src/door/x.cpp:1"}},
      {"a header handing out a non-const reference",
       {{"input/keys.h", "#pragma once\n\nKeysState& Keys();\nKeysState& KeysForTests();\n"}}, 1,
       {"hands out state: src/input/keys.h:3: KeysState& Keys();", "1 problem(s)"}},
      {"an extern object", {{"input/keys.h", "#pragma once\n\nextern KeysState keys;\n"}}, 1,
       {"extern state: src/input/keys.h:3: extern KeysState keys;"}},
      {"the record's private name used outside its files",
       {{"door/x.cpp", "int Speed() { return door_detail::record.speed; }\n"}}, 1,
       {"private: src/door/x.cpp:1 names door_detail::, which only state/door.cpp, state/door.h may"}},
      {"state at namespace scope in a file the table does not name",
       {{"door/x.cpp", "namespace {\nint calls = 0;\n}  // namespace\n"}}, 1,
       {"hidden state: src/door/x.cpp:2: int calls = 0; (name src/door/x.cpp in src/README.md)"}},
      {"a static in a function of such a file",
       {{"door/x.cpp", "int Next() {\n  static int n;\n  return ++n;\n}\n"}}, 1,
       {"hidden state: src/door/x.cpp:2: static int n; (name src/door/x.cpp in src/README.md)"}},
      {"a pointer to const is a variable, and so is a braced one",
       {{"door/x.cpp",
         "const char* g_last = nullptr;\nstd::vector<const char*> g_seen{1, 2};\n"
         "alignas(64) char g_stack[4096];\n"}},
       1,
       {"hidden state: src/door/x.cpp:1: const char* g_last = nullptr; (name src/door/x.cpp in src/README.md)",
        "hidden state: src/door/x.cpp:2: std::vector<const char*> g_seen{1, 2}; (name src/door/x.cpp in src/README.md)",
        "hidden state: src/door/x.cpp:3: alignas(64) char g_stack[4096]; (name src/door/x.cpp in src/README.md)",
        "3 problem(s)"}},
      {"state in a header",
       {{"input/keys.h", "#pragma once\n\ninline int g_count = 0;\n"}}, 1,
       {"hidden state: src/input/keys.h:3: inline int g_count = 0; (keep it in a source file named in "
        "src/README.md)"}},
      {"a row naming a file that is not there",
       {{"README.md", std::string(kTable) + "| `OldState` | `door/old.cpp` | `door/old.cpp` |\n"}}, 1,
       {"stale row: src/README.md names src/door/old.cpp, which is not in the tree"}},
      {"the operating system's rules alone",
       {{"door/x.cpp", "#include <ctime>\nvoid F() { ChangeDoor().speed = 1; }\n"}}, 1,
       {"os header: src/door/x.cpp:1 includes <ctime>: only src/platform/ calls the operating system",
        "1 problem(s)"},
       {"--rules", "os"}},
      {"the state's rules alone",
       {{"door/x.cpp", "#include <ctime>\n"}}, 0,
       {"every file keeps to its own state"},
       {"--rules", "state"}},
  };
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case: many of them write door/x.cpp, and one left over from an
    // earlier case would add its problems to the next.
    TempDir tree;
    for (const auto& [path, text] : kPassingTree) tree.Write("src/" + path, text);
    // Has to come after the passing tree. The other way round, the base copies of README.md,
    // input/keys.h or door/start.cpp would overwrite the case's own, and the problem it plants
    // would be gone.
    for (const auto& [path, text] : c.files) tree.Write("src/" + path, text);
    // Copied because the case is const and the path still has to be added: for the case of the
    // operating system's rules this gives --rules, os, then the tree.
    std::vector<std::string> args = c.rules;
    args.push_back(tree.File("src"));
    const ToolResult r = RunTool(OwnerTool(), args, true);
    // EXPECT rather than ASSERT, so that after a mismatch the remaining lines and cases are still
    // checked, with SCOPED_TRACE naming the case.
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& line : c.said) {
      // The newline ties the entry to the end of an output line. That is how "every file keeps to
      // its own state" tells the state rules alone from both sets, whose message goes on after
      // "state".
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
    }
    // A passing case that lists its own lines is left out, because with --rules state the message
    // is a shorter one.
    if (c.status == 0 && c.said.empty()) {
      EXPECT_EQ(r.out, "every file keeps to its own state and the operating system stays in platform/\n");
    }
  }
}

// Two refusals, both with status 2: state rules with no table to read the owners from, and a rule
// name the script does not know. Status 1 stays reserved for problems found in a tree, so a caller
// can tell the two apart.
TEST(OwnerCheck, ATreeWithoutTheTableIsRefusedForTheStateRules) {
  TempDir tree;
  // The README is there but lacks the section, so it is the missing table that is tested, not a
  // missing file.
  tree.Write("src/README.md", "# Layers\n");
  // With a table this line would be reported as hidden state with status 1; the 2 expected below
  // shows that the script refuses instead of judging it.
  tree.Write("src/door/x.cpp", "int calls = 0;\n");
  const ToolResult state = RunTool(OwnerTool(), {tree.File("src")}, true);
  EXPECT_EQ(state.status, 2) << state.out;
  EXPECT_NE(state.out.find("has no \"## Who changes what\" table"), std::string::npos) << state.out;
  // The operating-system rules need no table, and door/x.cpp neither includes a system header nor
  // calls the system, so the same tree passes.
  const ToolResult os = RunTool(OwnerTool(), {"--rules", "os", tree.File("src")}, true);
  EXPECT_EQ(os.status, 0) << os.out;
  // One known name does not save the list. Since os alone has just passed on this tree, the
  // refusal comes from the argument and not from the files.
  const ToolResult unknown = RunTool(OwnerTool(), {"--rules", "os,owners", tree.File("src")}, true);
  EXPECT_EQ(unknown.status, 2) << unknown.out;
}

}  // namespace
}  // namespace vorn::test
