// The layers of src/: every include goes down the order src/README.md
// gives, which tools/include_matrix.sh checks; and the check itself, on
// small trees that break the order in each way it looks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace vorn::test {
namespace {

std::string MatrixTool() { return VORN_SOURCE_DIR "/tools/include_matrix.sh"; }

TEST(IncludeLayers, EveryIncludeOfTheSourceTreeGoesDownTheOrder) {
  const ToolResult r = RunTool(MatrixTool(), {"--check", VORN_SOURCE_DIR "/src"}, true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("every include goes down the order"), std::string::npos) << r.out;
}

// A tree of three layers, low below mid below high, each with a header and
// a source file, plus what a case adds.
struct TreeCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // path under src/, contents
  int status;
  std::vector<std::string> said;  // lines of the output, each found whole
};

TEST(IncludeLayers, TheCheckFindsEveryWayOfBreakingTheOrder) {
  const std::string kReadme =
      "# Layers\n\n1. `low/` the bottom\n2. `mid/` the middle\n3. `high/` the top\n";
  const TreeCase cases[] = {
      {"includes that go down pass",
       {{"high/a.cpp", "#include \"high/a.h\"\n#include \"mid/b.h\"\n#include \"low/c.h\"\n"},
        {"mid/b.cpp", "#include <vector>\n#include \"low/c.h\"\n#include \"vterm/x.h\"\n"}},
       0,
       {"every include goes down the order"}},
      {"an include that goes up",
       {{"low/c.cpp", "#include \"low/c.h\"\n\n#include \"mid/b.h\"\n"}},
       1,
       {"goes up: src/low/c.cpp:3 includes mid/b.h: low/ is below mid/"}},
      {"two folders that include each other",
       {{"mid/b.cpp", "#include \"high/a.h\"\n"}, {"high/a.cpp", "#include \"mid/b.h\"\n"}},
       1,
       {"goes up: src/mid/b.cpp:1 includes high/a.h: mid/ is below high/",
        "both ways: high/ and mid/ include each other"}},
      {"a folder the order does not name",
       {{"extra/d.cpp", "#include \"low/c.h\"\n"}},
       1,
       {"not in the order: src/extra/ (add it to the list in src/README.md)"}},
      {"a header that includes upward counts as well",
       {{"low/c.h", "#pragma once\n  #  include \"high/a.h\"\n"}},
       1,
       {"goes up: src/low/c.h:2 includes high/a.h: low/ is below high/"}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tree;
    tree.Write("src/README.md", kReadme);
    for (const char* layer : {"low", "mid", "high"}) {
      tree.Write(std::string("src/") + layer + "/x.h", "#pragma once\n");
    }
    for (const auto& [path, text] : c.files) tree.Write("src/" + path, text);
    const ToolResult r = RunTool(MatrixTool(), {"--check", tree.File("src")}, true);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& line : c.said) {
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
    }
  }
}

TEST(IncludeLayers, TheMatrixCountsIncludesAndMarksTheOnesThatGoUp) {
  TempDir tree;
  tree.Write("src/README.md", "1. `low/` the bottom\n2. `high/` the top\n");
  tree.Write("src/high/a.cpp", "#include \"low/c.h\"\n#include \"low/d.h\"\n#include \"high/a.h\"\n");
  tree.Write("src/low/c.cpp", "#include \"high/a.h\"\n");
  const ToolResult r = RunTool(MatrixTool(), {tree.File("src")}, true);
  // Without --check the matrix alone, and no failure.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "includes        low     high\n"
            "high              2        -\n"
            "low               -       1!\n");
}

}  // namespace
}  // namespace vorn::test
