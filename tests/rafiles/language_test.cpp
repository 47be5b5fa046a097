/*
 * Tests how the door picks a .RAL text file, reads numbered texts from it and falls back to
 * built-in ones. A typical test writes a text file and a LANGUAGE.RA naming it, sets the caller's
 * language number, calls LoadLanguage and then fetches texts, which are found through the index at
 * the file's start. The start and host directories get separate scratch places; the last fallback,
 * ENGLISH.RAL, is sought in the current directory, so tests that reach it change that directory.
 * The loaded language is shared state, so tests that load several times call ResetLanguage in
 * between.
 */
#include "rafiles/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "door/startup.h"
#include "rafiles/language_defaults.h"
#include "rafiles/ral_file.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/host_files.h"
#include "support/temp_dir.h"

namespace vorn::test {
namespace {

class LanguageTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::filesystem::create_directories(tmp.File("start"));
    std::filesystem::create_directories(tmp.File("ra"));
    door.start_dir = tmp.File("start") + "/";
    door.ra_dir = tmp.File("ra") + "/";
    SetLogFileName(tmp.File("door.log"));
  }

  // Language n is the nth record: the records follow one another with no header before or between
  // them.
  void WriteLanguageRa(const std::string& dir, const std::vector<std::string>& records) {
    std::string bytes;
    for (const auto& r : records) bytes += r;
    tmp.Write(dir + "/LANGUAGE.RA", bytes);
  }

  // Makes `bytes` the text file of language 1 and loads it.
  void UseRal(const std::string& bytes) {
    tmp.Write("lang/TEST.RAL", bytes);
    WriteLanguageRa("start", {LanguageRecordBytes("Test", tmp.File("lang/TEST.RAL"))});
    // Only record 1 is written, so the number must be 1 for the load to find it without a fallback
    // and its warnings.
    door.exitinfo.set_language_number(1);
    LoadLanguage();
  }

  // The local screen's rows, trailing blanks cut, joined by newlines.
  static std::string ScreenText() {
    std::string all;
    for (int r = 0; r < kScreenRows; ++r) {
      std::string row;
      for (int c = 0; c < kScreenColumns; ++c) row += static_cast<char>(Console().screen.Char(r, c));
      while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
      // Blank rows are left out, so an empty result means an empty screen, and the checks do not
      // depend on the row a message lands in.
      if (!row.empty()) all += row + "\n";
    }
    return all;
  }

  TempDir tmp;
};

// ---- Reading texts from the file -------------------------------------------

TEST_F(LanguageTest, ReadsFirstMiddleAndLastTextByStoredPosition) {
  // Long early texts put the later ones past byte 255, where the stored word
  // differs from the position.
  const std::string ral = BuildRal({{0, std::string(200, 'a')},
                                    {0, std::string(100, 'b')},
                                    {0, "Middle"},
                                    {0, "Fourth"},
                                    {0, "Last one"}});
  // Guards the premise of the test: if the stored word equalled the position, the reads below
  // would pass even without the conversion between the two.
  ASSERT_NE(StoredWord(315), 315);
  UseRal(ral);
  EXPECT_EQ(Language().language_text_count, 5);
  EXPECT_EQ(GetLanguageText(1), std::string(200, 'a'));
  EXPECT_EQ(GetLanguageText(3), "Middle");
  EXPECT_EQ(GetLanguageText(5), "Last one");
}

TEST_F(LanguageTest, PositionWordAboveFFHasItsHighByteSubtracted) {
  // One text whose stored word is 0x0100: it starts at 0x00FF.
  std::string ral(0xFF, 'x');
  // The count is 1 and the only index word is 0x0100; less its high byte, 1, that is 0x00FF, where
  // the colour byte is appended below. A reader that took the word as it stands would start at the
  // H and use it as the colour.
  PutWord(ral, 0, 1);
  PutWord(ral, 2, 0x0100);
  ral += '\0';
  ral += "Hello";
  UseRal(ral);
  EXPECT_EQ(GetLanguageText(1), "Hello");
}

