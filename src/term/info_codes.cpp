#include "term/info_codes.h"

#include <algorithm>
#include <cstdint>

#include "link/fossil.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "rafiles/host_time.h"
#include "rafiles/language.h"
#include "rafiles/online.h"
#include "state/door_context.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/pipeline.h"
#include "term/text_device.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kGroupRecordSize = 153;
constexpr std::size_t kUserRecordSize = 1016;

// What a code inserts: a text, and for a language text the colour it was
// stored with and where in the text that colour begins.
struct Insert {
  std::string text;
  std::uint8_t colour = 0;
  std::size_t colour_at = 0;
};

Insert Plain(std::string text) { return Insert{std::move(text), 0, 0}; }

Insert Number(std::int64_t value) {
  const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
  return Plain(NumberToText(clamped));
}

Insert LanguageInsert(std::uint16_t n) {
  LanguageTextParts parts = GetLanguageTextParts(n);
  return Insert{std::move(parts.text), parts.colour, parts.colour_at};
}

Insert OnOff(bool on) { return LanguageInsert(on ? 117 : 118); }

Insert Date(const std::string& date) { return Plain(FormatDate(date, 0)); }

// Whole-number ratio of downloads to uploads plus one. Counts read from a
// damaged record could make the divisor 0 (uploads of -1): that counts as
// dividing by 1 rather than stopping the door.
Insert Ratio(std::int32_t downloads, std::int32_t uploads) {
  std::int64_t divisor = static_cast<std::int64_t>(uploads) + 1;
  if (divisor == 0) divisor = 1;
  return Number(static_cast<std::int64_t>(downloads) / divisor);
}

std::string MessageBaseDir() { return DirWithBackslash(Door().host_config.message_base_dir()); }

// The n-th 16-bit value (from 0) of the message base's information file;
// "0" when the file cannot be opened or read.
Insert MsgInfoValue(int n) {
  DosFile f;
  if (f.Open(MessageBaseDir() + "MsgInfo.Bbs", FileAccess::Read, FileShare::DenyWrite) != 0) {
    return Plain("0");
  }
  std::uint8_t b[6];
  const int err = f.ReadExact(b, sizeof b);
  (void)f.Close();
  if (err != 0) return Plain("0");
  return Number(b[2 * n] | (b[2 * n + 1] << 8));
}

Insert UserCount() {
  RecordFile f(kUserRecordSize);
  if (f.Open(MessageBaseDir() + "Users.Bbs", FileAccess::Read, FileShare::DenyWrite) != 0) {
    return Plain("0");
  }
  std::int64_t count = 0;
  const int err = f.RecordCount(count);
  (void)f.Close();
  return Plain(err != 0 ? "0" : NumberToText(static_cast<std::int32_t>(count)));
}

// The name in record `group` (from 1) of FGROUPS.RA or MGROUPS.RA.
Insert GroupName(char kind, std::uint16_t group) {
  const std::string file = std::string(1, kind) + "GROUPS.RA";
  RecordFile f(kGroupRecordSize);
  if (f.Open(Door().start_dir + file, FileAccess::Read, FileShare::DenyWrite) != 0 &&
      f.Open(Door().ra_dir + file, FileAccess::Read, FileShare::DenyWrite) != 0) {
    return {};
  }
  std::uint8_t record[kGroupRecordSize];
  const bool read = group != 0 && f.SeekRecord(group - 1) == 0 && f.ReadRecord(record) == 0;
  (void)f.Close();
  if (!read) return {};
  const std::size_t len = std::min<std::size_t>(record[2], kGroupRecordSize - 3);
  return Plain(std::string(reinterpret_cast<const char*>(record + 3), len));
}

Insert DayName() { return LanguageInsert(static_cast<std::uint16_t>(251 + Sys().clock->Now().day_of_week)); }

// The system codes that insert a text. Actions (hang-up, clear to end of
// line, the gatherings) are the caller's: they insert nothing.
Insert SystemText(char c) {
  const ExitInfoRecord& x = Door().exitinfo;
  switch (c) {
    case '1': return Number(x.msg_area());
    case '2': return Number(x.file_area());
    case 'A': return Number(x.total_system_calls());
    // The previous caller wrote his own name: it reaches this caller as
    // text only, no escape or other control byte of his passing through.
    case 'B': return Plain(WithoutControlChars(x.last_caller_name()));
    case 'C': return MsgInfoValue(2);
    case 'D': return MsgInfoValue(0);
    case 'E': return MsgInfoValue(1);
    case 'F': return Number(x.page_count());
    case 'G': return DayName();
    case 'H': return UserCount();
    case 'I': return Plain(TimeOfDay());
    case 'J': return Date(TodayDate());
    case 'M': return Number(x.minutes_used_today());
    case 'N': return Plain("00");
    case 'O': return Number(x.time_left());
    case 'P': return Plain("00");
    case 'R': return Number(x.baud_rate());
    case 'S': {
      Insert day = DayName();
      day.text = CutTo(day.text, 3);
      day.colour_at = std::min(day.colour_at, day.text.size());
      return day;
    }
    case 'V': return Plain(x.event_start_time());
    case 'W': return Plain(PadLeft(NumberToText(Door().node_number), 2, '0'));
    default: return {};
  }
}

std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

