#include "app/entry.h"

#include "app/choice_bar.h"
#include "app/customiser_state.h"
#include "chat/chat_entry.h"
#include "door/startup.h"
#include "input/delay.h"
#include "input/status_line.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/process.h"
#include "state/door_context.h"
#include "term/text_device.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

[[noreturn]] void ErrorLines(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) OutWriteEndingLn(line);
  Halt(1);
}

std::string Num(int value) { return std::to_string(value); }

// "Can not find" is said of a file that is not there. A file that is there
// and does not open (too many files open, its permissions, another
// program's lock) is named with the reason instead, so that the sysop does
// not go looking for a file that exists.
bool NotThere(int error) { return error == kErrFileNotFound || error == kErrPathNotFound; }

[[noreturn]] void CannotOpen(const std::string& path, const std::string& why) {
  ErrorLines({" ", "Error! Can not open:  " + path + " (" + why + ")", " "});
}

// One column back on the same row, so that a trailing blank is overwritten
// by what comes next.
void CursorLeft() { OutWrite("`x-1:"); }

}  // namespace

void ProgramBody() {
  DoorModuleInit();
  ChatModuleInit();
  CustomiserMain();
}

void CustomiserMain() {
  const LoginCustomiserState& c = Customiser();
  ChangeCustomiser().title_text = "Valdorin \xFE sKyFoRgE`f0: ";
  DoorStartup();
  ShowStatusPage(kStatusPageNone);
  TakeCustomiserDirs();
  OpenCustomiserExitInfo();
  ReadCustomiserConfig();
  if (const int err = ChangeCustomiser().menu_file.Open(c.menu_file_name, FileAccess::ReadWrite,
                                                        FileShare::Compat)) {
    if (!NotThere(err)) CannotOpen(c.menu_file_name, c.menu_file.file().OpenFailure());
    ErrorLines({" ", "Error! Can not find:  " + c.menu_file_name, " ",
                "Be sure that the menu name in VALDORIN.CFG is correct"});
  }
  RunChoiceBar();
}

void TakeCustomiserDirs() {
  const char* ra = EnvironmentValue("RA");
  ChangeCustomiser().ra_env = ra != nullptr ? ra : "";
  // The directory of the running program, in directory form, as start-up
  // took it from the program's own path up to its last separator, whatever
  // the file's name is.
  ChangeCustomiser().home_dir = Door().program_dir;
}

std::array<std::string, 2> CustomiserExitInfoPaths() {
  return {Customiser().ra_env + "\\exitinfo.bbs", "exitinfo.bbs"};
}

// No separator is put in, since home_dir already ends in directory form, unlike ra_env.
std::string CustomiserConfigPath() { return Customiser().home_dir + "VALDORIN.CFG"; }
std::string CustomiserScreenFile() { return Customiser().home_dir + "valdorin.ans"; }

void OpenCustomiserExitInfo() {
  const LoginCustomiserState& c = Customiser();
  if (c.exitinfo_file.IsOpen()) (void)ChangeCustomiser().exitinfo_file.Close();
  const std::array<std::string, 2> paths = CustomiserExitInfoPaths();
  // The first place that is not simply missing names the failure.
  std::string failed_path, why;
  for (const std::string& path : paths) {
    ChangeCustomiser().exitinfo_file_name = path;
    const int err =
        ChangeCustomiser().exitinfo_file.Open(path, FileAccess::ReadWrite, FileShare::Compat);
    if (err == 0) break;
    if (!NotThere(err) && why.empty()) {
      failed_path = path;
      why = c.exitinfo_file.file().OpenFailure();
    }
  }
  const bool again = c.exitinfo_identity.valid && c.exitinfo_file_name == c.exitinfo_identity_name;
  if (!c.exitinfo_file.IsOpen()) {
    if (!why.empty()) CannotOpen(failed_path, why);
    ErrorLines({" ", "Error! Can not find: EXITINFO.BBS", " ",
                "Check the SET RA=C:\\RA variable in a singenode system",
                "Please startup RA from the node<x> path in a multinode system"});
  }
  // Opened again under the same name after Setup, it must be the file the
  // caller's marks went into: a file put at the name meanwhile (a link to
  // another file among them) is not written through.
  const FileIdentity id = c.exitinfo_file.file().Identity();
  if (again && id != c.exitinfo_identity) {
    (void)ChangeCustomiser().exitinfo_file.Close();
    CannotOpen(c.exitinfo_file_name, "it is no longer the file read at the start of the call");
  }
  ChangeCustomiser().exitinfo_identity = id;
  ChangeCustomiser().exitinfo_identity_name = c.exitinfo_file_name;
  CheckIo(ChangeCustomiser().exitinfo_file.SeekRecord(0));
  CheckIo(ChangeCustomiser().exitinfo_file.ReadRecord(ChangeCustomiser().exitinfo_copy.data()));
}

