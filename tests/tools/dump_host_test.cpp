// The host file dumper: its output for the sample system, its errors, and
// a cross-check of the door's record types against what it prints.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "door/record_fields.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace vorn::test {
namespace {

// A CP437 text as the dumper shows it. The texts of these tests use only
// ASCII and the few CP437 letters below.
std::string Shown(const std::string& cp437) {
  std::string out = "\"";
  for (unsigned char c : cp437) {
    // A quote or a backslash is left out of the plain range and ends in the failure below, because
    // this helper has no escaped form for them.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') out += static_cast<char>(c);
    else if (c == 0x82) out += "\u00E9";
    else if (c == 0xDB) out += "\u2588";
    else if (c == 0xB1) out += "\u2592";
    else ADD_FAILURE() << "no shown form for byte " << static_cast<int>(c) << " in this test";
  }
  return out + "\"";
}

// Cuts off the explanation the dumper adds after a number: "90  \"Z\"" gives "90". Without a
// blank, find returns npos and the whole value comes back.
std::string FirstToken(const std::string& value) { return value.substr(0, value.find(' ')); }

// Each test gets a fixture and a sample tree of its own, so a test may overwrite host files
// freely. Path gives the full name the tool needs, while Read and WriteRecords go through TempDir
// with names relative to it.
class DumpHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolResult r = RunTool(SampleSystemTool(), {root()}, true);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string root() const { return tmp.File("bbs"); }
  std::string Path(const std::string& rel) const { return root() + "/" + rel; }
  std::string Read(const std::string& rel) const { return tmp.Read("bbs/" + rel); }
  // The file always comes first and the options after it. The status is left unchecked, so that
  // callers can examine a failed run too.
  ToolResult Dump(const std::string& rel, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), Path(rel));
    return RunTool(DumpHostTool(), extra, true);
  }
  // Maps a field name to its printed value and "@" plus the name to its offset. EXPECT is used
  // because ASSERT needs a function that returns void.
  std::map<std::string, std::string> Fields(const std::string& rel) {
    const ToolResult r = Dump(rel);
    EXPECT_EQ(r.status, 0) << r.out;
    return DumpFields(r.out);
  }

  // Every field of the door's record type has the value the dumper
  // printed under that name (records of a table under "N.name").
  template <class R>
  void ExpectAgree(const std::vector<Field<R>>& fields, const R& rec,
                   const std::map<std::string, std::string>& dump, const std::string& prefix = "") {
    for (const auto& f : fields) {
      const auto it = dump.find(prefix + f.name);
      // Stops here when the name is missing, since the lines below dereference the iterator.
      ASSERT_NE(it, dump.end()) << "dump has no field " << prefix + f.name;
      if (f.kind == Kind::Str) {
        EXPECT_EQ(it->second, Shown(f.get_str(rec))) << prefix + f.name;
      } else if (f.kind == Kind::Bool) {
        EXPECT_EQ(FirstToken(it->second), f.get(rec) ? "true" : "false") << prefix + f.name;
      } else {
        const std::string token = FirstToken(it->second);
        // The dumper prints some numbers in hex and others in decimal; stoll with base 16 accepts
        // the 0x itself.
        const long long printed = token.rfind("0x", 0) == 0 ? std::stoll(token, nullptr, 16) : std::stoll(token);
        EXPECT_EQ(printed, f.get(rec)) << prefix + f.name;
      }
      // The offset is compared as well, because two fields that both hold 0 would agree by chance.
      // In a table it counts from the start of the record, not of the file, so it is the same for
      // each prefix.
      EXPECT_EQ(dump.at("@" + prefix + f.name), std::to_string(f.off)) << prefix + f.name;
    }
  }

  // Sets every field through the door's accessors to a value of its own.
  template <class R>
  static void SetAll(const std::vector<Field<R>>& fields, R& rec, std::size_t salt) {
    // The salt shifts the number handed to the sample functions, so that one field gets a
    // different input in each record: with salts 0, 10 and 20, field 2 gets 2, 12 and 22.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto& f = fields[i];
      if (f.kind == Kind::Str) f.set_str(rec, SampleText(f, i + salt));
      else f.set(rec, f.kind == Kind::Bool ? 1 : SampleValue(f, i + salt));
    }
  }

  // Copies one record out of a file's bytes, counting from 0: with records of 80 bytes, record 2
  // is taken from byte 160. The bytes must reach the end of that record, here byte 240; the EXPECT
  // reports a shortfall but does not leave the function.
  template <class R>
  static R Load(const std::string& bytes, std::size_t record = 0) {
    R r;
    EXPECT_GE(bytes.size(), (record + 1) * R::kSize);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(record * R::kSize), R::kSize, r.bytes.begin());
    return r;
  }

  // Joins the records without a header or padding, so record n starts at n * kSize, where Load
  // looks for it. A call with a braced list has to name R, as the compiler cannot deduce it from
  // the braces.
  template <class R>
  void WriteRecords(const std::string& rel, const std::vector<R>& recs) {
    std::string bytes;
    for (const auto& r : recs) bytes.append(r.bytes.begin(), r.bytes.end());
    tmp.Write("bbs/" + rel, bytes);
  }

  TempDir tmp;
};

