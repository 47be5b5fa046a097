#include "input/status_line.h"

#include "console/attribute.h"
#include "console/console.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "rafiles/host_time.h"
#include "rafiles/language.h"
#include "rafiles/online.h"
#include "state/door_context.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kLineWidth = 80;

// Appends spaces up to column k (from 0); a longer line is left as it is.
void PadTo(std::string& line, std::size_t k) {
  if (line.size() < k) line.append(k - line.size(), ' ');
}

// PadTo never shortens, so a field after variable text has a fixed column only when the line is
// cut first and padded second.
void CutAt(std::string& line, std::size_t k) {
  if (line.size() > k) line.resize(k);
}

std::string Num(std::int32_t value) { return NumberToText(value); }

// A stored date in the caller-independent long form (day, month name, year).
std::string DateForm4(const std::string& date) { return FormatDate(CutTo(date, 8), 4); }

void Page1(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = r.user_name() + " of " + r.user_location() + " at " + Num(r.baud_rate());
  if (r.error_free_connect()) {
    const std::string suffix = Door().modem_config.error_free_suffix();
    if (suffix.empty() || suffix[0] != '/') a += '/';
    a += suffix;
  }
  a += " bps";
  if (r.emsi_session()) {
    CutAt(a, 50);
    PadTo(a, 51);
    a += "[EMSI]";
  }
  CutAt(a, 57);
  PadTo(a, 58);
  a += SysopAvailable() ? "[PAGE ON]" : "[PAGE OFF]";
  PadTo(a, 69);
  a += "[Line:" + PadLeftSpaces(Num(Door().node_number), 2) + "]";

  b = "Security: " + PadRightSpaces(Num(r.security_level()), 5) + " Time: " +
      Num(r.time_left()) + " mins ";
  if (r.sysop_next()) {
    PadTo(b, 38);
    b += "[SN]";
  }
  if (r.rip_mode()) {
    PadTo(b, 43);
    b += "[RIP]";
  } else {
    if (Door().ansi_enabled) {
      PadTo(b, 43);
      b += "[ANSI]";
    }
    if (Door().avatar_enabled) {
      PadTo(b, 50);
      b += "[AVT]";
    }
  }
  PadTo(b, 69);
  b += "[F9]=Help";
}

void Page2(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = CutTo(PadRightSpaces("Voice#: " + r.voice_phone(), 22), 29);
  a += "Last Call    : " + r.last_call_time() + " on " + DateForm4(r.last_call_date());
  a += "  First Call : " + DateForm4(r.first_call_date());

  b = CutTo(PadRightSpaces("Data #: " + r.data_phone(), 22), 29);
  b += "Times Called : " + Num(r.times_called());
  PadTo(b, 47);
  b += "Age : " + Num(CallerAge());
  PadTo(b, 58);
  b += "Birthdate : " + DateForm4(r.birth_date());
}

void Page3(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = "UpLoads: " + Num(r.upload_kb()) + "k, " + Num(r.upload_count()) + " files";
  PadTo(a, 32);
  a += "Downloads: " + Num(r.download_kb()) + "k, " + Num(r.download_count()) + " files";

  b = "Flags: (A):" + FlagSetText(r.user_flags_a()) + "  (B):" + FlagSetText(r.user_flags_b()) +
      "  (C):" + FlagSetText(r.user_flags_c()) + "  (D):" + FlagSetText(r.user_flags_d());
}

void Page4(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = "Last Caller: " + r.last_caller_name() + "    Total System Calls : " +
      Num(r.total_system_calls());
  PadTo(a, 67);
  a += "[Time:" + TimeOfDay() + "]";

  if (r.event_status() == 1) {
    b = "Next Event: " + r.event_start_time() + ", " + "errlvl: " + Num(r.event_errorlevel());
  } else {
    b = "Next Event: none, errlvl: 0";
  }
  const std::string comment = Trim(r.user_comment());
  if (!comment.empty()) b += ", Com: " + comment;
}

void Page5(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = "Msgs posted    : " + Num(r.msgs_posted());
  PadTo(a, 29);
  a += "Highread : " + Num(r.high_msg_read());
  // The language name ends at column 65.
  const std::string language = Language().language_record.name();
  if (language.size() < 65) PadTo(a, 65 - language.size());
  a += language;
  PadTo(a, 67);
  a += "Group : " + Num(r.user_group());

  b = "Netmail credit : " + Num(r.netmail_credit());
  PadTo(b, 29);
  b += "Handle   : " + r.user_handle();
}

// Page 6: what the caller's mailer told about itself when the call was set up
// by EMSI. The three fields have room for 40 characters each; a long value
// pushes what follows it to the right, as on the other pages.
void Page6(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = "EMSI software : " + r.emsi_software();
  PadTo(a, 58);
  a += std::string("Session : ") + (r.emsi_session() ? "EMSI" : "none");

  b = "Requests : " + r.emsi_requests();
  PadTo(b, 40);
  b += "Caps : " + r.emsi_capabilities();
}

// The name of the line under which this platform reached the caller: the
// VORN_COM<n> variable and its value (unset means the serial device).
std::string LineName() {
  const std::uint16_t port = Fossil().fossil_port;
  if (port == kNoPort) return "no port";
  const std::string var = "VORN_COM" + Num(port + 1);
  const char* value = EnvironmentValue(var);
  return var + "=" + (value != nullptr ? std::string(value) : "/dev/ttyS" + Num(port));
}

