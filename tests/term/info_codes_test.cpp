/*
 * Checks the two-part codes in output text, where Ctrl-F or Ctrl-K is followed by a character that
 * selects what happens. Many codes insert a text taken from the caller's record, the host's files,
 * the language texts or the clock; others set a colour, show a file or hang up. Each byte goes
 * through a scanner that remembers a code in progress, and the step it returns is then acted on.
 * Inserted text comes back in a string, while side effects are seen on the fake line. SetUp()
 * fills in known data for a local door, and GoRemote() is needed before a test can look at the
 * line.
 */
#include "term/info_codes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/startup.h"
#include "link/fossil.h"
#include "rafiles/language.h"
#include "rafiles/ral_file.h"
#include "support/door_state.h"
#include "support/door_test.h"
#include "support/temp_dir.h"
#include "term/encoder.h"
#include "term/text_device.h"

namespace vorn::test {
namespace {

// A control character is its letter's place in the alphabet: F is the 6th and K the 11th.
constexpr std::uint8_t kF = 0x06;
constexpr std::uint8_t kK = 0x0B;

// Builds one 153-byte group record, with the name's length in byte 2 and its text from byte 3: for
// "Games" byte 2 is 5 and bytes 3 to 7 hold the letters. Records are joined with nothing between
// them, so a name over 150 characters would lengthen its record and shift those after it.
std::string Group(const std::string& name) {
  std::string record(153, '\0');
  record[2] = static_cast<char>(name.size());
  record.replace(3, name.size(), name);
  return record;
}

// Packs 16-bit numbers low byte first, so 90 becomes 5A 00.
std::string Words(std::initializer_list<std::uint16_t> words) {
  std::string bytes;
  for (auto w : words) {
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
  }
  return bytes;
}

class InfoCodesTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    std::filesystem::create_directories(tmp.File("start"));
    std::filesystem::create_directories(tmp.File("ra"));
    door.start_dir = tmp.File("start") + "/";
    door.ra_dir = tmp.File("ra") + "/";
    door.program_dir = tmp.File("prog") + "/";
    door.host_config.set_message_base_dir(tmp.File("msg"));
    fake.clock.SetDate(2026, 12, 22);  // a Tuesday
    fake.clock.SetTime(14, 5, 9);
    door.node_number = 3;

    ExitInfoRecord& x = door.exitinfo;
    x.set_user_name("John Q Public");
    x.set_user_location("Springfield");
    x.set_data_phone("555-1234");
    x.set_voice_phone("555-9876");
    // Dates are stored month first. With date format 1 this one is shown as "07-03-95 ", padded to
    // nine characters, the width that "07-Mar-95" needs in format 4.
    x.set_last_call_date("03-07-95");
    x.set_last_call_time("21:30");
    // Flags are shown from the lowest bit up: 5 has bits 0 and 2 set and gives "X-X-----", while
    // 0x80 gives "-------X".
    x.set_user_flags_a(5);
    x.set_user_flags_b(0);
    x.set_user_flags_c(0xFF);
    x.set_user_flags_d(0x80);
    x.set_netmail_credit(42);
    x.set_msgs_posted(7);
    x.set_high_msg_read(1234);
    x.set_security_level(100);
    x.set_times_called(55);
    x.set_upload_count(4);
    x.set_upload_kb(300);
    x.set_download_count(10);
    x.set_download_kb(1500);
    x.set_minutes_used_today(17);
    x.set_screen_length(24);
    x.set_user_attr1(0x08 | 0x40);
    x.set_user_attr2(0x01 | 0x04);
    x.set_user_handle("JQP");
    x.set_first_call_date("01-02-90");
    x.set_birth_date("12-25-70");
    x.set_date_format(1);
    x.set_forward_to("Sysop");
    x.set_download_limit_kb(2048);
    x.set_user_comment("Nice guy");
    x.set_address_line1("1 Main St");
    x.set_address_line2("Apt 2");
    x.set_address_line3("Nowhere");
    x.set_user_sex(1);
    x.set_default_protocol('Z');
    x.set_file_group(2);
    x.set_msg_group(1);
    x.set_msg_area(5);
    x.set_file_area(6);
    x.set_total_system_calls(1000);
    x.set_last_caller_name("Jane Doe");
    x.set_page_count(3);
    x.set_time_left(60);
    x.set_baud_rate(2400);
    x.set_event_start_time("03:00");
    LanguageForTests().language_record.set_name("English");

