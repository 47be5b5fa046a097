#include "rafiles/language.h"

#include <algorithm>

#include "platform/ending.h"
#include "rafiles/language_defaults.h"
#include "state/door_context.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

// The module's record, made on first use.
LanguageState& State() {
  static LanguageState s;
  return s;
}

constexpr std::size_t kMaxText = 255;
// What one read of the text file takes: the count, the index and the first
// texts of a usual file, or a run of texts that are read together.
constexpr std::size_t kLanguageBlock = 4096;

// A stored position word is the file position plus its own high byte.
std::uint16_t FilePosition(std::uint16_t stored) {
  return static_cast<std::uint16_t>(stored - (stored >> 8));
}

std::uint16_t Word(const std::uint8_t* b) {
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

bool CanOpenForReading(const std::string& path) {
  if (path.empty()) return false;
  DosFile probe;
  if (probe.Open(path, FileAccess::Read, FileShare::Compat) != 0) return false;
  (void)probe.Close();
  return true;
}

// Reads the stored text n from the open language text file. False when a
// read fails (a text that cannot be read whole): positions past the end, out
// of order or a file shorter than its index never read outside the file.
bool ReadStoredText(std::uint16_t n, std::uint8_t& colour, std::string& text) {
  LanguageState& lang = State();
  DosFile& f = lang.language_file;
  if (!f.IsOpen()) return false;
  const bool last = n == lang.language_text_count;
  // Text n starts at index word n and ends where text n + 1 starts, the last
  // at the file's end.
  if (n == 0 || n + (last ? 0u : 1u) > lang.index.size()) return false;
  const std::int64_t start = FilePosition(lang.index[n - 1]);
  std::int64_t end = 0;
  if (last) {
    if (f.Size(end) != 0) return false;
  } else {
    end = FilePosition(lang.index[n]);
  }
  const std::size_t length = static_cast<std::size_t>((end - start - 1) & 0xFF);
  const std::size_t want = 1 + length;
  const bool held = start >= lang.block_at &&
                    start + static_cast<std::int64_t>(want) <= lang.block_at + static_cast<std::int64_t>(lang.block.size());
  if (!held) {
    // The block from the text on: the texts after it come with it. A read
    // that fails further on keeps what it read before; only the text's own
    // bytes must be there.
    lang.block.resize(std::max(kLanguageBlock, want));
    std::size_t got = 0;
    if (f.Seek(start) == 0) (void)f.Read(lang.block.data(), lang.block.size(), got);
    lang.block.resize(got);
    lang.block_at = start;
    if (got < want) return false;
  }
  const std::uint8_t* bytes = lang.block.data() + (start - lang.block_at);
  colour = bytes[0];
  text.assign(reinterpret_cast<const char*>(bytes + 1), length);
  return true;
}

}  // namespace

const LanguageState& Language() { return State(); }
LanguageState& LanguageForTests() { return State(); }

void ResetLanguage() {
  (void)State().language_file.Close();
  State() = LanguageState{};
}

std::string ColourPrefix(std::uint8_t colour) { return "`A" + std::to_string(colour) + ":"; }

std::array<std::string, 2> LanguageRaPaths() {
  return {Door().start_dir + "Language.Ra", Door().ra_dir + "Language.Ra"};
}

bool ReadLanguageRecord(std::uint8_t n, LanguageRecord& record) {
  RecordFile f(kLanguageRecordSize);
  const std::array<std::string, 2> paths = LanguageRaPaths();
  if (f.Open(paths[0], FileAccess::Read, FileShare::DenyWrite) != 0 &&
      f.Open(paths[1], FileAccess::Read, FileShare::DenyWrite) != 0) {
    return false;
  }
  std::int64_t count = 0;
  // Record 0 does not exist: languages are counted from 1.
  if (n == 0 || f.RecordCount(count) != 0 || n > count) {
    (void)f.Close();
    return false;
  }
  const bool read = f.SeekRecord(n - 1) == 0 && f.ReadRecord(record.data()) == 0;
  (void)f.Close();
  return read;
}

bool OpenLanguageRecord(std::uint8_t n) {
  LanguageState& lang = State();
  LanguageRecord record;
  if (!ReadLanguageRecord(n, record)) return false;
  lang.language_record = record;
  return CanOpenForReading(lang.language_record.text_file());
}

LanguageChoice ChooseLanguage() {
  LanguageState& lang = State();
  LanguageChoice choice;
  if (Door().exitinfo.language_number() == 0) ChangeDoor().exitinfo.set_language_number(1);

  choice.usable = OpenLanguageRecord(Door().exitinfo.language_number());
  if (!choice.usable) {
    choice.warnings.push_back({"Unable to use requested .RAL file. Trying language 1.", true});
    choice.usable = OpenLanguageRecord(1);
  }
  if (!choice.usable) {
    choice.warnings.push_back({std::string("Unable to use language 1. Trying ") + kDefaultLanguageFile});
    ChangeDoor().exitinfo.set_language_number(0);
    lang.language_record.set_name("Default");
    lang.language_record.set_text_file(CutTo(Trim(kDefaultLanguageFile), 60));
    choice.usable = CanOpenForReading(lang.language_record.text_file());
    if (!choice.usable) {
      choice.warnings.push_back(
          {"WARNING: Unable to open any .RAL file. Some text may be suppressed!", true, true});
    }
  }
  return choice;
}

