// The sample host system writer, checked byte by byte at the offsets the
// file formats give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tool_run.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Going through unsigned char keeps bytes above 0x7F from turning negative, and at() throws past
// the end, so a file that is too short fails the test instead of reading stray memory.
unsigned U8(const std::string& b, std::size_t off) { return static_cast<unsigned char>(b.at(off)); }
// Low byte first: the bytes 0x40 0x83 give 0x8340, which is 33600.
unsigned U16(const std::string& b, std::size_t off) { return U8(b, off) | (U8(b, off + 1) << 8); }
std::int32_t I32(const std::string& b, std::size_t off) {
  // The halves are joined as unsigned values and converted last, so a set top bit shifts no signed
  // number; four 0xFF bytes come out as -1.
  return static_cast<std::int32_t>(U16(b, off) | (U16(b, off + 2) << 16));
}
// A stored string is a length byte followed by its characters, so off points at the length: 3 'A'
// 'n' 'n' gives "Ann". Whatever follows the counted characters in the field is left out.
std::string Str(const std::string& b, std::size_t off) { return b.substr(off + 1, U8(b, off)); }

// Splits at CR LF pairs. A closing pair adds no empty last line, so "a\r\nb\r\n" gives two lines,
// and a tail without a pair is kept as a line. A lone LF does not split: it stays inside its line
// and so shows up in the comparisons.
std::vector<std::string> DosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Runs the sample writer as a separate program and reads back what it left on disk. GoogleTest
// builds a new fixture for each test, so tests share no files, while several Write calls inside
// one test go to the same root, one over the other.
class SampleSystemTest : public ::testing::Test {
 protected:
  // Writes a sample system into a fresh directory; the result's output is
  // the program's summary.
  ToolResult Write(std::vector<std::string> options = {}) {
    // The target directory has to come ahead of the options. Standard error is merged in, so that
    // r.out also holds the messages of a refused run.
    options.insert(options.begin(), root());
    return RunTool(SampleSystemTool(), options, true);
  }
  std::string root() const { return tmp.File("bbs"); }
  std::string Read(const std::string& rel) const { return tmp.Read("bbs/" + rel); }
  bool Exists(const std::string& rel) const { return fs::exists(root() + "/" + rel); }
  // file_size throws when the file is missing, so check Exists first.
  std::uintmax_t Size(const std::string& rel) const { return fs::file_size(root() + "/" + rel); }

  // Tests also use it directly for paths outside root(), such as the lower-case tree.
  TempDir tmp;
};