TEST_F(DumpHostTest, ExitInfoShowsEveryNamedFieldWithItsOffset) {
  const auto f = Fields("RA/EXITINFO.BBS");
  const struct {
    const char* name;
    const char* offset;
    const char* value;
  } cases[] = {
      {"baud_rate", "0", "0"},
      {"user_name", "241", "\"Jane Caller\""},
      {"user_attr1", "675", "8  0x08  bits 0..7 ---X----"},
      {"security_level", "691", "100"},
      {"time_left", "1293", "60"},
      {"screen_length", "723", "24"},
      {"netmail_credit", "681", "0"},
      {"language_number", "1156", "1"},
      {"status_line_page", "2263", "1"},
      {"default_protocol", "1198", "90  \"Z\""},
      {"wants_chat", "1317", "false"},
      {"rip_mode", "2276", "false"},
  };
  for (const auto& c : cases) {
    // Checked before at(), which would throw on a missing name instead of naming the field in the
    // failure.
    ASSERT_TRUE(f.count(c.name)) << c.name;
    EXPECT_EQ(f.at(c.name), c.value) << c.name;
    EXPECT_EQ(f.at(std::string("@") + c.name), c.offset) << c.name;
  }
  std::size_t named = 0;
  // Skips the "@" offset entries, so the total counts each field once. It catches a field that the
  // dumper gains or loses but the table above does not list.
  for (const auto& [k, v] : f) named += k[0] != '@';
  EXPECT_EQ(named, 61u);
}

TEST_F(DumpHostTest, DoorRecordTypesAgreeWithTheDumpOnTheSampleFiles) {
  ExpectAgree(ExitInfoFields(), Load<ExitInfoRecord>(Read("RA/EXITINFO.BBS")), Fields("RA/EXITINFO.BBS"));
  ExpectAgree(HostConfigFields(), Load<HostConfig>(Read("RA/CONFIG.RA")), Fields("RA/CONFIG.RA"));
  ExpectAgree(ModemFields(), Load<ModemConfig>(Read("RA/MODEM.RA")), Fields("RA/MODEM.RA"));
  const auto limits = Fields("RA/LIMITS.RA");
  const auto useron = Fields("RA/USERON.BBS");
  // The dump is taken once for all records; the prefix "0." to "4." picks the fields of the record
  // that Load cuts out.
  for (std::size_t r = 0; r < 5; ++r)
    ExpectAgree(LimitsFields(), Load<LimitsRecord>(Read("RA/LIMITS.RA"), r), limits, std::to_string(r) + ".");
  for (std::size_t r = 0; r < 3; ++r)
    ExpectAgree(UseronFields(), Load<UseronRecord>(Read("RA/USERON.BBS"), r), useron, std::to_string(r) + ".");
  ExpectAgree(LanguageFields(), Load<LanguageRecord>(Read("RA/LANGUAGE.RA")), Fields("RA/LANGUAGE.RA"), "0.");
}