    // Group numbers count records from 1, so file group 2 is "Utilities". The file groups lie in
    // the start directory and the message groups in the host's, which makes the tests look in both
    // places.
    tmp.Write("start/FGROUPS.RA", Group("General") + Group("Utilities") + Group("Games"));
    tmp.Write("ra/MGROUPS.RA", Group("Local mail"));
    // The three words are what Ctrl-K D, E and C show, in that order: 5, 90 and 42.
    tmp.Write("msg/MSGINFO.BBS", Words({5, 90, 42}) + std::string(400, '\0'));
    // Ctrl-K H counts users by dividing the file's size by the 1016-byte record. The 100 bytes
    // left over are no full record, so the answer is 3.
    tmp.Write("msg/USERS.BBS", std::string(3 * 1016 + 100, 'u'));
  }

  // The information codes as the code interpreter reads them: each byte
  // through the scanner, and what it comes to acted on.
  InfoCodeScan scan;
  // Written with its namespace because the fixture's own Feed() would otherwise hide the
  // scanner's. The step is dropped, as a control character only opens a code.
  void StartInfoCode(std::uint8_t control) { vorn::Feed(scan, control); }
  bool HandleInfoChar(std::uint8_t ch, std::string& out) {
    const InfoStep step = vorn::Feed(scan, ch);
    // The byte belongs to no code and is ordinary text, which the caller of this helper would have
    // to print itself.
    if (step.kind == InfoKind::kNotMine) return false;
    ActOnInfoCode(step, out);
    return true;
  }

  // The text one code inserts; every character is taken.
  std::string Code(std::uint8_t control, char ch) {
    StartInfoCode(control);
    std::string out;
    EXPECT_TRUE(HandleInfoChar(static_cast<std::uint8_t>(ch), out)) << ch;
    return out;
  }

  // Feeds a text after a control character; answers what was passed on.
  std::string Feed(std::uint8_t control, const std::string& text) {
    StartInfoCode(control);
    std::string out;
    for (char c : text) EXPECT_TRUE(HandleInfoChar(static_cast<std::uint8_t>(c), out)) << c;
    return out;
  }

  // Turns the local door into one with a caller on port 0. The port is chosen before the driver is
  // started, and the device is bound last, when the door is already marked as remote and started.
  void GoRemote(bool ansi) {
    door.local_mode = false;
    door.ansi_enabled = ansi;
    SetComPort(0);
    InitFossil();
    door.door_started = true;
    BindDoorDevice();
  }

  // Installs a language file and selects it as language 1. Both files must be in place before
  // LoadLanguage() reads them; texts given here then stand in for the built-in ones.
  void UseRal(const std::string& bytes) {
    tmp.Write("lang/TEST.RAL", bytes);
    tmp.Write("start/LANGUAGE.RA", LanguageRecordBytes("English", tmp.File("lang/TEST.RAL")));
    door.exitinfo.set_language_number(1);
    LoadLanguage();
  }

  TempDir tmp;
};

struct Row {
  char ch;
  const char* text;
};