TEST_F(LanguageTest, TrailingFillerIsRemoved) {
  // Filler is any run of 0x00 and 0xFF bytes at the end of a text. The lengths are passed to
  // std::string because the literals hold zero bytes, at which a plain C string would end.
  UseRal(BuildRal({{0, std::string("Yes\0\0\xFF\0", 7)}, {0, std::string("\0\xFF\0", 3)},
                   {12, std::string("\0\xFF", 2)}}));
  EXPECT_EQ(GetLanguageText(1), "Yes");
  // Only filler and no colour: the built-in text of number 2.
  EXPECT_EQ(GetLanguageText(2), "N No");
  // Only filler but a colour: just the colour code, no default.
  EXPECT_EQ(GetLanguageText(3), "`A12:");
}

TEST_F(LanguageTest, ColourPrefixPlacement) {
  struct Case {
    RalText stored;
    std::string expected;
  };
  // The colour code normally stands in front of the text. A 0xFF anywhere in the stored text moves
  // it behind the first blank, or leaves it in front if there is no blank. A 0xFF at the end is
  // then cut as filler, so it has to be noticed before the cut; one in the middle stays. Colour 0
  // adds no code at all.
  const std::vector<Case> cases = {
      {{14, "YN= Continue?"}, "`A14:YN= Continue?"},
      {{14, "YN= Continue?\xFF"}, "YN= `A14:Continue?"},
      {{14, "NoBlank\xFF"}, "`A14:NoBlank"},
      {{7, "YN=\xFF Go on"}, "YN=\xFF `A7:Go on"},
      {{0, "Plain \xFFtext"}, "Plain \xFFtext"},
      {{255, "Top"}, "`A255:Top"},
  };
  std::vector<RalText> texts;
  for (const auto& c : cases) texts.push_back(c.stored);
  UseRal(BuildRal(texts));
  // All cases share one file, and texts are numbered from 1, so case i is text i + 1.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(GetLanguageText(static_cast<std::uint16_t>(i + 1)), cases[i].expected) << "text " << i + 1;
  }
  const LanguageTextParts parts = GetLanguageTextParts(2);
  EXPECT_EQ(parts.text, "YN= Continue?");
  EXPECT_EQ(parts.colour, 14);
  // The offset counts from 0 in the text without its code: "YN= " takes 0 to 3, so the code
  // belongs at 4.
  EXPECT_EQ(parts.colour_at, 4u);
}

TEST_F(LanguageTest, NumbersOutsideTheFileTakeTheDefault) {
  // The file holds texts 1 and 2 only. Number 68 is past its count and has a built-in text; 0 and
  // 70 have none and come back empty.
  UseRal(BuildRal({{0, "one"}, {0, "two"}}));
  EXPECT_EQ(GetLanguageText(0), "");
  EXPECT_EQ(GetLanguageText(68), "YN= Continue? [Yes/no/=]");
  EXPECT_EQ(GetLanguageText(70), "");
  EXPECT_EQ(GetLanguageText(2), "two");
}

TEST_F(LanguageTest, WithoutAFileEveryTextIsItsDefault) {
  EXPECT_EQ(Language().language_text_count, 0);
  EXPECT_EQ(GetLanguageText(1), "Y Yes");
  EXPECT_EQ(GetLanguageText(70), "");
  EXPECT_EQ(GetLanguageText(489), "Nobody");
}