std::int16_t ConfigNumber(const std::string& line) {
  std::int16_t value = 0;
  return ParseConfigNumber(line, value) ? value : 0;
}

bool ParseConfigNumber(const std::string& line, std::int16_t& number) {
  number = 0;
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  unsigned base = 10;
  if (i < line.size() && line[i] == '$') {
    base = 16;
    ++i;
  } else if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  if (i == line.size()) return false;
  std::uint32_t value = 0;
  for (; i < line.size(); ++i) {
    // Trailing blanks, letters, or beyond 32 bits: the line is not a number.
    if (!AppendDigit(value, static_cast<std::uint8_t>(line[i]), base, 0xFFFFFFFFu)) return false;
  }
  // A number is kept as its 16-bit value.
  const std::uint32_t bits = negative ? 0u - value : value;
  number = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFF));
  return true;
}

void ReadCustomiserConfig() {
  TextFile cfg;
  if (const int err = cfg.OpenRead(CustomiserConfigPath())) {
    if (!NotThere(err)) CannotOpen(CustomiserConfigPath(), cfg.file().OpenFailure());
    ErrorLines({" ", "Error! Can not find:  " + CustomiserConfigPath(), " ",
                "Be sure that VALDORIN.CFG exists in path"});
  }
  ChangeCustomiser().config_line_count = 0;
  for (std::string& line : ChangeCustomiser().config_lines) {
    int error = 0;
    if (!cfg.ReadLine(line, &error)) {
      CheckIo(error);
      line.clear();  // a file with fewer lines: empty text, number 0
    } else {
      ++ChangeCustomiser().config_line_count;
    }
  }
  (void)cfg.Close();
  const std::array<std::string, 6>& lines = Customiser().config_lines;
  ChangeCustomiser().menu_file_name = CutTo(lines[0], 255);
  ChangeCustomiser().bar_column = ConfigNumber(lines[1]);
  ChangeCustomiser().bar_row = ConfigNumber(lines[2]);
  ChangeCustomiser().hilite_colour = ConfigNumber(lines[3]);
  ChangeCustomiser().text_colour = ConfigNumber(lines[4]);
  ChangeCustomiser().bar_colour = ConfigNumber(lines[5]);
}

void PlayTitleAnimation() {
  const LoginCustomiserState& c = Customiser();
  const std::string col = "`x" + Num(c.bar_column) + ":";
  struct Step {
    std::uint16_t wait_ms;
    std::string text;
  };
  // Only the first step sets the row; the others go back to the column and write the title over
  // itself in another colour.
  const Step steps[] = {
      {300, "`y" + Num(c.bar_row) + ":" + col + "`f8:" + c.title_text},
      {190, col + "`f7:" + c.title_text},
      {190, col + "`f15:" + c.title_text},
      {480, col + "`f7:" + c.title_text},
      {190, col + "`f8:" + c.title_text},
  };
  for (const Step& step : steps) {
    DoorDelay(step.wait_ms);
    OutWrite(step.text);
    CursorLeft();
  }
  DoorDelay(190);
  // The title shows as 19 characters and a blank, so 27 blanks wipe it out.
  OutWrite(col + "`f8:" + RepeatChar(' ', 27));
}

}  // namespace vorn