TEST_F(InfoCodesTest, UserCodes) {
  // The ratios under ? and @ divide downloads by uploads plus one and drop the fraction: 10 / (4 +
  // 1) is 2 and 1500 / (300 + 1) is 4, not 5. Letters work in either case, as the rows for a and x
  // show. Codes that insert nothing, such as 7 and ^, are still taken out of the text.
  const Row rows[] = {
      {'A', "John Q Public"}, {'a', "John Q Public"}, {'B', "Springfield"}, {'C', "Unknown"},
      {'D', "555-1234"}, {'E', "555-9876"}, {'F', "07-03-95 "}, {'G', "21:30"},
      {'H', "X-X-----"}, {'I', "--------"}, {'J', "XXXXXXXX"}, {'K', "-------X"},
      {'L', "42"}, {'M', "7"}, {'N', "1234"}, {'O', "100"}, {'P', "55"}, {'Q', "4"},
      {'R', "300"}, {'S', "10"}, {'T', "1500"}, {'U', "17"}, {'V', "24"}, {'W', "John"},
      {'X', "ON "}, {'Y', "OFF"}, {'Z', "OFF"}, {'0', "ON "}, {'1', "OFF"}, {'2', "ON "},
      {'3', "JQP"}, {'4', "02-01-90 "}, {'5', "25-12-70 "}, {'6', "Invalid  "},
      {'8', "OFF"}, {';', "ON "}, {'(', "OFF"}, {'<', "DD-MM-YY"}, {'=', "ON "},
      {'>', "Sysop"}, {'?', "2"}, {'@', "4"}, {'[', "2048"}, {'\\', "English"},
      {']', "Nice guy"}, {'$', "1 Main St"}, {'%', "Apt 2"}, {'&', "Nowhere"},
      {'\'', "Male"}, {'!', "Z"}, {'#', "Utilities"}, {')', "Local mail"}, {'*', "2"},
      {'+', "1"}, {'7', ""}, {'^', ""}, {'x', "ON "},
  };
  for (const auto& r : rows) EXPECT_EQ(Code(kF, r.ch), r.text) << "Ctrl-F " << r.ch;
}

TEST_F(InfoCodesTest, SystemCodes) {
  // Clock and date come from the fake clock set in SetUp(), so they can be compared exactly. The
  // node number under W is padded to two digits, while the page count under F is not.
  const Row rows[] = {
      {'1', "5"}, {'2', "6"}, {'A', "1000"}, {'B', "Jane Doe"}, {'C', "42"}, {'D', "5"},
      {'E', "90"}, {'F', "3"}, {'G', "Tuesday"}, {'g', "Tuesday"}, {'H', "3"}, {'I', "14:05"},
      {'J', "22-12-26 "}, {'M', "17"}, {'N', "00"}, {'O', "60"}, {'P', "00"}, {'R', "2400"},
      {'S', "Tue"}, {'V', "03:00"}, {'W', "03"}, {'Z', ""}, {'K', ""}, {'#', ""},
  };
  for (const auto& r : rows) EXPECT_EQ(Code(kK, r.ch), r.text) << "Ctrl-K " << r.ch;
}

TEST_F(InfoCodesTest, FieldDependentCases) {
  ExitInfoRecord& x = door.exitinfo;
  x.set_user_name("Cher");
  // The first name runs up to the first space; with no space it is the whole name.
  EXPECT_EQ(Code(kF, 'W'), "Cher");
  x.set_forward_to("");
  // The word comes from language text 489, so a loaded language can change it.
  EXPECT_EQ(Code(kF, '>'), "Nobody");
  EXPECT_EQ(Code(kF, '='), "OFF");
  x.set_upload_count(0);
  // With no uploads the divisor is 0 + 1, so the ratio is the download count itself.
  EXPECT_EQ(Code(kF, '?'), "10");
  x.set_user_sex(2);
  EXPECT_EQ(Code(kF, '\''), "Female");
  x.set_date_format(4);
  EXPECT_EQ(Code(kF, '<'), "DD-Mmm-YY");
  EXPECT_EQ(Code(kF, 'F'), "07-Mar-95");
  door.node_number = 12;
  EXPECT_EQ(Code(kK, 'W'), "12");
}