TEST_F(DumpHostTest, DumpReadsWhatTheDoorRecordTypesWrite) {
  // Every field changed through the door's accessors, over the sample's
  // bytes, and written back: the dump shows the new values.
  auto e = Load<ExitInfoRecord>(Read("RA/EXITINFO.BBS"));
  SetAll(ExitInfoFields(), e, 3);
  WriteRecords<ExitInfoRecord>("RA/EXITINFO.BBS", {e});
  // Compared with the record in memory, not one read back, so both the accessors' writes and the
  // dumper's reading have to be right for the values to match.
  ExpectAgree(ExitInfoFields(), e, Fields("RA/EXITINFO.BBS"));

  auto c = Load<HostConfig>(Read("RA/CONFIG.RA"));
  SetAll(HostConfigFields(), c, 5);
  WriteRecords<HostConfig>("RA/CONFIG.RA", {c});
  ExpectAgree(HostConfigFields(), c, Fields("RA/CONFIG.RA"));

  auto m = Load<ModemConfig>(Read("RA/MODEM.RA"));
  SetAll(ModemFields(), m, 1);
  WriteRecords<ModemConfig>("RA/MODEM.RA", {m});
  ExpectAgree(ModemFields(), m, Fields("RA/MODEM.RA"));

  std::vector<UseronRecord> users;
  for (std::size_t r = 0; r < 3; ++r) {
    // The file still holds the sample here; it is replaced only after all three records are loaded
    // and changed.
    users.push_back(Load<UseronRecord>(Read("RA/USERON.BBS"), r));
    SetAll(UseronFields(), users.back(), 10 * r);
  }
  WriteRecords("RA/USERON.BBS", users);
  const auto dump = Fields("RA/USERON.BBS");
  for (std::size_t r = 0; r < 3; ++r) ExpectAgree(UseronFields(), users[r], dump, std::to_string(r) + ".");

  auto lang = Load<LanguageRecord>(Read("RA/LANGUAGE.RA"));
  SetAll(LanguageFields(), lang, 2);
  WriteRecords<LanguageRecord>("RA/LANGUAGE.RA", {lang});
  ExpectAgree(LanguageFields(), lang, Fields("RA/LANGUAGE.RA"), "0.");

  // Starts from a default record instead of the sample's bytes, and the file written from it holds
  // this one record, hence only the prefix "0." is checked.
  LimitsRecord lim;
  SetAll(LimitsFields(), lim, 4);
  WriteRecords<LimitsRecord>("RA/LIMITS.RA", {lim});
  ExpectAgree(LimitsFields(), lim, Fields("RA/LIMITS.RA"), "0.");
}

TEST_F(DumpHostTest, LimitsShowTheDownloadLimitOfEverySpeed) {
  const auto f = Fields("RA/LIMITS.RA");
  const std::string bytes = Read("RA/LIMITS.RA");
  // Pairs a speed with the dumper's field for it. 38400 has no field of its own and must get the
  // same limit as dl_other.
  const struct {
    std::uint16_t baud;
    const char* name;
  } speeds[] = {{0, "dl_local"},     {300, "dl_300"},     {1200, "dl_1200"},   {2400, "dl_2400"},
                {4800, "dl_4800"},   {7200, "dl_7200"},   {9600, "dl_9600"},   {12000, "dl_12000"},
                {14400, "dl_14400"}, {16800, "dl_16800"}, {19200, "dl_19200"}, {38400, "dl_other"}};
  for (std::size_t r = 0; r < 5; ++r) {
    const auto rec = Load<LimitsRecord>(bytes, r);
    for (const auto& s : speeds)
      EXPECT_EQ(f.at(std::to_string(r) + "." + s.name), std::to_string(rec.DownloadLimitFor(s.baud)))
          << r << " " << s.baud;
  }
}

// One line of the menu dump: record, type, action, the hot key's 9 bytes in
// hex, the display text.
struct MenuLine {
  unsigned record, type;
  // The text keeps the quotes the dumper prints, so it can be compared directly with the result of
  // Shown.
  std::string action, hot_key_hex, text;
};

std::vector<MenuLine> MenuLines(const std::string& out) {
  // The hot key is eight hex pairs with a blank after each and a ninth without one. Lines of any
  // other shape, such as headings, do not match and are skipped, so callers check the number of
  // lines themselves.
  static const std::regex line(R"(^\s*(\d+)\s+(\d+)\s+(\w+)\s+((?:[0-9A-F]{2} ){8}[0-9A-F]{2})\s+(".*")$)");
  std::vector<MenuLine> lines;
  std::istringstream in(out);
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    if (std::regex_match(l, m, line))
      lines.push_back({static_cast<unsigned>(std::stoul(m[1])), static_cast<unsigned>(std::stoul(m[2])), m[3],
                       m[4], m[5]});
  }
  return lines;
}