TEST_F(SampleSystemTest, WritesEveryFileOfASingleLineLocalSystem) {
  const ToolResult r = Write();
  ASSERT_EQ(r.status, 0) << r.out;
  // Sizes given as products are record count times record length. Other tests step through these
  // files with the same lengths: 80 for LIMITS.RA, 214 for USERON.BBS and 464 for LOGIN.MNU.
  const struct {
    const char* file;
    std::uintmax_t size;
  } sizes[] = {
      {"RA/CONFIG.RA", 6331},      {"RA/MODEM.RA", 1159},        {"RA/LIMITS.RA", 5 * 80},
      {"RA/LANGUAGE.RA", 466},     {"RA/USERON.BBS", 3 * 214},   {"RA/EXITINFO.BBS", 2363},
      {"menus/LOGIN.MNU", 12 * 464},
  };
  for (const auto& s : sizes) {
    // This stops the test at a missing file, before Size would throw on it.
    ASSERT_TRUE(Exists(s.file)) << s.file;
    EXPECT_EQ(Size(s.file), s.size) << s.file;
  }
  for (const char* f : {"RA/DORINFO1.DEF", "RA/LANG/ENGLISH.RAL", "door/VALDORIN.CFG", "door/valdorin.ans"})
    EXPECT_TRUE(Exists(f)) << f;
  for (const char* d : {"RA/TEXT", "RA/SEMA", "RA/MSGBASE", "RA/LANG/TEXT"})
    EXPECT_TRUE(fs::is_directory(root() + "/" + d)) << d;
  // A single-line system keeps its exit files in RA itself; a node directory belongs to the
  // multi-line layout.
  EXPECT_FALSE(Exists("RA/NODE1"));
  // The summary says how to start the door there.
  EXPECT_NE(r.out.find("cd " + root() + "/RA\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("RA=" + root() + "/RA " + root() + "/door/valdorin"), std::string::npos) << r.out;
  // The counterpart is in RemoteMultiLineNodeThree, where the summary of a remote run must name
  // this variable.
  EXPECT_EQ(r.out.find("VORN_COM1"), std::string::npos);
}

TEST_F(SampleSystemTest, ConfigModemAndLimitsAtTheirOffsets) {
  ASSERT_EQ(Write().status, 0);
  const std::string c = Read("RA/CONFIG.RA");
  EXPECT_GE(U16(c, 0), 0x0200u);
  // The directory fields end in a slash, which the log file's path further down does not.
  EXPECT_EQ(Str(c, 1056), root() + "/RA/");  // system directory
  EXPECT_EQ(Str(c, 812), root() + "/RA/TEXT/");
  EXPECT_EQ(Str(c, 995), root() + "/RA/MSGBASE/");
  EXPECT_EQ(Str(c, 3027), root() + "/RA/SEMA/");
  EXPECT_EQ(Str(c, 1410), root() + "/RA/RA.LOG");
  EXPECT_FALSE(Str(c, 1374).empty());  // sysop title
  EXPECT_EQ(U8(c, 1538), 0u);          // single-line
  // Two tables of seven strings, six bytes apart: a length byte and five characters. The last
  // entry of the first table starts at 595 + 36 = 631 and fills the bytes up to 636, right before
  // the second table at 637. Since both strings have five characters, plain text order is enough
  // to compare them.
  for (int day = 0; day < 7; ++day) {
    EXPECT_EQ(Str(c, 595 + 6 * day).size(), 5u) << day;
    EXPECT_EQ(Str(c, 637 + 6 * day).size(), 5u) << day;
    EXPECT_LT(Str(c, 595 + 6 * day), Str(c, 637 + 6 * day)) << day;
  }
  EXPECT_NE(U8(c, 1524), U8(c, 1525));  // status line colours differ

  const std::string m = Read("RA/MODEM.RA");
  EXPECT_EQ(U8(m, 10), 1u);
  EXPECT_EQ(Str(m, 843), "/ARQ");

  const std::string l = Read("RA/LIMITS.RA");
  std::vector<unsigned> levels;
  // The first word of each 80-byte record is its level, so 400 bytes give five levels. A file cut
  // off inside that word would throw in U16.
  for (std::size_t r = 0; r * 80 < l.size(); ++r) levels.push_back(U16(l, r * 80));
  EXPECT_EQ(levels, (std::vector<unsigned>{5, 10, 50, 100, 32000}));
  // Level 100: 90 minutes, its local limit at 26 and its other-speed limit at 24.
  EXPECT_EQ(U16(l, 3 * 80 + 2), 90u);
  // The list just checked puts level 100 in record 3, so its fields count from byte 240; this one
  // is at 266.
  EXPECT_GT(U16(l, 3 * 80 + 26), 0u);
  EXPECT_GT(U16(l, 3 * 80 + 24), U16(l, 3 * 80 + 22));
}

// Checks one local caller in both forms the door can read, the binary EXITINFO.BBS and the text
// DORINFO1.DEF. Values that the options or defaults fix are compared exactly; the others need only
// be filled in or within range.
TEST_F(SampleSystemTest, CallerRecordAtItsOffsets) {
  ASSERT_EQ(Write({"--user", "Ann Other"}).status, 0);
  const std::string e = Read("RA/EXITINFO.BBS");
  EXPECT_EQ(U16(e, 0), 0u);  // local
  EXPECT_EQ(Str(e, 241), "Ann Other");
  EXPECT_FALSE(Str(e, 277).empty());  // location
  EXPECT_FALSE(Str(e, 507).empty());  // handle
  EXPECT_FALSE(Str(e, 628).empty());  // data phone
  EXPECT_FALSE(Str(e, 644).empty());  // voice phone
  // The mask looks at this one bit and leaves the other flags in the byte free.
  EXPECT_EQ(U8(e, 675) & 0x08, 0x08u);  // ANSI
  EXPECT_EQ(I32(e, 681), 0);           // netmail credit
  EXPECT_EQ(U16(e, 691), 100u);         // security
  EXPECT_EQ(U16(e, 723), 24u);          // screen length
  EXPECT_EQ(U8(e, 1156), 1u);           // language
  EXPECT_GE(U8(e, 1157), 1u);           // date format
  EXPECT_LE(U8(e, 1157), 4u);
  EXPECT_EQ(U16(e, 1293), 60u);  // time left
  EXPECT_EQ(U8(e, 2263), 1u);    // status line page
  for (std::size_t off : {666, 1128, 1137, 1146}) {
    const std::string date = Str(e, off);
    // The length must hold before date[2] and date[5] are indexed.
    ASSERT_EQ(date.size(), 8u) << off;
    EXPECT_EQ(date[2], '-');
    EXPECT_EQ(date[5], '-');
  }
  // The ranges the host keeps for itself carry bytes of their own.
  int nonzero = 0;
  // The two ranges hold 199 and 653 bytes, 852 together, of which more than 400 must be nonzero.
  // They stop short of the caller's name at 241 and the connection byte at 1971, so known fields
  // do not help the count.
  for (std::size_t k = 42; k < 241; ++k) nonzero += U8(e, k) != 0;
  for (std::size_t k = 1318; k < 1971; ++k) nonzero += U8(e, k) != 0;
  EXPECT_GT(nonzero, 400);

  const auto dorinfo = DosLines(Read("RA/DORINFO1.DEF"));
  ASSERT_EQ(dorinfo.size(), 13u);
  // A local caller gives COM0; the remote run in the next test gives COM1.
  EXPECT_EQ(dorinfo[3], "COM0");
  // The name is split at the blank: "Ann Other" fills two lines, first name and last name.
  EXPECT_EQ(dorinfo[6], "Ann");
  EXPECT_EQ(dorinfo[7], "Other");
}

TEST_F(SampleSystemTest, RemoteMultiLineNodeThree) {
  ASSERT_EQ(Write().status, 0);  // a single-line sample first, over which the next is written
  const ToolResult r = Write({"--remote", "--multi-line", "--node", "3", "--user", "Ann Other"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The first run put both files into RA. They must be gone after the second, which keeps its own
  // pair in RA/NODE3.
  EXPECT_FALSE(Exists("RA/EXITINFO.BBS"));
  EXPECT_FALSE(Exists("RA/DORINFO1.DEF"));
  const std::string e = Read("RA/NODE3/EXITINFO.BBS");
  ASSERT_EQ(e.size(), 2363u);
  // Above 32767, so the word has to be read as unsigned; as a signed one it would be -31936.
  EXPECT_EQ(U16(e, 0), 33600u);
  EXPECT_EQ(U8(e, 1971), 1u);  // error-free connection
  EXPECT_EQ(DosLines(Read("RA/NODE3/DORINFO1.DEF")).at(3), "COM1");
  const std::string c = Read("RA/CONFIG.RA");
  EXPECT_EQ(U8(c, 1538), 1u);
  // The single-line system has plain RA.LOG in this field; with several lines the name carries the
  // *N macro.
  EXPECT_EQ(Str(c, 1410), root() + "/RA/RA*N.LOG");
  // USERON.BBS: this caller on node 3, two others on nodes 1 and 2.
  const std::string u = Read("RA/USERON.BBS");
  std::map<std::string, unsigned> nodes;
  // Keyed by name, so two records for the same caller would collapse into one. The size check
  // below therefore proves three different names as well as three records.
  for (std::size_t rec = 0; rec * 214 < u.size(); ++rec) nodes[Str(u, rec * 214)] = U8(u, rec * 214 + 72);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes["Ann Other"], 3u);
  std::vector<unsigned> others;
  for (const auto& [name, node] : nodes) {
    if (name != "Ann Other") others.push_back(node);
  }
  // The map runs in name order, which says nothing about node numbers, so they are sorted before
  // the comparison.
  std::sort(others.begin(), others.end());
  EXPECT_EQ(others, (std::vector<unsigned>{1, 2}));
  EXPECT_NE(r.out.find("cd " + root() + "/RA/NODE3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("VORN_COM1="), std::string::npos) << r.out;
}

// As the Remote Access work-alikes on Linux keep a node: the same files with
// every name in lower case, and the paths inside the host's files too (the
// log's *N macro keeps its capital, which the door expands).
TEST_F(SampleSystemTest, LowerCaseNamesThroughout) {
  // Both trees are written with this same list, which leaves the directory and --lower-case as the
  // only differences between the runs.
  const std::vector<std::string> options = {"--remote", "--multi-line", "--node", "2"};
  ASSERT_EQ(Write(options).status, 0);
  const std::string lower = tmp.File("lc");
  std::vector<std::string> lower_options = {lower, "--lower-case"};
  lower_options.insert(lower_options.end(), options.begin(), options.end());
  const ToolResult r = RunTool(SampleSystemTool(), lower_options, true);
  ASSERT_EQ(r.status, 0) << r.out;

  // Collects directories as well as files, relative to dir, so an empty directory missing from
  // either tree is noticed too.
  auto names = [](const std::string& dir) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) found.insert(fs::relative(entry.path(), dir).string());
    return found;
  };
  std::set<std::string> expected;
  for (std::string name : names(root())) {
    // Taking unsigned char keeps the argument within the range std::tolower is defined for.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    expected.insert(name);
  }
  // Equal sets rule out both a missing name and an extra one, including any that kept a capital.
  EXPECT_EQ(names(lower), expected);
  EXPECT_TRUE(fs::exists(lower + "/ra/node2/exitinfo.bbs"));

  // Files that hold no path are the same bytes.
  for (const char* same : {"RA/NODE2/EXITINFO.BBS", "RA/NODE2/DORINFO1.DEF", "RA/USERON.BBS", "RA/MODEM.RA",
                           "RA/LIMITS.RA", "RA/LANG/ENGLISH.RAL", "menus/LOGIN.MNU", "door/valdorin.ans"}) {
    // Neither run passes --seed, so equal bytes in EXITINFO.BBS also depend on the default run
    // being repeatable.
    std::string name = same;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(tmp.Read("lc/" + name), Read(same)) << same;
  }
  // These two files hold paths, which differ between the trees by directory and case, so single
  // values are checked instead of whole files.
  const std::string c = tmp.Read("lc/ra/config.ra");
  EXPECT_EQ(Str(c, 1410), lower + "/ra/ra*N.log");
  EXPECT_EQ(DosLines(tmp.Read("lc/door/valdorin.cfg")).at(0), lower + "/menus/login.mnu");
  EXPECT_NE(r.out.find("cd " + lower + "/ra/node2\n"), std::string::npos) << r.out;
}

// The seed alone decides the filler: the same seed must give the same file even when written over
// an earlier one, and another seed must change it.
TEST_F(SampleSystemTest, SameSeedSameFilesOtherSeedOtherKeptBytes) {
  ASSERT_EQ(Write({"--seed", "7"}).status, 0);
  const std::string first = Read("RA/EXITINFO.BBS");
  ASSERT_EQ(Write({"--seed", "7"}).status, 0);
  EXPECT_EQ(Read("RA/EXITINFO.BBS"), first);
  ASSERT_EQ(Write({"--seed", "8"}).status, 0);
  const std::string other = Read("RA/EXITINFO.BBS");
  EXPECT_NE(other, first);
  // The caller's name and the time left are real data and must not move with the seed. The second
  // is compared as the two raw bytes of its word.
  EXPECT_EQ(Str(other, 241), Str(first, 241));
  EXPECT_EQ(other.substr(1293, 2), first.substr(1293, 2));
}

// Walks the menu record by record and collects the types in use. Types 0 to 4 must all occur, and
// a type above 4 counts as an action. Of the 12 records the first test expects, the header takes
// one and types 1 to 4 at least four, which leaves at most seven actions, inside the bounds of 5
// and 15.
TEST_F(SampleSystemTest, LoginMenuOfMixedItems) {
  ASSERT_EQ(Write().status, 0);
  const std::string menu = Read("menus/LOGIN.MNU");
  // With whole records only, the fixed offsets below stay inside the file.
  ASSERT_EQ(menu.size() % 464, 0u);
  std::set<unsigned> types;
  int actions = 0;
  for (std::size_t r = 0; r * 464 < menu.size(); ++r) {
    const std::size_t base = r * 464;
    const unsigned type = U8(menu, base);
    types.insert(type);
    if (r > 0 && type > 4) ++actions;
    EXPECT_LE(U8(menu, base + 267), 8u) << r;  // hot key length
    // The header item may leave this string empty; the items after it may not.
    if (r > 0) {
      EXPECT_FALSE(Str(menu, base + 131).empty()) << r;
    }
  }
  EXPECT_EQ(U8(menu, 0), 0u);  // record 0: the header item
  for (unsigned t = 0; t <= 4; ++t) EXPECT_TRUE(types.count(t)) << t;
  EXPECT_GE(actions, 5);
  EXPECT_LE(actions, 15);
}

TEST_F(SampleSystemTest, ValdorinCfgAndScreenFile) {
  ASSERT_EQ(Write().status, 0);
  const auto cfg = DosLines(Read("door/VALDORIN.CFG"));
  ASSERT_EQ(cfg.size(), 6u);
  EXPECT_EQ(cfg[0], root() + "/menus/LOGIN.MNU");
  EXPECT_TRUE(fs::exists(cfg[0]));
  const int row = std::stoi(cfg[2]);
  // Converting to a number and back rejects leading zeros, blanks and trailing text: "07" would
  // come back as "7". Text that does not start with a number makes stoi throw, which fails the
  // test too.
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(std::to_string(std::stoi(cfg[i])), cfg[i]);
  EXPECT_LE(std::stoi(cfg[3]), 15);
  EXPECT_LE(std::stoi(cfg[4]), 15);
  EXPECT_LE(std::stoi(cfg[5]), 7);

  const std::string ans = Read("door/valdorin.ans");
  EXPECT_NE(ans.find("\x1B["), std::string::npos);  // colours
  // The screen holds single CP437 bytes, not UTF-8, so one char is enough to find a box character.
  EXPECT_NE(ans.find('\xC9'), std::string::npos);   // box corner
  EXPECT_NE(ans.find('\xCD'), std::string::npos);   // double line
  // Under 24 rows, and all of them above the choice bar's row.
  int rows = 0;
  // Each newline ends a row, so the cursor finishes on row rows + 1. With 20 newlines that is row
  // 21, and the choice bar must be on row 22 or lower down the screen.
  for (char ch : ans) rows += ch == '\n';
  EXPECT_LT(rows + 1, row);
  EXPECT_LT(rows, 24);
}

// The language text file in its stored form: the count, position words W
// with the position W - (W div 256), a colour byte, the characters.
struct RalText {
  std::uint8_t colour = 0;
  std::string raw;  // as stored, filler included
  // Drops filler from the end only; the same bytes inside a text stay. "Aborted." followed by two
  // 0x00 bytes gives "Aborted.".
  std::string text() const {
    std::string t = raw;
    while (!t.empty() && (t.back() == '\0' || t.back() == '\xFF')) t.pop_back();
    return t;
  }
};

// Decodes the whole file into texts numbered from 1 and hands back where text 1 starts, so the
// caller can check that the position table has the right length. It throws when a position lies
// past the end of the file.
std::map<int, RalText> ReadRal(const std::string& f, unsigned& first_position) {
  std::map<int, RalText> texts;
  const unsigned count = U16(f, 0);
  auto pos = [&](unsigned n) {
    // The count takes word 0, so the position word of text n is at byte 2 * n with no adjustment.
    const unsigned w = U16(f, 2 * n);
    // Stored word 1313 has the high byte 5 and so means position 1308.
    return w - (w >> 8);
  };
  first_position = pos(1);
  for (unsigned n = 1; n <= count; ++n) {
    const unsigned start = pos(n);
    // No length is stored: a text runs up to the start of the next one, and the last runs to the
    // end of the file.
    const unsigned end = n == count ? static_cast<unsigned>(f.size()) : pos(n + 1);
    // The colour byte is not counted: from 1308 to 1314 there are 5 characters. Lengths are taken
    // modulo 256, and an empty text still needs its colour byte, because two equal positions would
    // give 255.
    const unsigned len = (end - start - 1) & 0xFF;
    texts[static_cast<int>(n)] = RalText{static_cast<std::uint8_t>(f.at(start)), f.substr(start + 1, len)};
  }
  return texts;
}

TEST_F(SampleSystemTest, LanguageFilesCarryTheDefaultTexts) {
  ASSERT_EQ(Write().status, 0);
  const std::string lang = Read("RA/LANGUAGE.RA");
  EXPECT_EQ(Str(lang, 0), "English");
  const std::string ral_path = Str(lang, 22);
  EXPECT_EQ(ral_path, root() + "/RA/LANG/ENGLISH.RAL");
  EXPECT_TRUE(fs::exists(ral_path));
  EXPECT_TRUE(fs::is_directory(Str(lang, 144)));

  const std::string ral = Read("RA/LANG/ENGLISH.RAL");
  unsigned first = 0;
  const auto texts = ReadRal(ral, first);
  // The lookups with at() further down throw on a missing number, so the count is settled first.
  ASSERT_EQ(texts.size(), 653u);
  // Text 1 starts right after the count and the 653 position words, which
  // takes a stored word above the position itself.
  EXPECT_EQ(first, 2u + 2 * 653);
  EXPECT_NE(U16(ral, 2), first);

  // The blanks place the column heads of text 169: "Line" at 29, "BaudRate" at 36, "Status" at 47
  // and "Location" at 58, for 66 characters in all. The two checks after the loop guard this
  // layout.
  const std::string blanks25(25, ' ');
  const std::map<int, std::string> defaults = {
      {1, "Y Yes"}, {2, "N No"},
      {37, "Sorry, but your access to this system has been suspended by the sysop."},
      {40, "minutes"}, {64, "Sorry, daily time limit exceeded -- call back tomorrow."},
      {65, "WARNING -- Time remaining:"}, {66, "* User Inactivity Timeout, Disconnecting *"},
      {67, "You are about to be disconnected for inactivity!"}, {68, "YN= Continue? [Yes/no/=]"},
      {69, "Sysop breaking in for a chat:"}, {71, "Sysop chat mode ended"},
      {98, "Choose a user (enter the line number): "}, {99, "Sorry, there isn't anyone on that line"},
      {100, "doesn't wish to be disturbed."}, {102, "Message to"}, {104, "Aborted."},
      {105, "Processing..."}, {106, "Message sent"}, {117, "ON "}, {118, "OFF"},
      {168, "Callers On-Line to"},
      {169, "Name" + blanks25 + "Line   BaudRate   Status     Location"},
      {170, "Browsing"}, {171, "File Xfer"}, {172, "Messages"}, {173, "Door"}, {174, "Sysop Chat"},
      {175, "Quest'naire"}, {251, "Sunday"}, {252, "Monday"}, {253, "Tuesday"}, {254, "Wednesday"},
      {255, "Thursday"}, {256, "Friday"}, {257, "Saturday"}, {258, "Press (Enter) to continue:"},
      {272, "There is no message text!"}, {273, "Delete starting at line #"},
      {274, "Delete ending   at line #"}, {275, "Enter line # to edit"}, {276, "Maximum length exceeded!"},
      {283, "Begin your message now. Words are wrapped automaticaly."}, {284, "Maximum of"},
      {285, "lines"}, {286, "characters per line"}, {287, "Functions available:"},
      {288, "lines in text"}, {289, "D Delete"}, {290, "E Edit line"}, {291, "R Replace"},
      {292, "I Insert"}, {293, "H Help"}, {294, "C Continue"}, {295, "L List text"}, {296, "S Save"},
      {297, "Q Quit"}, {298, "Select:"}, {299, "Are you sure"}, {301, "Saving message to disk ..."},
      {302, "Subject :"}, {303, "Enter the name to use :"}, {304, "Verifying user ..."},
      {305, "You can't use another user's name!"}, {306, "You can't use that name, try another"},
      {307, "To      :"}, {322, "From    :"}, {332, "Private"}, {384, "Jan"}, {385, "Feb"},
      {386, "Mar"}, {387, "Apr"}, {388, "May"}, {389, "Jun"}, {390, "Jul"}, {391, "Aug"},
      {392, "Sep"}, {393, "Oct"}, {394, "Nov"}, {395, "Dec"}, {477, "DD-MM-YY"}, {478, "MM-DD-YY"},
      {479, "YY-MM-DD"}, {480, "DD-Mmm-YY"}, {489, "Nobody"}, {651, "Unknown"}, {652, "Male"},
      {653, "Female"},
  };
  // A number listed twice above would silently drop its second text, and the size would fall below
  // 87.
  ASSERT_EQ(defaults.size(), 87u);
  // Compared through text(), so filler at the end of a stored text does not count as a difference.
  for (const auto& [n, text] : defaults) EXPECT_EQ(texts.at(n).text(), text) << n;
  EXPECT_EQ(texts.at(169).text().size(), 66u);
  EXPECT_EQ(texts.at(169).text().find("Location"), 58u);
  // The texts the door needs without a default.
  for (int n : {72, 73, 473}) EXPECT_FALSE(texts.at(n).text().empty()) << n;
  // Some carry a colour, some the 0xFF marker, some 0x00 filler; the
  // numbers in between are empty.
  EXPECT_EQ(texts.at(68).colour, 14);
  EXPECT_NE(texts.at(68).raw.find('\xFF'), std::string::npos);
  EXPECT_NE(texts.at(65).colour, 0);
  EXPECT_EQ(texts.at(65).raw.find('\xFF'), std::string::npos);
  // This filler is really in the file, which means the match of text 104 with "Aborted." above
  // relied on text() removing it.
  EXPECT_NE(texts.at(104).raw.find('\0'), std::string::npos);
  EXPECT_EQ(texts.at(40).colour, 0);
  // An unused number still has its place in the table, with a colour byte and no characters.
  EXPECT_TRUE(texts.at(70).raw.empty());
  EXPECT_TRUE(texts.at(500).raw.empty());
}

TEST_F(SampleSystemTest, RefusesBadOptionsWithAMessage) {
  // Each message is the fragment that must appear in the output, so the wording around it may
  // change but the option at fault must be named. Node numbers fail by value (0 and 256) or by
  // form (x).
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--node", "0"}, "--node"},
      {{"--node", "256"}, "--node"},
      {{"--node", "x"}, "--node"},
      {{"--user", std::string(36, 'a')}, "--user"},
      {{"--bogus"}, "unknown option"},
  };
  for (const auto& c : cases) {
    const ToolResult r = Write(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  // Leaving out the directory is an error as well.
  EXPECT_EQ(RunTool(SampleSystemTool(), {}, true).status, 1);
  // Standard error is dropped here, so the help text has to arrive on standard output.
  const ToolResult help = RunTool(SampleSystemTool(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("DIR/RA/NODE<n>"), std::string::npos);
}

TEST_F(SampleSystemTest, RefusesADirectoryTooLongForTheHostFiles) {
  // The 60 characters come on top of the temporary directory's own path, and the host files keep
  // paths in fields of limited length.
  const std::string deep = tmp.File(std::string(60, 'd'));
  const ToolResult r = RunTool(SampleSystemTool(), {deep}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("too long"), std::string::npos) << r.out;
  // The refusal has to come before the configuration is written, so that no half-made system is
  // left.
  EXPECT_FALSE(fs::exists(deep + "/RA/CONFIG.RA"));
}

TEST_F(SampleSystemTest, CopiesTheDoorProgramWhenAsked) {
  // Only the copied bytes are compared and the program is not run, so a one-line script will do.
  tmp.Write("prog", "#!/bin/sh\n");
  const ToolResult r = Write({"--door", tmp.File("prog")});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Read("door/valdorin"), "#!/bin/sh\n");
  // A door program that does not exist must fail the run, even over a system that is already
  // complete.
  EXPECT_EQ(Write({"--door", tmp.File("missing")}).status, 1);
}

}  // namespace
}  // namespace vorn::test
