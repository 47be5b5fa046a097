// Node messages: what callers on other nodes of a multi-line host left for
// this node's caller, shown at the next clear screen and then removed.
//
// A message is written by a caller on another node, so it may show text and
// colours on this node and nothing more, however it is encoded. It never
// passes the output pipeline, where codes rebuild what a filter of its bytes
// removed (a draw code drawing Ctrl-X, an AVATAR pattern repeating Ctrl-K
// "!", a clear-screen code showing the messages again): each line is read
// here, its text goes to both screens as it is, its colour codes set the
// colour, and every other code, command and control character is dropped.
#include "term/node_messages.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "rafiles/activity_log.h"
#include "state/door_context.h"
#include "term/ansi_renderer.h"
#include "term/code_interpreter.h"
#include "term/code_scan.h"
#include "term/display_file.h"
#include "term/encoder.h"
#include "term/info_code_scan.h"
#include "term/pipeline.h"
#include "term/pipeline_bytes.h"
#include "term/text_device.h"
#include "util/numbers.h"
#include "util/strings.h"
#include "wire/ansi_frame.h"
#include "wire/avatar_frame.h"

namespace vorn {

namespace {

constexpr std::size_t kLineMax = 255;

// True while the messages are being shown: the clear screen that ends the
// showing (or one a sysop key makes during a Ctrl-A wait) does not show
// them again from inside.
bool showing = false;

// Holds `showing` for a scope, also when an ending unwinds through it.
struct Showing {
  Showing() { showing = true; }
  ~Showing() { showing = false; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;
};

std::string NodeMessageFile() {
  std::string dir = DirWithBackslash(Door().host_config.node_files_dir());
  if (dir.empty()) dir = Door().ra_dir;
  return dir + "NODE" + NumberToText(Door().node_number) + ".RA";
}

// Text goes to the caller and to the local screen as it is: nothing in it
// is read as a code, and it holds no control character.
void ShowText(std::string& run) {
  PassOn(run);
  run.clear();
}

void SetColour(std::uint8_t attr) {
  SetCurrentAttribute(attr);
  SendColour();
}

// A backtick code starting at `i`: a colour code sets the colour, any other
// complete code is dropped, and what forms no code shows as typed. Answers
// where reading goes on.
std::size_t BacktickCode(const std::string& line, std::size_t i, std::string& run) {
  CodeBuffer code;
  for (; i < line.size(); ++i) {
    switch (Feed(code, static_cast<std::uint8_t>(line[i]))) {
      case CodeStep::kGathering:
        continue;
      case CodeStep::kBroken:
        run.append(code.chars.data(), BrokenCodeShows(code));
        return i + 1;
      case CodeStep::kEndedBy:
        // The character that ended it is read as any other.
        run.append(code.chars.data(), code.length);
        return i;
      case CodeStep::kComplete: {
        ShowText(run);
        const std::string_view body(code.chars.data() + 1, code.length - 2);
        if (!body.empty()) ActOnColourCode(UpCaseChar(body[0]), body.substr(1));
        return i + 1;
      }
    }
  }
  run.append(code.chars.data(), code.length);  // cut off by the line's end
  return i;
}

// An ANSI colour sequence (ESC [ numbers m) changes the colour as it would
// on the caller's terminal; the door sends it in the caller's own terminal
// language. Any other escape sequence is dropped whole: a string sequence
// (a title or clipboard write, ESC ] ... BEL) up to its end, a control
// sequence up to its final byte, anything else with the byte after ESC.
std::size_t EscapeSequence(const std::string& line, std::size_t i) {
  AnsiFrame f{AnsiReading::kTerminal};
  std::size_t end = i;
  AnsiStep step = AnsiStep::kOpen;
  AnsiPart part = AnsiPart::kGround;
  for (; end < line.size(); ++end) {
    part = f.part;
    step = Feed(f, static_cast<std::uint8_t>(line[end]));
    if (step == AnsiStep::kFinal || step == AnsiStep::kBroken || step == AnsiStep::kStringEnd) break;
  }
  if (end == line.size()) return end;  // cut off by the line's end
  if (step == AnsiStep::kBroken) return end;  // broken off by a control, read as any other
  if (step == AnsiStep::kStringEnd || part == AnsiPart::kEscape) return end + 1;
  const std::string_view params(line.data() + i + 2, end - i - 2);
  if (line[end] == 'm' && params.find_first_not_of("0123456789;") == std::string_view::npos) {
    std::uint8_t attr = CurrentAttribute();
    std::size_t from = 0;
    for (;;) {
      const std::size_t semi = std::min(params.find(';', from), params.size());
      const std::string number(params.substr(from, semi - from));
      attr = ApplySgr(attr, std::min<std::int32_t>(TextToNumber(number), 255));
      if (semi >= params.size()) break;
      from = semi + 1;
    }
    SetColour(attr);
  }
  return end + 1;
}

// An AVATAR command: setting the attribute and blink change the colour;
// cursor moves, clears, fills and repeats are dropped with their bytes.
// Ctrl-V and a byte that makes no command: the Ctrl-V alone goes, and that
// byte is read again as any other.
std::size_t AvatarCommand(const std::string& line, std::size_t i) {
  AvatarFrame f;
  for (std::size_t k = i; k < line.size(); ++k) {
    switch (Feed(f, static_cast<std::uint8_t>(line[k]))) {
      case AvatarStep::kInside:
        continue;
      case AvatarStep::kComplete:
        if (f.bytes[0] == kAvatarCommand && f.bytes[1] == 0x01) SetColour(f.bytes[2] & 0x7F);
        if (f.bytes[0] == kAvatarCommand && f.bytes[1] == 0x02) SetColour(CurrentAttribute() | 0x80);
        return k + 1;
      case AvatarStep::kText:
      case AvatarStep::kTextPair:
        return k;
    }
  }
  return line.size();  // cut off by the line's end
}

// An information code starting at `i`: Ctrl-K "[" and two hexadecimal
// digits is a colour; every other code inserts nothing here and does
// nothing, and goes with its letter (what a code that gathers more would
// take after it is read as any other text). Answers where reading goes on.
std::size_t InfoCode(const std::string& line, std::size_t i) {
  InfoCodeScan scan;
  Feed(scan, static_cast<std::uint8_t>(line[i]));
  while (++i < line.size()) {
    const InfoStep step = Feed(scan, static_cast<std::uint8_t>(line[i]));
    if (step.kind == InfoKind::kColour) SetColour(HexToByte(std::string(step.text)));
    if (scan.open != InfoCodeScan::Open::kColour) return i + 1;
  }
  return i;  // cut off by the line's end
}

// One line of a message. A Ctrl-A waits for Enter at its place.
void ShowMessageLine(const std::string& line) {
  std::string run;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<std::uint8_t>(line[i]);
    if (c == '`') {
      i = BacktickCode(line, i, run);
      continue;
    }
    // Text is the stricter test: every control character and DEL is kept
    // out of a message another node's caller wrote, not only the bytes the
    // pipeline acts on.
    if (!IsControlChar(static_cast<char>(c))) {
      run.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    ShowText(run);  // what came before shows before the control acts
    switch (PipelineByteKind(c)) {
      case PipelineByte::kWaitForEnter: {
        static const std::string kEnter = "\r";
        WaitKeyIn(kEnter);
        ++i;
        break;
      }
      case PipelineByte::kInfoCode:
        i = InfoCode(line, i);
        break;
      case PipelineByte::kEscape:
        i = EscapeSequence(line, i);
        break;
      case PipelineByte::kAvatarCommand:
        i = AvatarCommand(line, i);
        break;
      default:
        ++i;  // commands, waits, bells, cursor and line controls
        break;
    }
  }
  run += "\r\n";
  ShowText(run);
  // The call monitor runs on, as during any output.
  PollInput();
}

}  // namespace

void ShowNodeMessages() {
  // Output a stop key has stopped stays stopped: the messages wait for the
  // next clear screen.
  if (showing || OutputStopped()) return;
  if (!Door().host_config.multi_line()) return;
  const std::string path = NodeMessageFile();
  // The file lies in the directory every node writes: a link at its name
  // (another node's doing) is not followed, nor is anything but a regular
  // file opened.
  TextFile file;
  if (file.OpenRead(path, LastLink::kRefuse) != 0) return;
  const FileIdentity shown = file.file().Identity();
  const Showing guard;
  std::string line;
  int err = 0;
  while (file.ReadLine(line, &err)) ShowMessageLine(CutTo(line, kLineMax));
  (void)file.Close();
  if (err != 0) {
    // A file that cannot be read to its end would stop every call on this
    // node the same way: it is set aside for the sysop, under the node's
    // name with .BAD, before the error ends this one.
    const std::string aside = "NODE" + NumberToText(Door().node_number) + ".BAD";
    if (SetFileAside(path, aside, shown) == 0) {
      WriteLogLine("Node messages that could not be read were set aside as " + aside);
    }
    CheckIo(err);
  }
  // Only the file shown is removed: one another node put at the name
  // meanwhile waits for the next clear screen.
  CheckIo(RemoveOwnFile(path, &shown));
  // The messages are gone. The new clear shows none: not these, nor any
  // that another node left meanwhile (they wait for the next clear).
  ClearScreen();
}

}  // namespace vorn
