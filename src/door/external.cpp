#include "door/external.h"

#include "door/shutdown.h"
#include "door/startup.h"
#include "input/monitor.h"
#include "input/status_line.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "state/door_context.h"
#include "util/strings.h"

namespace vorn {

namespace {

constexpr std::size_t kCommandMax = 255;
constexpr std::size_t kExpansionMax = 40;

// The command interpreter: COMSPEC where the host names one, else the
// sysop's login shell, else the system's shell.
std::string CommandInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = EnvironmentValue(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

// The caller's first name and the rest of the name; a one-word name is both.
std::string FirstName(const std::string& name) {
  const std::size_t space = name.find(' ');
  return space == std::string::npos ? name : name.substr(0, space);
}
std::string LastName(const std::string& name) {
  const std::size_t space = name.find(' ');
  return space == std::string::npos ? name : name.substr(space + 1);
}

// What macro letter `letter` (upper-cased) stands for; false when it is not a
// macro.
bool Expansion(char letter, std::string& text, bool& keep_fossil, bool& clear_chat) {
  const ExitInfoRecord& r = Door().exitinfo;
  switch (letter) {
    case 'A': case 'D': case '!': case '0': case '1': case 'M':
      text.clear();
      return true;
    case 'B': text = NumberToText(r.baud_rate()); return true;
    case 'C': text = CommandInterpreter(); return true;
    case 'F': text = FirstName(r.user_name()); return true;
    case 'L': text = LastName(r.user_name()); return true;
    case 'G': text = Door().ansi_enabled ? "1" : "0"; return true;
    case 'H':
      text.clear();
      keep_fossil = true;
      return true;
    case 'N': text = NumberToText(Door().node_number); return true;
    case 'P': text = NumberToText(Door().com_port); return true;
    // The record number is signed; NumberToText would show a negative as 0.
    case 'R': text = std::to_string(r.user_record()); return true;
    case 'T': text = NumberToText(r.time_left()); return true;
    case '#':
      text.clear();
      clear_chat = true;
      return true;
    default: return false;
  }
}

// A failed change is an input/output error of the run. An empty name means no
// directory was noted (the module initialisation has not run): stay put.
void ChangeDirectoryOrFail(const std::string& dir) {
  if (dir.empty()) return;
  CheckIo(ChangeDirectory(dir));
}

}  // namespace

namespace {

// A command line after macro expansion, with a mark on every character that
// an expansion put there.
struct ExpandedCommand {
  std::string text;
  std::vector<bool> from_macro;
};

ExpandedCommand Expand(const std::string& command, bool& keep_fossil, bool& clear_chat) {
  ExpandedCommand cmd;
  cmd.text = CutTo(command, kCommandMax);
  cmd.from_macro.assign(cmd.text.size(), false);
  keep_fossil = false;
  clear_chat = false;
  std::size_t i = 0;
  while (i + 1 < cmd.text.size()) {
    std::string text;
    if (cmd.text[i] == '*' && Expansion(UpCaseChar(cmd.text[i + 1]), text, keep_fossil, clear_chat)) {
      text = CutTo(text, kExpansionMax);
      cmd.text.replace(i, 2, text);
      cmd.from_macro.erase(cmd.from_macro.begin() + static_cast<std::ptrdiff_t>(i),
                           cmd.from_macro.begin() + static_cast<std::ptrdiff_t>(i + 2));
      cmd.from_macro.insert(cmd.from_macro.begin() + static_cast<std::ptrdiff_t>(i), text.size(),
                            true);
      // The command stays a short string: what is pushed past 255 is lost.
      cmd.text = CutTo(cmd.text, kCommandMax);
      cmd.from_macro.resize(cmd.text.size());
      i += text.size();  // inserted text is never scanned again
    } else {
      ++i;
    }
  }
  return cmd;
}

}  // namespace

std::string ExpandMacros(const std::string& command, bool& keep_fossil, bool& clear_chat) {
  return Expand(command, keep_fossil, clear_chat).text;
}

std::vector<std::string> CommandWords(const std::string& command, bool& keep_fossil,
                                      bool& clear_chat) {
  const ExpandedCommand cmd = Expand(command, keep_fossil, clear_chat);
  // Only the blanks of the command as configured separate words: a blank
  // that a macro brought (a caller named "JOHN x --output=log.txt") stays
  // inside the word the macro stands in, so a caller's record can never add
  // an argument. A word that is nothing but an empty expansion is no word.
  auto separates = [&cmd](std::size_t i) { return cmd.text[i] == ' ' && !cmd.from_macro[i]; };
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < cmd.text.size()) {
    while (i < cmd.text.size() && separates(i)) ++i;
    const std::size_t start = i;
    while (i < cmd.text.size() && !separates(i)) ++i;
    if (i > start) words.push_back(cmd.text.substr(start, i - start));
  }
  return words;
}

void ClearWantsChat() { ChangeDoor().exitinfo.set_wants_chat(false); }

void RunExternal(const std::string& command) {
  bool keep_fossil = false;
  bool clear_chat = false;
  std::vector<std::string> args = CommandWords(command, keep_fossil, clear_chat);

  // The caller's time stops while the child runs.
  const bool kept_frozen = TimeFrozen();
  SetTimeFrozen(true);
  WriteExitInfo();
  ShowStatusPage(kStatusPageNone);

  const std::string saved_dir = CurrentDirectory();
  ChangeDirectoryOrFail(Door().initial_dir);

  // The first word is the program, the other words its arguments. No shell
  // sees the line: a word from the caller's record cannot become a command.
  std::string program;
  if (!args.empty()) {
    program = args.front();
    args.erase(args.begin());
  }

  UpdateUserOnEntry();
  if (!keep_fossil) DeinitFossil();
  // A child that keeps the line ("*H") writes to it straight away: what the
  // door wrote before it (a clear screen, the text above the run) is handed
  // to the line first, so that it comes before the child's own output.
  HandOverOutput();

  // The child reaches the same caller through the line the door holds open.
  std::vector<std::string> env;
  if (Link* link = CurrentLink(); link != nullptr && Fossil().fossil_port != kNoPort) {
    env.push_back("VORN_COM" + NumberToText(Fossil().fossil_port + 1) + "=" + link->ChildSpec());
    // The caller's terminal was asked once: a door started on the same line
    // takes its answer rather than ask again.
    env.push_back(std::string("VORN_CHARSET=") + CharsetValue(LineCharset()));
  }
  // Memory and interrupt vectors have nothing to hand over here: the runner
  // forks and execs, the child on the sysop's terminal. A program that cannot
  // be started leaves no trace: the door goes on as after a normal run, so
  // the status is not looked at.
  if (!program.empty() && Sys().runner != nullptr) Sys().runner->Run(program, args, env);
  if (Sys().display != nullptr) Sys().display->Refresh(true);

  OpenCallerLine();
  // The time is still frozen here: what the child took is never counted, as
  // time used or as inactivity.
  ResumeMonitor();
  ChangeDirectoryOrFail(saved_dir);
  ReadExitInfo();
  if (clear_chat) ClearWantsChat();
  ShowStatusPage(Redrawn(Door().exitinfo.status_line_page()));
  SetTimeFrozen(kept_frozen);
  UpdateUserOnEntry();
}

}  // namespace vorn