TEST_F(DumpHostTest, MenuOneLinePerRecordAgreesWithTheDoorsMenuRecord) {
  const ToolResult r = Dump("menus/LOGIN.MNU");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto lines = MenuLines(r.out);
  const std::string bytes = Read("menus/LOGIN.MNU");
  // Must hold before the loop, which uses the same index for the printed lines and for the
  // 464-byte records of the file.
  ASSERT_EQ(lines.size(), bytes.size() / 464);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto rec = Load<MenuRecord>(bytes, i);
    EXPECT_EQ(lines[i].record, i);
    EXPECT_EQ(lines[i].type, rec.item_type()) << i;
    // Record 0 is the menu's header whatever its type. For the others type 4 still gives "no" and
    // type 5 is the first to give "yes".
    EXPECT_EQ(lines[i].action, i == 0 ? "header" : rec.item_type() > 4 ? "yes" : "no") << i;
    EXPECT_EQ(lines[i].text, Shown(rec.display_text())) << i;
    std::string hex;
    // The hot key is the nine bytes 267 to 275: a length byte, then room for eight characters.
    for (std::size_t k = 267; k < 276; ++k) {
      char h[4];
      std::snprintf(h, sizeof h, "%02X", rec.bytes[k]);
      hex += (k > 267 ? " " : "") + std::string(h);
    }
    EXPECT_EQ(lines[i].hot_key_hex, hex) << i;
  }
  // A hot key rewritten through the door's record shows at once.
  auto rec = Load<MenuRecord>(bytes, 1);
  rec.set_hot_key(" ");
  std::string patched = bytes;
  // Record 1 starts at byte 464, right after the header record; the rest of the file stays as it
  // was.
  std::copy(rec.bytes.begin(), rec.bytes.end(), patched.begin() + 464);
  tmp.Write("bbs/menus/LOGIN.MNU", patched);
  const auto after = MenuLines(Dump("menus/LOGIN.MNU").out);
  ASSERT_GT(after.size(), 1u);
  // Length 1, then the blank as 0x20. The seven bytes behind it are not compared, as they lie
  // beyond the string's length.
  EXPECT_EQ(after[1].hot_key_hex.substr(0, 5), "01 20");
}

TEST_F(DumpHostTest, LanguageTextFileEveryTextWithPositionColourAndLength) {
  const ToolResult r = Dump("RA/LANG/ENGLISH.RAL");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("653 texts"), std::string::npos) << r.out.substr(0, 300);
  // Groups: text number, position, stored table value, colour, length, quoted text. The number
  // becomes the map key and the other five keep this order, so index 0 is the position and index 4
  // the text.
  static const std::regex line(R"(^\s*(\d+)\s+(\d+) \((0x[0-9A-F]{4})\)\s+(\d+)\s+(\d+)\s+(".*")$)");
  std::istringstream in(r.out);
  std::string l;
  std::map<int, std::vector<std::string>> fields;
  while (std::getline(in, l)) {
    std::smatch m;
    if (std::regex_match(l, m, line)) fields[std::stoi(m[1])] = {m[2], m[3], m[4], m[5], m[6]};
  }
  // Required before the lookups below: operator[] would add an empty vector for a missing number,
  // and indexing into that is undefined.
  ASSERT_EQ(fields.size(), 653u);
  const std::string ral = Read("RA/LANG/ENGLISH.RAL");
  // Text 1: right after the table, stored as its position plus its high byte.
  EXPECT_EQ(fields[1][0], std::to_string(2 + 2 * 653));
  EXPECT_EQ(fields[1][1], "0x0521");  // 0x0521 - 0x05 = 1308
  // The length counts the stored bytes, not the characters shown: text 68 has 24 visible
  // characters plus the 0xFF marker, which makes 25, and text 104 has 8 plus two zero bytes, which
  // makes 10.
  const struct {
    int number;
    const char* colour;
    const char* length;
    const char* text;
  } cases[] = {
      {68, "14", "25", "\"YN= Continue? [Yes/no/=]\\xFF\""},
      {65, "12", "26", "\"WARNING -- Time remaining:\""},
      {104, "0", "10", "\"Aborted.\\x00\\x00\""},
      {70, "0", "0", "\"\""},
      {653, "0", "6", "\"Female\""},  // the last text runs to the end of the file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fields[c.number][2], c.colour) << c.number;
    EXPECT_EQ(fields[c.number][3], c.length) << c.number;
    EXPECT_EQ(fields[c.number][4], c.text) << c.number;
  }
  // The position lies one byte before the text itself, so position + 1 + the 6 letters of "Female"
  // gives the size of the file.
  EXPECT_EQ(std::stoul(fields[653][0]) + 1 + 6, ral.size());
}