TEST_F(InfoCodesTest, ThePreviousCallersNameReachesThisCallerAsTextOnly) {
  // A title write and a clear screen stored in the name by the caller before.
  door.exitinfo.set_last_caller_name("Eve\x1b]0;owned\x07 \x1b[2J\x18X\x7f!");
  // Escape, bell, Ctrl-X and DEL are dropped while the printable characters around them stay, so
  // the remains of the sequences are shown as plain letters.
  EXPECT_EQ(Code(kK, 'B'), "Eve]0;owned [2JX!");
  GoRemote(true);
  // The literal is split because B is a hex digit and would otherwise be read as part of the
  // escape.
  OutWrite("last: \x0b" "B.");
  EXPECT_EQ(fake.line.from_door, "last: Eve]0;owned [2JX!.");
}

TEST_F(InfoCodesTest, DamagedUploadCountsDoNotStopTheDoor) {
  // A count of -1 is the one value that makes the divisor, uploads plus one, zero. The ratio must
  // then fall back to dividing by 1 instead of ending the program.
  door.exitinfo.set_upload_count(-1);
  door.exitinfo.set_upload_kb(-1);
  EXPECT_EQ(Code(kF, '?'), "10");
  EXPECT_EQ(Code(kF, '@'), "1500");
}

TEST_F(InfoCodesTest, GroupNames) {
  // Numbers start at 1, so 0 names no record, and with three records in the file 4 lies past its
  // end; both give an empty name.
  door.exitinfo.set_file_group(0);
  EXPECT_EQ(Code(kF, '#'), "");
  door.exitinfo.set_file_group(4);
  EXPECT_EQ(Code(kF, '#'), "");
  door.exitinfo.set_file_group(3);
  EXPECT_EQ(Code(kF, '#'), "Games");
  // The start directory's file wins over the host's.
  tmp.Write("ra/FGROUPS.RA", Group("Other"));
  door.exitinfo.set_file_group(1);
  EXPECT_EQ(Code(kF, '#'), "General");
  std::filesystem::remove(tmp.File("ra/MGROUPS.RA"));
  EXPECT_EQ(Code(kF, ')'), "");
}

TEST_F(InfoCodesTest, MissingOrShortMessageBaseFilesGiveZero) {
  // Three bytes stop short of the third word, at offset 4, which Ctrl-K C reads.
  tmp.Write("msg/MSGINFO.BBS", std::string(3, '\x01'));
  EXPECT_EQ(Code(kK, 'C'), "0");
  std::filesystem::remove(tmp.File("msg/MSGINFO.BBS"));
  std::filesystem::remove(tmp.File("msg/USERS.BBS"));
  for (char c : std::string("CDEH")) EXPECT_EQ(Code(kK, c), "0") << c;
}

TEST_F(InfoCodesTest, PendingCodeTakesExactlyOneCharacter) {
  std::string out;
  EXPECT_FALSE(HandleInfoChar('A', out));
  StartInfoCode(kF);
  EXPECT_TRUE(HandleInfoChar(0x0B, out));  // selects nothing, ends the code
  // Had the second control character opened a code of its own, this letter would have been taken
  // as its selector.
  EXPECT_FALSE(HandleInfoChar('A', out));
  EXPECT_EQ(out, "");
}

TEST_F(InfoCodesTest, HangUpLowersDtrOnARemoteCall) {
  GoRemote(true);
  EXPECT_EQ(Code(kK, 'X'), "");
  EXPECT_FALSE(fake.line.dtr);
}

TEST_F(InfoCodesTest, HangUpDoesNothingInLocalMode) {
  GoRemote(true);
  // The line is opened first so that DTR is up; only then can the check below show that the local
  // door left it alone.
  door.local_mode = true;
  EXPECT_EQ(Code(kK, 'x'), "");
  EXPECT_TRUE(fake.line.dtr);
}

