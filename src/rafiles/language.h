// The caller's language: LANGUAGE.RA, the language text file, built-in
// default texts, and date formatting.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "util/byte_record.h"

namespace vorn {

inline constexpr std::size_t kLanguageRecordSize = 466;

struct LanguageRecord : ByteRecord<kLanguageRecordSize> {
  VORN_FIELD_STR(name, 0, 20)
  VORN_FIELD_STR(text_file, 22, 60)
  VORN_FIELD_STR(text_path, 144, 60)
};

struct LanguageState {
  LanguageRecord language_record;
  DosFile language_file;
  std::uint16_t language_text_count = 0;
  // The file's index (the stored position word of each text from the first
  // on, as far as the file holds them), read once when the file is opened:
  // the file stays open and no one may write it meanwhile.
  std::vector<std::uint16_t> index;
  // The file's bytes from `block_at` on, read in one piece: the texts the
  // door takes together (the month names, the chat and shell texts; at the
  // open the count and the index) come from one read.
  std::vector<std::uint8_t> block;
  std::int64_t block_at = 0;
};
const LanguageState& Language();
// The record to set up and look into in tests.
LanguageState& LanguageForTests();
void ResetLanguage();

// Settings of the framework.
inline constexpr bool kShowLanguageWarnings = true;
inline constexpr bool kColourLanguageTexts = true;
inline constexpr const char* kDefaultLanguageFile = "ENGLISH.RAL";

// What choosing the language has to tell the sysop, in order: the door
// shows each warning, waits a second after one that says so, and logs one
// that says so.
struct LanguageWarning {
  std::string text;
  bool wait = false;
  bool log = false;
};
struct LanguageChoice {
  // A text file was found that opens; otherwise the built-in texts serve.
  bool usable = false;
  std::vector<LanguageWarning> warnings;
};
// Chooses the language text file: the caller's language, else language 1,
// else the default file in the current directory (the caller's language
// number becomes 0). The door's LoadLanguage is this, its warnings shown,
// and then OpenLanguageText when a file is usable.
LanguageChoice ChooseLanguage();
// Opens the chosen text file and reads its count of texts; a failure is a
// run-time error.
void OpenLanguageText();
bool OpenLanguageRecord(std::uint8_t n);
// Reads record n of LANGUAGE.RA; false when there is no such record (or no
// file). OpenLanguageRecord is this and then the open test of its text file.
bool ReadLanguageRecord(std::uint8_t n, LanguageRecord& record);
// Where LANGUAGE.RA is opened from: the start directory, else ra_dir.
std::array<std::string, 2> LanguageRaPaths();
std::string GetLanguageText(std::uint16_t n);
// Text n with its colour prefix kept apart: `text` without the prefix,
// `colour` the stored colour (0 = none) and `colour_at` the place in `text`
// where the prefix belongs. GetLanguageText is this with the prefix put in.
struct LanguageTextParts {
  std::string text;
  std::uint8_t colour = 0;
  std::size_t colour_at = 0;
};
LanguageTextParts GetLanguageTextParts(std::uint16_t n);
// The inline colour code of a colour: "`A<colour>:".
std::string ColourPrefix(std::uint8_t colour);
void CloseLanguage();
// The first text of the open language text file that cannot be read whole
// (its place in the index, or its bytes, lie past the file's end), 0 when
// every text can; such a text comes out empty. Reads only.
std::uint16_t FirstUnreadableText();

// The name of month 1..12 as a date shows it, without its colour.
std::string MonthName(std::uint8_t month);
// MM-DD-YY into the caller's date format (0 = the caller's own; outside 1..4
// means 4).
std::string FormatDate(const std::string& date, std::uint8_t format);

}  // namespace vorn