// A damaged or hostile file never crashes the door or reads outside the file;
// a text that cannot be read whole is empty, even where a default exists.
TEST_F(LanguageTest, DamagedFilesGiveEmptyTexts) {
  // The words at the start, filled up to `size`; the byte at `colour_at` (if
  // any) is a colour 0 so that only the length decides the text.
  auto raw = [](std::vector<std::uint16_t> words, std::size_t size, char fill = 'z',
                std::size_t colour_at = 0) {
    // The file is never shorter than the words given, even if `size` is smaller.
    std::string bytes(std::max(size, 2 * words.size()), fill);
    for (std::size_t i = 0; i < words.size(); ++i) PutWord(bytes, 2 * i, words[i]);
    // Offset 0 can stand for "none" because the count always lies there, never a colour byte.
    if (colour_at != 0) bytes[colour_at] = '\0';
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::uint16_t n;
    std::string expected;
  };
  // A text's length is the next position less its own less 1 for the colour byte, kept to one
  // byte. Positions 20 and 10 give 10 - 20 - 1 = -11, so 245: bytes 21 to 265 fit in a file of 300
  // but not in one of 100. Equal positions give -1, so 255. A length of 0 is a whole, empty text
  // and takes the default, unlike a text that cannot be read.
  const std::vector<Case> cases = {
      {"file shorter than its index", raw({10, 22}, 4), 2, ""},
      {"position past the end", raw({1, 0x7000}, 40), 1, ""},
      {"positions out of order, read fits", raw({2, 20, 10}, 300, 'z', 20), 1, std::string(245, 'z')},
      {"positions out of order, read does not fit", raw({2, 20, 10}, 100), 1, ""},
      {"equal positions (length 255) past the end", raw({2, 6, 6}, 40), 1, ""},
      {"last text starting at the end of the file", raw({1, 4}, 4), 1, ""},
      {"count far larger than the file", raw({65535, 4}, 8), 65535, ""},
      {"count only", raw({1}, 2), 1, ""},
      {"text of length 0 takes its default", raw({2, 6, 7}, 8, '\0'), 1, "Y Yes"},
      {"last text of length 0 takes its default", raw({2, 6, 7}, 8, '\0'), 2, "N No"},
  };
  for (const auto& c : cases) {
    // Each case starts with no language loaded, so a text left from the case before cannot pass
    // for this one's.
    ResetLanguage();
    UseRal(c.bytes);
    EXPECT_EQ(GetLanguageText(c.n), c.expected) << c.what;
  }
}

TEST_F(LanguageTest, AFailedReadDoesNotSpoilTheNextFetch) {
  // Text 3 lies first, then text 1, then text 2; text 2 ends where text 3
  // begins, before its own start, so its length reaches past the end.
  std::string ral(10, '\0');
  // The index takes 10 bytes: the count and four positions. Text 3 lies at 10, text 1 at 16 and
  // text 2 at 25, and the file ends at 27. Text 1 has 25 - 16 - 1 = 8 characters; text 2 gets 10 -
  // 25 - 1 = -16, so 240, which runs past the end.
  PutWord(ral, 0, 4);
  PutWord(ral, 2, 16);
  PutWord(ral, 4, 25);
  PutWord(ral, 6, 10);
  // Entry 4 is never fetched; it gives text 3 its end, 16 - 10 - 1 = 5 characters.
  PutWord(ral, 8, 16);
  ral += std::string("\0three", 6) + std::string("\0good one", 9) + std::string("\0x", 2);
  UseRal(ral);
  EXPECT_EQ(GetLanguageText(1), "good one");
  EXPECT_EQ(GetLanguageText(2), "");
  EXPECT_EQ(GetLanguageText(3), "three");
  EXPECT_EQ(GetLanguageText(1), "good one");
}

TEST_F(LanguageTest, EveryTextOfALargeFileReadsBackInAnyOrder) {
  // More than one read of the file takes: the index alone is longer, and
  // texts lie across the places where one read ends and the next begins.
  std::vector<RalText> texts;
  // The number makes each text unique and the 0 to 12 dots vary the lengths, so a text fetched
  // with a neighbour's position or length would show. The index alone takes 2 + 2 * 2200 = 4402
  // bytes.
  for (int i = 1; i <= 2200; ++i) texts.push_back({0, "t" + std::to_string(i) + std::string(i % 13, '.')});
  const std::string ral = BuildRal(texts);
  ASSERT_GT(ral.size(), 20000u);
  UseRal(ral);
  ASSERT_EQ(Language().language_text_count, 2200);
  ASSERT_EQ(Language().index.size(), 2200u);
  auto expect = [&](int n) { EXPECT_EQ(GetLanguageText(static_cast<std::uint16_t>(n)), texts[n - 1].text) << n; };
  for (int n = 1; n <= 2200; ++n) expect(n);
  // Going backwards and then jumping about checks that a fetch does not rely on the file position
  // the last one left behind.
  for (int n = 2200; n >= 1; --n) expect(n);
  for (int n : {2199, 1, 1100, 2, 2200}) expect(n);
}

// ---- Loading the language ---------------------------------------------------

TEST_F(LanguageTest, LanguageZeroUsesLanguageOneSilently) {
  tmp.Write("lang/ONE.RAL", BuildRal({{0, "Ja"}}));
  WriteLanguageRa("start", {LanguageRecordBytes("Deutsch", tmp.File("lang/ONE.RAL"))});
  // Number 0 counts as no choice: it becomes 1 in the door record, with no message and no wait.
  door.exitinfo.set_language_number(0);
  LoadLanguage();
  EXPECT_EQ(door.exitinfo.language_number(), 1);
  EXPECT_EQ(Language().language_record.name(), "Deutsch");
  EXPECT_EQ(GetLanguageText(1), "Ja");
  EXPECT_EQ(ScreenText(), "");
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
}