// Page 7: the door's link to the caller.
void Page7(std::string& a, std::string& b) {
  const ExitInfoRecord& r = Door().exitinfo;
  a = std::string("Call : ") + (Door().local_mode ? "local" : "remote");
  PadTo(a, 16);
  a += "Port : ";
  a += Door().com_port != 0 ? "COM" + Num(Door().com_port) : std::string("none");
  PadTo(a, 32);
  a += "Fossil port : ";
  a += Fossil().fossil_port == kNoPort ? std::string("none") : Num(Fossil().fossil_port);
  PadTo(a, 53);
  a += "Carrier : ";
  a += Door().local_mode ? "n/a" : (CarrierPresent() ? "yes" : "no");
  PadTo(a, 67);
  a += "Baud : " + (r.baud_rate() == 0 ? std::string("local") : Num(r.baud_rate()));

  // The set first: a long line name would push it off the bar.
  b = std::string("Charset : ") + (LineCharset() == CallerCharset::kUtf8 ? "UTF-8" : "CP437");
  PadTo(b, 18);
  b += "Line : " + LineName();
  b += CurrentLink() != nullptr ? " (open)" : " (not open)";
}

}  // namespace

std::uint8_t StatusAttribute() {
  const HostConfig& c = Door().host_config;
  return Attribute(c.status_colour_fg(), c.status_colour_bg());
}

std::uint8_t WantsChatAttribute() {
  const HostConfig& c = Door().host_config;
  return static_cast<std::uint8_t>(Attribute(c.chat_colour_fg(), c.chat_colour_bg()) | kBlink);
}

void BuildStatusPage(int n, std::string& a, std::string& b) {
  a.clear();
  b.clear();
  switch (n) {
    case 1: Page1(a, b); break;
    case 2: Page2(a, b); break;
    case 3: Page3(a, b); break;
    case 4: Page4(a, b); break;
    case 5: Page5(a, b); break;
    case 6: Page6(a, b); break;
    case 7: Page7(a, b); break;
    case 8:
      a = "   ";
      b = "   ";
      break;
    case 9:
      a = "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS";
      b = std::string("     [S]ecurity [O]verride Paging  ") + '\x18' + "-Inc Time " + '\x19' +
          "-Dec Time  [F1]-[F7]=Extra Stats";
      break;
    default: break;  // kStatusPageNone: both lines empty
  }
  // Every line is a short string of at most 80 characters.
  CutAt(a, kLineWidth);
  CutAt(b, kLineWidth);
}

void WriteToScreen(int column, int row, const std::string& text) {
  // The row and column are byte values on the host; a negative row counts as
  // one far above 24, a negative column as one past the right edge.
  if (row < 0 || row > 24) RunError(255);
  if (column < 0 || column >= kScreenColumns) return;
  ConsolePutText(column + 1, row + 1, text.data(), text.size());
}

void ShowStatusPage(int p) {
  const std::uint8_t shown = Door().exitinfo.status_line_page();
  if (p == shown) return;
  int n;
  if (p > kStatusPageRedraw && p <= Redrawn(kStatusPageNone)) {
    n = p - kStatusPageRedraw;
  } else if (p >= kStatusPageCaller && p <= kStatusPageNone) {
    n = p;
  } else {
    return;
  }

  std::string a, b;
  BuildStatusPage(n, a, b);

  const std::uint8_t kept = ConsoleTextAttr();
  ConsoleSetTextAttr(n == kStatusPageNone ? kLightGreyOnBlack : StatusAttribute());
  if (!(n == kStatusPageNone && shown == kStatusPageNone)) {
    WriteToScreen(0, 23, PadRightSpaces(a, kLineWidth));
    WriteToScreen(0, 24, PadRightSpaces(b, kLineWidth));
  }
  if (n == kStatusPageCaller && Door().exitinfo.wants_chat()) {
    ConsoleSetTextAttr(WantsChatAttribute());
    WriteToScreen(56, 24, "[WANTS CHAT]");
  }
  ConsoleSetTextAttr(kept);

  const int x = ConsoleWhereX();
  int y = ConsoleWhereY();
  if (n == kStatusPageNone) {
    ConsoleWindow(1, 1, 80, 25);
  } else {
    if (y > 23) y = 23;
    ConsoleWindow(1, 1, 80, 23);
  }
  ConsoleGotoXY(x, y);

  ChangeDoor().exitinfo.set_status_line_page(static_cast<std::uint8_t>(n));
}

void HideStatusLine() {
  const std::uint8_t page = Door().exitinfo.status_line_page();
  ShowStatusPage(kStatusPageNone);
  ChangeDoor().exitinfo.set_status_line_page(page);
}

std::uint8_t CallerAge() {
  const std::string birth = Door().exitinfo.birth_date();
  const std::int32_t month = TextToNumber(birth.substr(0, 2));
  const std::int32_t day = birth.size() > 3 ? TextToNumber(birth.substr(3, 2)) : 0;
  const std::int32_t year = birth.size() > 6 ? TextToNumber(birth.substr(6, 2)) : 0;
  const LocalDateTime now = Sys().clock->Now();
  // A negative year cannot come from a valid date either.
  if (year < 0 || year > 99 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  // The record keeps two digits of the year: a year up to the current one
  // is of this century, a later one of the century before (a caller born
  // in 1970 is not 0 years old, nor one born in 2001 a hundred).
  const int century = now.year - now.year % 100;
  const int born = century + year - (year > now.year % 100 ? 100 : 0);
  int age = now.year - born - 1;
  if (now.month > month || (now.month == month && now.day >= day)) ++age;
  // Born this year and the birthday still to come.
  if (age < 0) age = 0;
  return static_cast<std::uint8_t>(age);
}

}  // namespace vorn