TEST_F(InfoCodesTest, ColourGatheringSetsAndSendsTheAttribute) {
  GoRemote(true);
  // The two characters are hex digits, background first: 1 and f make 0x1F, bright white on blue.
  // Either case is accepted, as the 4E in the next test shows.
  EXPECT_EQ(Feed(kK, "[1f"), "");
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  EXPECT_EQ(CallerAttribute(), 0x1F);
  EXPECT_NE(fake.line.from_door.find("\x1b["), std::string::npos);
  std::string out;
  EXPECT_FALSE(HandleInfoChar('z', out)) << "the gathering ended after two characters";
}

TEST_F(InfoCodesTest, ColourGatheringChangesThePlainCallersLocalAttributeToo) {
  GoRemote(false);
  EXPECT_EQ(Feed(kK, "[4E"), "");
  EXPECT_EQ(CurrentAttribute(), 0x4E);
  // A plain caller has no colour commands, so only the local screen changes.
  EXPECT_EQ(fake.line.from_door, "");
}

TEST_F(InfoCodesTest, TextNumberGatheringInsertsTheLanguageText) {
  StartInfoCode(kK);
  std::string out;
  // A text number has exactly three digits. Each is swallowed as it comes, and nothing is inserted
  // before the last.
  for (char c : std::string("]06")) {
    EXPECT_TRUE(HandleInfoChar(static_cast<std::uint8_t>(c), out));
    EXPECT_EQ(out, "");
  }
  EXPECT_TRUE(HandleInfoChar('8', out));
  EXPECT_EQ(out, "YN= Continue? [Yes/no/=]");
  // Three characters that are no number are used up just the same and insert nothing.
  EXPECT_EQ(Feed(kK, "]abc"), "");
  EXPECT_EQ(Feed(kK, "]489"), "Nobody");
}

TEST_F(InfoCodesTest, FileNameGatheringShowsTheDisplayFileAndPassesNothingOn) {
  GoRemote(false);
  tmp.Write("prog/NEWS.ASC", "Breaking news");
  StartInfoCode(kK);
  std::string out;
  // The bar ends the name and starts the showing. The file goes straight to the line, so the
  // output string stays empty.
  for (char c : std::string("!NEWS|")) EXPECT_TRUE(HandleInfoChar(static_cast<std::uint8_t>(c), out));
  EXPECT_EQ(out, "");
  EXPECT_NE(fake.line.from_door.find("Breaking news"), std::string::npos);
  EXPECT_FALSE(HandleInfoChar('x', out));
}

TEST_F(InfoCodesTest, FileNameGatheringPagesWhenNoDisplayRuns) {
  GoRemote(false);
  // A screen of three lines pauses after two, which leaves the last one for the prompt. The third
  // line then fits on the next screen, so one wait is expected.
  door.exitinfo.set_screen_length(3);
  tmp.Write("prog/NEWS.ASC", "1\r\n2\r\n3\r\n");
  // Enter, typed once the door waits at the pause (a key typed earlier would
  // meet the stop-key check of the running output).
  int waits = 0;
  fake.clock.on_wait = [&] {
    if (waits++ == 0) fake.keyboard.Type("\r");
  };
  Feed(kK, "!NEWS|");
  EXPECT_EQ(waits, 1);
  EXPECT_NE(fake.line.from_door.find("1\r\n2\r\nContinue?"), std::string::npos);
  EXPECT_NE(fake.line.from_door.find("3\r\n"), std::string::npos);
}

TEST_F(InfoCodesTest, LongFileNamesAreCutAndAnUnendedNameKeepsGathering) {
  GoRemote(false);
  const std::string name(80, 'N');
  tmp.Write("prog/" + name + ".ASC", "long name shown");
  // The name is cut at 80 characters and the rest up to the bar is swallowed; if EXTRA were kept,
  // the name would not match the file written above.
  Feed(kK, "!" + name + "EXTRA|");
  EXPECT_NE(fake.line.from_door.find("long name shown"), std::string::npos);

  StartInfoCode(kK);
  std::string out;
  HandleInfoChar('!', out);
  // Without a bar even line ends belong to the name, so everything that follows is held back.
  for (char c : std::string("no bar here\r\n and more")) {
    EXPECT_TRUE(HandleInfoChar(static_cast<std::uint8_t>(c), out));
  }
  EXPECT_EQ(out, "");
}