TEST_F(LanguageTest, RequestedLanguageBeyondTheFileFallsBackToLanguageOne) {
  tmp.Write("lang/ONE.RAL", BuildRal({{0, "Oui"}}));
  WriteLanguageRa("start", {LanguageRecordBytes("Francais", tmp.File("lang/ONE.RAL"))});
  // LANGUAGE.RA has a single record, so there is no third one to use.
  door.exitinfo.set_language_number(3);
  LoadLanguage();
  EXPECT_EQ(ScreenText(), "Unable to use requested .RAL file. Trying language 1.\n");
  EXPECT_EQ(fake.clock.total_waited_ms, 1000u);
  EXPECT_EQ(Language().language_record.name(), "Francais");
  EXPECT_EQ(GetLanguageText(1), "Oui");
  // Only a 0 is changed in the door record.
  EXPECT_EQ(door.exitinfo.language_number(), 3);
}

TEST_F(LanguageTest, RequestedLanguageWhoseTextFileIsMissingFallsBack) {
  tmp.Write("lang/ONE.RAL", BuildRal({{0, "Yes"}}));
  // The second record exists but its text file does not, so a record alone is not enough to make a
  // language usable.
  WriteLanguageRa("start", {LanguageRecordBytes("English", tmp.File("lang/ONE.RAL")),
                            LanguageRecordBytes("Gone", tmp.File("lang/GONE.RAL"))});
  door.exitinfo.set_language_number(2);
  LoadLanguage();
  EXPECT_EQ(Language().language_record.name(), "English");
  EXPECT_EQ(GetLanguageText(1), "Yes");
}

TEST_F(LanguageTest, StartDirectoryIsSearchedBeforeTheHostDirectory) {
  tmp.Write("lang/A.RAL", BuildRal({{0, "from start"}}));
  tmp.Write("lang/B.RAL", BuildRal({{0, "from ra"}}));
  WriteLanguageRa("ra", {LanguageRecordBytes("Ra", tmp.File("lang/B.RAL"))});
  door.exitinfo.set_language_number(1);
  LoadLanguage();
  EXPECT_EQ(GetLanguageText(1), "from ra");

  ResetLanguage();
  // The host directory's LANGUAGE.RA is still there, so this load shows which of the two wins.
  WriteLanguageRa("start", {LanguageRecordBytes("Start", tmp.File("lang/A.RAL"))});
  LoadLanguage();
  EXPECT_EQ(GetLanguageText(1), "from start");
}

TEST_F(LanguageTest, NoLanguageAnywhereRunsOnDefaultsWithThreeWarnings) {
  // An empty current directory makes sure that no ENGLISH.RAL is found by chance where the tests
  // are run.
  std::filesystem::create_directories(tmp.File("cwd"));
  const auto kept = std::filesystem::current_path();
  std::filesystem::current_path(tmp.File("cwd"));
  door.exitinfo.set_language_number(2);
  LoadLanguage();
  std::filesystem::current_path(kept);

  EXPECT_EQ(ScreenText(),
            "Unable to use requested .RAL file. Trying language 1.\n"
            "Unable to use language 1. Trying ENGLISH.RAL\n"
            "WARNING: Unable to open any .RAL file. Some text may be suppressed!\n");
  // The first and the last warning wait a second each; the middle one does not wait.
  EXPECT_EQ(fake.clock.total_waited_ms, 2000u);
  EXPECT_EQ(door.exitinfo.language_number(), 0);
  EXPECT_EQ(Language().language_record.name(), "Default");
  EXPECT_EQ(Language().language_record.text_file(), "ENGLISH.RAL");
  EXPECT_EQ(Language().language_text_count, 0);
  EXPECT_FALSE(Language().language_file.IsOpen());
  EXPECT_EQ(GetLanguageText(68), "YN= Continue? [Yes/no/=]");
  const std::string log = tmp.Read("DOOR.LOG");
  EXPECT_NE(log.find("WARNING: Unable to open any .RAL file. Some text may be suppressed!\r\n"),
            std::string::npos)
      << log;
}