Insert UserText(char c) {
  const ExitInfoRecord& x = Door().exitinfo;
  switch (c) {
    case 'A': return Plain(x.user_name());
    case 'B': return Plain(x.user_location());
    case 'C': return Plain("Unknown");
    case 'D': return Plain(x.data_phone());
    case 'E': return Plain(x.voice_phone());
    case 'F': return Date(x.last_call_date());
    case 'G': return Plain(x.last_call_time());
    case 'H': return Plain(FlagSetText(x.user_flags_a()));
    case 'I': return Plain(FlagSetText(x.user_flags_b()));
    case 'J': return Plain(FlagSetText(x.user_flags_c()));
    case 'K': return Plain(FlagSetText(x.user_flags_d()));
    case 'L': return Number(x.netmail_credit());
    case 'M': return Number(x.msgs_posted());
    case 'N': return Number(x.high_msg_read());
    case 'O': return Number(x.security_level());
    case 'P': return Number(x.times_called());
    case 'Q': return Number(x.upload_count());
    case 'R': return Number(x.upload_kb());
    case 'S': return Number(x.download_count());
    case 'T': return Number(x.download_kb());
    case 'U': return Number(x.minutes_used_today());
    case 'V': return Number(x.screen_length());
    case 'W': return Plain(FirstWord(x.user_name()));
    case 'X': return OnOff(x.user_attr1() & 0x08);
    case 'Y': return OnOff(x.user_attr1() & 0x04);
    case 'Z': return OnOff(x.user_attr1() & 0x02);
    case '0': return OnOff(x.user_attr1() & 0x40);
    case '1': return OnOff(x.user_attr1() & 0x80);
    case '2': return OnOff(x.user_attr2() & 0x01);
    case '3': return Plain(x.user_handle());
    case '4': return Date(x.first_call_date());
    case '5': return Date(x.birth_date());
    case '6': return Date(x.subscription_date());
    case '8': return OnOff(x.user_attr2() & 0x02);
    case ';': return OnOff(x.user_attr2() & 0x04);
    case '(': return OnOff(x.user_attr2() & 0x80);
    case '<': return LanguageInsert(static_cast<std::uint16_t>(476 + x.date_format()));
    case '=': return OnOff(!x.forward_to().empty());
    case '>': return x.forward_to().empty() ? LanguageInsert(489) : Plain(x.forward_to());
    case '?': return Ratio(x.download_count(), x.upload_count());
    case '@': return Ratio(x.download_kb(), x.upload_kb());
    case '[': return Number(x.download_limit_kb());
    case '\\': return Plain(Language().language_record.name());
    case ']': return Plain(x.user_comment());
    case '$': return Plain(x.address_line1());
    case '%': return Plain(x.address_line2());
    case '&': return Plain(x.address_line3());
    case '\'': return LanguageInsert(static_cast<std::uint16_t>(651 + x.user_sex()));
    case '!': return Plain(std::string(1, static_cast<char>(x.default_protocol())));
    case '#': return GroupName('F', x.file_group());
    case ')': return GroupName('M', x.msg_group());
    case '*': return Number(x.file_group());
    case '+': return Number(x.msg_group());
    default: return {};
  }
}

char UpperLetter(std::uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch);
}

// Inserted text is not interpreted again. A language text stored with a
// colour is shown in that colour, as it would be when written through the
// door's output: the part ahead of the colour goes out first, the colour is
// set as the attribute code sets it (callers with ANSI or AVATAR), and the
// rest is passed on.
void Emit(Insert insert, std::string& out) {
  if (insert.colour != 0 && (Door().ansi_enabled || Door().avatar_enabled)) {
    out += insert.text.substr(0, insert.colour_at);
    PassOn(out);
    out.clear();
    SetCurrentAttribute(insert.colour);
    SendColour();
    out += insert.text.substr(insert.colour_at);
    return;
  }
  out += insert.text;
}

void ShowNamedFile(std::string_view text) {
  // The name is taken out of the scanner first: the display comes back
  // through it.
  const std::string name(text);
  if (name.empty()) return;
  // Inside a display file the outer display keeps its stop keys and the
  // nested one pages as the outer does.
  if (DisplayInProgress()) {
    ShowDisplayFile(name, "", RunningDisplayPaging());
  } else {
    ShowDisplayFile(name, "sS", 1);
  }
}

void SystemCode(char c, std::string& out) {
  switch (c) {
    case 'X':
      if (!Door().local_mode) SetDtr(false);
      return;
    case '\\': ClearToEndOfLine(); return;
    default: Emit(SystemText(c), out); return;
  }
}

}  // namespace

void ActOnInfoCode(const InfoStep& step, std::string& out) {
  switch (step.kind) {
    case InfoKind::kNotMine:
    case InfoKind::kTaken:
      return;
    case InfoKind::kUserCode: Emit(UserText(step.letter), out); return;
    case InfoKind::kSystemCode: SystemCode(step.letter, out); return;
    case InfoKind::kColour:
      SetCurrentAttribute(HexToByte(std::string(step.text)));
      SendColour();
      return;
    case InfoKind::kTextNumber:
      Emit(LanguageInsert(static_cast<std::uint16_t>(TextToNumber(std::string(step.text)))), out);
      return;
    case InfoKind::kFileName: ShowNamedFile(step.text); return;
  }
}

std::string InfoCodeText(std::uint8_t control, std::uint8_t ch) {
  if (control == kCtrlK) return SystemText(UpCaseChar(static_cast<char>(ch))).text;
  if (control == kCtrlF) return UserText(UpperLetter(ch)).text;
  return {};
}

}  // namespace vorn