// Inserted language texts keep the colour they were stored with: it is set as
// the attribute code would set it, at its place in the text, and the text
// itself is passed on without the code.
TEST_F(InfoCodesTest, ColouredLanguageTextsAreShownInTheirColour) {
  UseRal(BuildRalNumbered({{117, {14, "ON "}}, {489, {10, "No one\xFF"}}, {253, {12, "Tuesday"}}}));
  GoRemote(true);
  // The attribute alone could have been set locally; growth of the line's data shows that the
  // colour was sent as well.
  const std::size_t before = fake.line.from_door.size();
  EXPECT_EQ(Code(kF, 'X'), "ON ");
  EXPECT_EQ(CurrentAttribute(), 14);
  EXPECT_GT(fake.line.from_door.size(), before);

  door.exitinfo.set_forward_to("");
  fake.line.from_door.clear();
  // The colour starts at "one", so "No " has to be sent before it. Handed back with the rest, it
  // would be printed after the colour change and drawn in the wrong colour.
  EXPECT_EQ(Code(kF, '>'), "one");
  EXPECT_EQ(CurrentAttribute(), 10);
  ASSERT_GE(fake.line.from_door.size(), 4u);
  EXPECT_EQ(fake.line.from_door.substr(0, 3), "No ");
  EXPECT_EQ(fake.line.from_door[3], '\x1b');

  // The short day name is the first three letters of language text 253, and it takes that text's
  // colour too.
  EXPECT_EQ(Code(kK, 'S'), "Tue");
  EXPECT_EQ(CurrentAttribute(), 12);
}

TEST_F(InfoCodesTest, ColouredLanguageTextsForAPlainCallerAreJustTheText) {
  UseRal(BuildRalNumbered({{117, {14, "ON "}}, {489, {10, "No one\xFF"}}}));
  GoRemote(false);
  // Unlike the attribute code, a coloured text leaves even the local attribute alone when the
  // caller is plain.
  const std::uint8_t attr = CurrentAttribute();
  EXPECT_EQ(Code(kF, 'X'), "ON ");
  door.exitinfo.set_forward_to("");
  EXPECT_EQ(Code(kF, '>'), "No one");
  EXPECT_EQ(CurrentAttribute(), attr);
  EXPECT_EQ(fake.line.from_door, "");
}

// InfoCodeText() only looks a text up. Codes that act, by hanging up, colouring or gathering more
// characters, give an empty string, and text 117 comes back without its colour 14 being set.
TEST_F(InfoCodesTest, InfoCodeTextHasNoSideEffects) {
  UseRal(BuildRalNumbered({{117, {14, "ON "}}}));
  GoRemote(true);
  const std::uint8_t attr = CurrentAttribute();
  EXPECT_EQ(InfoCodeText(kF, 'A'), "John Q Public");
  EXPECT_EQ(InfoCodeText(kF, 'X'), "ON ");
  EXPECT_EQ(InfoCodeText(kK, 'W'), "03");
  EXPECT_EQ(InfoCodeText(kK, 'X'), "");
  EXPECT_EQ(InfoCodeText(kK, '['), "");
  EXPECT_EQ(InfoCodeText(kK, '!'), "");
  EXPECT_EQ(InfoCodeText(kK, ']'), "");
  EXPECT_TRUE(fake.line.dtr);
  EXPECT_EQ(CurrentAttribute(), attr);
  EXPECT_EQ(fake.line.from_door, "");
  std::string out;
  EXPECT_FALSE(HandleInfoChar('1', out)) << "no gathering was started";
}

}  // namespace
}  // namespace vorn::test