TEST_F(LanguageTest, ChoosingTheLanguageReportsItsWarningsAndShowsNothing) {
  tmp.Write("lang/ONE.RAL", BuildRal({{0, "Ja"}}));
  struct Case {
    const char* what;
    std::uint8_t language;
    bool language_ra;       // LANGUAGE.RA names ONE.RAL as language 1
    bool usable;
    std::vector<std::string> warnings;  // "text|wait|log"
  };
  // Language 4 has no record, so one warning leads to language 1. Without LANGUAGE.RA both steps
  // fail, and the last warning is the only one marked for the log.
  const Case cases[] = {
      {"the caller's language", 1, true, true, {}},
      {"language 1 instead", 4, true, true,
       {"Unable to use requested .RAL file. Trying language 1.|1|0"}},
      {"none at all", 2, false, false,
       {"Unable to use requested .RAL file. Trying language 1.|1|0",
        "Unable to use language 1. Trying ENGLISH.RAL|0|0",
        "WARNING: Unable to open any .RAL file. Some text may be suppressed!|1|1"}},
  };
  std::filesystem::create_directories(tmp.File("cwd"));
  CurrentDirScope cwd{tmp.File("cwd")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLanguage();
    // A LANGUAGE.RA left by the case before would make the last case usable.
    std::filesystem::remove(tmp.File("start/LANGUAGE.RA"));
    if (c.language_ra) WriteLanguageRa("start", {LanguageRecordBytes("One", tmp.File("lang/ONE.RAL"))});
    door.exitinfo.set_language_number(c.language);
    const LanguageChoice choice = ChooseLanguage();
    EXPECT_EQ(choice.usable, c.usable);
    std::vector<std::string> warnings;
    for (const LanguageWarning& w : choice.warnings) {
      warnings.push_back(w.text + "|" + (w.wait ? "1" : "0") + "|" + (w.log ? "1" : "0"));
    }
    EXPECT_EQ(warnings, c.warnings);
    // The choice alone shows, waits and logs nothing, and opens no file.
    EXPECT_EQ(ScreenText(), "");
    EXPECT_EQ(fake.clock.total_waited_ms, 0u);
    // The log takes its name upper-cased, as the host writes it.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("DOOR.LOG")));
    EXPECT_FALSE(Language().language_file.IsOpen());
  }
}

TEST_F(LanguageTest, DefaultFileInTheCurrentDirectoryIsTheLastFallback) {
  tmp.Write("cwd/ENGLISH.RAL", BuildRal({{0, "Yep"}}));
  const auto kept = std::filesystem::current_path();
  std::filesystem::current_path(tmp.File("cwd"));
  // There is no LANGUAGE.RA. Although the caller already asks for language 1, both warnings still
  // appear, the first for the request and the second for the retry.
  door.exitinfo.set_language_number(1);
  LoadLanguage();
  // Fetched while the current directory is still the one with ENGLISH.RAL, as that name carries no
  // directory of its own.
  const std::string first = GetLanguageText(1);
  std::filesystem::current_path(kept);

  EXPECT_EQ(ScreenText(),
            "Unable to use requested .RAL file. Trying language 1.\n"
            "Unable to use language 1. Trying ENGLISH.RAL\n");
  EXPECT_EQ(door.exitinfo.language_number(), 0);
  EXPECT_EQ(Language().language_record.name(), "Default");
  EXPECT_EQ(first, "Yep");
}