void OpenLanguageText() {
  LanguageState& lang = State();
  const std::string path = lang.language_record.text_file();
  if (path.empty()) return;
  DosFile& f = lang.language_file;
  CheckIo(f.Open(path, FileAccess::Read, FileShare::DenyWrite));
  // The first block holds the count and the index of a usual file, and the
  // texts stored after them.
  std::vector<std::uint8_t>& block = lang.block;
  block.resize(kLanguageBlock);
  lang.block_at = 0;
  std::size_t got = 0;
  const int err = f.Read(block.data(), block.size(), got);
  block.resize(got);
  // A read that fails is a run-time error where it takes the count or the
  // index; what it read before stands.
  if (got < 2) CheckIo(err != 0 ? err : kErrDiskRead);  // no count: a short read
  lang.language_text_count = Word(block.data());
  // The index as far as the file holds it; a longer one than the block is
  // read on from where the block ends.
  const std::size_t index_bytes = 2 * static_cast<std::size_t>(lang.language_text_count);
  const std::size_t in_block = std::min(index_bytes, got - 2);
  if (in_block < index_bytes) CheckIo(err);
  std::vector<std::uint8_t> words(block.begin() + 2, block.begin() + 2 + static_cast<std::ptrdiff_t>(in_block));
  if (in_block < index_bytes && got == kLanguageBlock) {
    words.resize(index_bytes);
    std::size_t more = 0;
    CheckIo(f.Read(words.data() + in_block, index_bytes - in_block, more));
    words.resize(in_block + more);
  }
  lang.index.clear();
  lang.index.reserve(words.size() / 2);
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) lang.index.push_back(Word(&words[i]));
}

std::uint16_t FirstUnreadableText() {
  const LanguageState& lang = State();
  for (std::uint32_t n = 1; n <= lang.language_text_count; ++n) {
    std::uint8_t colour = 0;
    std::string text;
    if (!ReadStoredText(static_cast<std::uint16_t>(n), colour, text)) return static_cast<std::uint16_t>(n);
  }
  return 0;
}

LanguageTextParts GetLanguageTextParts(std::uint16_t n) {
  const LanguageState& lang = State();
  LanguageTextParts parts;
  if (n >= 1 && n <= lang.language_text_count) {
    std::uint8_t colour = 0;
    std::string text;
    if (!ReadStoredText(n, colour, text)) return {};
    const bool had_ff = text.find('\xFF') != std::string::npos;
    while (!text.empty() && (text.back() == '\0' || text.back() == '\xFF')) text.pop_back();
    parts.text = std::move(text);
    if (kColourLanguageTexts && colour != 0) {
      parts.colour = colour;
      // A text that held a 0xFF byte keeps its first word (the key letters of
      // a prompt) ahead of the colour.
      if (had_ff) {
        const std::size_t blank = parts.text.find(' ');
        parts.colour_at = blank == std::string::npos ? 0 : blank + 1;
      }
    }
  }
  if (parts.text.empty() && parts.colour == 0) parts.text = DefaultLanguageText(n);
  return parts;
}

std::string GetLanguageText(std::uint16_t n) {
  LanguageTextParts parts = GetLanguageTextParts(n);
  if (parts.colour != 0) parts.text.insert(parts.colour_at, ColourPrefix(parts.colour));
  return CutTo(parts.text, kMaxText);
}

void CloseLanguage() {
  LanguageState& lang = State();
  // Closed whenever it is open, also when its count was 0.
  if (lang.language_file.IsOpen()) (void)lang.language_file.Close();
  lang.language_text_count = 0;
  lang.index.clear();
  lang.block = {};
  lang.block_at = 0;
}

std::string FormatDate(const std::string& date, std::uint8_t format) {
  const std::string d = date.substr(0, 8);
  auto field = [&](std::size_t at) { return at < d.size() ? d.substr(at, 2) : std::string(); };
  const std::string mm = field(0), dd = field(3), yy = field(6);
  const auto month = static_cast<std::uint8_t>(TextToNumber(mm));
  const auto day = static_cast<std::uint8_t>(TextToNumber(dd));
  const auto year = static_cast<std::uint8_t>(TextToNumber(yy));
  if (month < 1 || month > 12 || day < 1 || day > 31 || year > 99) return "Invalid  ";

  if (format == 0) format = Door().exitinfo.date_format();
  if (format < 1 || format > 4) format = 4;
  switch (format) {
    case 1: return dd + "-" + mm + "-" + yy + " ";
    case 2: return mm + "-" + dd + "-" + yy + " ";
    case 3: return yy + "-" + mm + "-" + dd + " ";
    default:
      // The month name without its colour prefix: a date is a value shown
      // inside other text, in the log and on the status line, where an
      // inline code would appear as plain characters.
      return dd + "-" + MonthName(month) + "-" + yy;
  }
}

std::string MonthName(std::uint8_t month) {
  return GetLanguageTextParts(static_cast<std::uint16_t>(383 + month)).text;
}

}  // namespace vorn