TEST_F(DumpHostTest, TextFilesLineByLine) {
  const ToolResult d = Dump("RA/DORINFO1.DEF");
  ASSERT_EQ(d.status, 0);
  EXPECT_NE(d.out.find("line  4  com_port           \"COM0\"  -> port 0"), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("line  7  user_first_name    \"Jane\""), std::string::npos) << d.out;

  const ToolResult v = Dump("door/VALDORIN.CFG");
  ASSERT_EQ(v.status, 0);
  EXPECT_NE(v.out.find("line  1  menu_file_name     " + Shown(root() + "/menus/LOGIN.MNU")), std::string::npos)
      << v.out;
  EXPECT_NE(v.out.find("line  3  bar_row            \"21\"  -> 21"), std::string::npos) << v.out;

  // The number lines as the customiser converts them.
  tmp.Write("bbs/door/VALDORIN.CFG", "menu\r\n  12\r\n12 \r\n$0C\r\n\r\n-3\r\nextra\r\n");
  const ToolResult n = Dump("door/VALDORIN.CFG");
  const struct {
    const char* line;
  } cases[] = {
      {"line  2  bar_column         \"  12\"  -> 12"},
      {"line  3  bar_row            \"12 \"  -> 0"},
      {"line  4  hilite_colour      \"$0C\"  -> 12"},
      {"line  5  text_colour        \"\"  -> 0"},
      {"line  6  bar_colour         \"-3\"  -> -3"},
      {"1 lines after the sixth are not used"},
  };
  for (const auto& c : cases) EXPECT_NE(n.out.find(c.line), std::string::npos) << c.line << "\n" << n.out;
}

TEST_F(DumpHostTest, TypeFromTheNameInAnyCaseOrFromAs) {
  // The name copy.bin tells nothing about the type, so this file depends on --as, while modem.ra
  // is recognised in lower case and other.mnu by its extension alone.
  tmp.Write("bbs/copy.bin", Read("RA/MODEM.RA"));
  tmp.Write("bbs/modem.ra", Read("RA/MODEM.RA"));
  tmp.Write("bbs/other.mnu", Read("menus/LOGIN.MNU"));
  EXPECT_EQ(DumpFields(Dump("copy.bin", {"--as", "modem"}).out).at("error_free_suffix"), "\"/ARQ\"");
  EXPECT_EQ(DumpFields(Dump("modem.ra").out).at("error_free_suffix"), "\"/ARQ\"");
  EXPECT_EQ(MenuLines(Dump("other.mnu").out).size(), 12u);
}

TEST_F(DumpHostTest, ShortAndPartialFilesAreShownWithANote) {
  // The cut at 1000 keeps user_name at 241 but loses time_left at 1293, which then reads as 0
  // instead of the sample's 60.
  tmp.Write("bbs/short/EXITINFO.BBS", Read("RA/EXITINFO.BBS").substr(0, 1000));
  const ToolResult s = Dump("short/EXITINFO.BBS");
  EXPECT_EQ(s.status, 0);
  EXPECT_NE(s.out.find("shorter than the image"), std::string::npos);
  EXPECT_EQ(DumpFields(s.out).at("user_name"), "\"Jane Caller\"");
  EXPECT_EQ(DumpFields(s.out).at("time_left"), "0");

  // 190 bytes make two whole records of 80 and 30 bytes left over, so fields appear for records 0
  // and 1 but not for 2.
  tmp.Write("bbs/part/LIMITS.RA", Read("RA/LIMITS.RA").substr(0, 2 * 80 + 30));
  const ToolResult p = Dump("part/LIMITS.RA");
  EXPECT_EQ(p.status, 0);
  EXPECT_NE(p.out.find("30 trailing bytes"), std::string::npos) << p.out;
  EXPECT_TRUE(DumpFields(p.out).count("1.security"));
  EXPECT_FALSE(DumpFields(p.out).count("2.security"));

  std::string odd = Read("RA/EXITINFO.BBS");
  // Byte 241 is where user_name starts, with its length byte ahead of the characters.
  odd[241] = static_cast<char>(200);  // a length byte above the field's width
  tmp.Write("bbs/odd/EXITINFO.BBS", odd);
  EXPECT_NE(Dump("odd/EXITINFO.BBS").out.find("length byte 200 is above the width 35"), std::string::npos);
}

TEST_F(DumpHostTest, ErrorsExitOneWithAMessage) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"/nonexistent/EXITINFO.BBS"}, "cannot open"},
      {{"notes.txt"}, "cannot tell the type"},
      {{"x.bin", "--as", "bogus"}, "unknown type"},
      {{"x.bin", "--as"}, "--as needs"},
      {{}, "usage"},
  };
  for (const auto& c : cases) {
    const ToolResult r = RunTool(DumpHostTool(), c.args, true);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  // A directory is no host file even when --as gives a type; only the status is checked here.
  EXPECT_EQ(RunTool(DumpHostTool(), {Path("RA"), "--as", "config"}, true).status, 1);
  // Asking for help is the one run in this test that must succeed.
  EXPECT_EQ(RunTool(DumpHostTool(), {"--help"}).status, 0);
}

}  // namespace
}  // namespace vorn::test