TEST_F(LanguageTest, TextFileWithoutItsCountIsARunTimeError) {
  // The count takes two bytes and the file has one. This ends the door, whereas a file that has
  // its count but lacks its index loads and gives empty texts.
  const auto ending = EndingOf([&] { UseRal(std::string(1, '\x05')); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->error_number, 100);
}

TEST_F(LanguageTest, CloseLanguageReturnsToTheDefaults) {
  UseRal(BuildRal({{0, "Si"}}));
  EXPECT_EQ(GetLanguageText(1), "Si");
  CloseLanguage();
  EXPECT_EQ(Language().language_text_count, 0);
  EXPECT_FALSE(Language().language_file.IsOpen());
  EXPECT_EQ(GetLanguageText(1), "Y Yes");
}

// ---- Built-in texts -----------------------------------------------------------

TEST(LanguageDefaults, EightySevenNumbersHaveATextWithTheirExactSpacing) {
  int count = 0;
  // The counter has to be wider than 16 bits: a std::uint16_t would wrap from 65535 to 0 and the
  // loop would never end.
  for (unsigned n = 0; n <= 65535; ++n) {
    if (!DefaultLanguageText(static_cast<std::uint16_t>(n)).empty()) ++count;
  }
  EXPECT_EQ(count, 87);

  // The heading is pinned by column, since a changed number of blanks would shift the words
  // against the lines listed below it.
  const std::string header = DefaultLanguageText(169);
  EXPECT_EQ(header.size(), 66u);
  EXPECT_EQ(header.find("Line"), 29u);
  EXPECT_EQ(header.find("BaudRate"), 36u);
  EXPECT_EQ(header.find("Status"), 47u);
  EXPECT_EQ(header.find("Location"), 58u);
  EXPECT_EQ(header.find("  ", 4), 4u);

  struct Case {
    std::uint16_t n;
    const char* text;
  };
  // Spelling and trailing blanks are part of the expected text. Months run from 384 for January to
  // 395 for December, weekdays from 251 for Sunday to 257 for Saturday; the last row holds numbers
  // without a text.
  const Case cases[] = {
      {1, "Y Yes"}, {68, "YN= Continue? [Yes/no/=]"}, {98, "Choose a user (enter the line number): "},
      {117, "ON "}, {175, "Quest'naire"}, {251, "Sunday"}, {257, "Saturday"},
      {274, "Delete ending   at line #"}, {283, "Begin your message now. Words are wrapped automaticaly."},
      {302, "Subject :"}, {307, "To      :"}, {322, "From    :"}, {384, "Jan"}, {395, "Dec"},
      {480, "DD-Mmm-YY"}, {489, "Nobody"}, {651, "Unknown"}, {653, "Female"},
      {70, ""}, {72, ""}, {473, ""}, {654, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultLanguageText(c.n), c.text) << c.n;
}

// ---- Dates ------------------------------------------------------------------

TEST_F(LanguageTest, FormatDateInEachFormat) {
  struct Case {
    const char* date;
    std::uint8_t format;
    const char* expected;
  };
  // Dates come in as MM-DD-YY and only the first 8 characters count. The result is 9 characters
  // wide, padded with blanks, also for "Invalid". Format 7, which has no layout of its own, gives
  // the same as 4.
  const Case cases[] = {
      {"03-07-95", 1, "07-03-95 "}, {"03-07-95", 2, "03-07-95 "}, {"03-07-95", 3, "95-03-07 "},
      {"03-07-95", 4, "07-Mar-95"}, {"12-31-99", 4, "31-Dec-99"}, {"03-07-95", 7, "07-Mar-95"},
      {"01-15-95 and more", 2, "01-15-95 "},
      {"13-01-95", 1, "Invalid  "}, {"00-01-95", 2, "Invalid  "}, {"01-00-95", 3, "Invalid  "},
      {"01-32-95", 4, "Invalid  "}, {"ab-01-95", 4, "Invalid  "}, {"", 1, "Invalid  "},
      {"01-01--1", 1, "Invalid  "},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDate(c.date, c.format), c.expected) << c.date << " " << int(c.format);
}

TEST_F(LanguageTest, FormatZeroIsTheCallersOwn) {
  door.exitinfo.set_date_format(3);
  EXPECT_EQ(FormatDate("03-07-95", 0), "95-03-07 ");
  // A caller's format outside the known ones also ends up as day, month name and year.
  door.exitinfo.set_date_format(9);
  EXPECT_EQ(FormatDate("03-07-95", 0), "07-Mar-95");
}

TEST_F(LanguageTest, MonthNamesComeFromTheLanguageWithoutTheirColour) {
  // Text 386 is March, 384 + 2. Fetched as a text it carries its colour code; within a date the
  // code would break the 9-character width, so only the bare name is used.
  UseRal(BuildRalNumbered({{386, {12, "M\x84r"}}}));
  EXPECT_EQ(GetLanguageText(386), "`A12:M\x84r");
  EXPECT_EQ(FormatDate("03-07-95", 4), "07-M\x84r-95");
}

}  // namespace
}  // namespace vorn::test
