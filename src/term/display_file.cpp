#include "term/display_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "input/delay.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "rafiles/language.h"
#include "rafiles/language_defaults.h"
#include "state/door_context.h"
#include "term/encoder.h"
#include "term/page_count.h"
#include "term/text_device.h"
#include "util/control_bytes.h"
#include "util/strings.h"
#include "wire/avatar_frame.h"

namespace vorn {

namespace {

struct DisplayState {
  bool in_progress = false;
  std::uint8_t paging = 0;
  int depth = 0;  // displays running, the outermost included
};

DisplayState state;

constexpr std::size_t kBlockSize = 128;
// The file is read ahead in larger pieces so that a long display costs one
// read call per few thousand bytes; it is still handed out, checked for stop
// keys and written in blocks of 128 bytes.
constexpr std::size_t kReadAhead = 8192;
constexpr std::size_t kPromptMax = 80;
constexpr std::uint16_t kPromptText = 68;
// A display file that shows itself (or a ring of files that show each other)
// would nest without end; past this depth a nested file is not shown.
constexpr int kMaxDisplayDepth = 16;

// Only a regular file can be shown. A directory, a pipe or a device under a
// display file's name is passed over as if it were not there: a pipe would
// block the door on opening it or never end, and a directory cannot be read.
bool OpenCandidate(DosFile& file, const std::string& path) {
  (void)file.Close();
  if (path.empty() || !IsRegularFile(path)) return false;
  return file.Open(path, FileAccess::Read, FileShare::DenyWrite) == 0;
}

}  // namespace

// A file counts as found when the most recent attempt opened it.
bool FindDisplayFile(const std::string& name, DosFile& file) {
  bool found = false;
  auto attempt = [&](const std::string& path) { found = OpenCandidate(file, path); };
  if (name.find_first_of("\\/.") != std::string::npos) {
    attempt(name);
    return found;
  }
  const bool ansi = Door().ansi_enabled;
  const bool avatar = Door().avatar_enabled;
  const std::string text_dir = DirWithBackslash(Language().language_record.text_path()) + name;
  attempt(text_dir + ".VRN");
  if (Door().exitinfo.rip_mode()) attempt(text_dir + ".RIP");
  if (avatar && !found) attempt(text_dir + ".AVT");
  if (ansi && !found) attempt(text_dir + ".ANS");
  if (!found || (!ansi && !avatar)) attempt(text_dir + ".ASC");
  const std::string places[] = {Door().program_dir, std::string(),
                                DirWithBackslash(Door().host_config.display_files_dir())};
  for (const std::string& dir : places) {
    const std::string base = dir + name;
    if (!found) attempt(base + ".VRN");
    if (avatar && !found) attempt(base + ".AVT");
    if (ansi && !found) attempt(base + ".ANS");
    if (!found) attempt(base + ".ASC");
  }
  if (!found) attempt(name);
  return found;
}

namespace {

// A display file's text ends at its first Ctrl-Z, as a DOS text reader ends
// a file there: what follows is neither shown nor interpreted. Much of the
// ANSI art made since the nineties puts a SAUCE record there (title, author,
// group, date and binary fields, some 01h, which the output device would
// take as "wait for Enter"). A Ctrl-Z inside an AVATAR command is one of its
// parameters (the colour 1Ah, a repeat count of 26) and ends nothing: the
// command is read as the AVATAR layer will gather it, from the bytes that
// tell its length.
class EndOfText {
  // A Ctrl-Z, and the Ctrl-V and Ctrl-Y that start an AVATAR command.
  static constexpr std::array<bool, 256> kEndsOrOpens = [] {
    std::array<bool, 256> t{};
    t[kCtrlZ] = t[kAvatarCommand] = t[kAvatarRepeat] = true;
    return t;
  }();

 public:
  // How many of the n bytes come before the end of the text: n when it is
  // not among them.
  std::size_t Find(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (frame_.length == 0) {
        // Between commands only these three bytes matter: the text up to
        // the next of them is passed over in one tight scan, as nearly all
        // of a file is.
        while (i < n && !kEndsOrOpens[bytes[i]]) ++i;
        if (i == n) return n;
        if (bytes[i] == kCtrlZ) return i;
      }
      // Ctrl-V and a byte that makes no command are both text: that byte
      // opens nothing, but as text a Ctrl-Z ends the file. It goes with the
      // text, so that the AVATAR layer takes the Ctrl-V for the text it is
      // (the Ctrl-Z is dropped there, as everywhere).
      if (Feed(frame_, bytes[i]) == AvatarStep::kTextPair && bytes[i] == kCtrlZ) return i + 1;
    }
    return n;
  }

 private:
  // The AVATAR command being read, as the AVATAR layer will gather it.
  AvatarFrame frame_;
};

class BlockReader {
 public:
  explicit BlockReader(DosFile& file) : file_(file) {}

  // True when the file is at its end and nothing read is left.
  bool AtEnd() {
    if (pos_ < ahead_.size()) return false;
    if (eof_) return true;
    Fill();
    return pos_ >= ahead_.size();
  }

  // The next block of up to 128 bytes (empty at the end).
  std::string_view NextBlock() {
    if (AtEnd()) return {};
    const std::size_t n = std::min(kBlockSize, ahead_.size() - pos_);
    std::string_view block(ahead_.data() + pos_, n);
    pos_ += n;
    return block;
  }

 private:
  void Fill() {
    ahead_.resize(kReadAhead);
    std::size_t got = 0;
    CheckIo(file_.Read(ahead_.data(), kReadAhead, got));
    const std::size_t text = end_.Find(reinterpret_cast<const std::uint8_t*>(ahead_.data()), got);
    ahead_.resize(text);
    pos_ = 0;
    // Nothing after the end of the text is read.
    if (got == 0 || text < got) eof_ = true;
  }

  DosFile& file_;
  EndOfText end_;
  std::string ahead_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

// The page prompt: its first three characters are the keys for continue,
// stop and non-stop; the text shown starts at the fifth.
struct PagePrompt {
  char keys[3] = {};
  std::string shown;
  std::size_t visible = 0;  // characters of `shown` that appear on screen
};

PagePrompt FetchPagePrompt() {
  const LanguageTextParts parts = GetLanguageTextParts(kPromptText);
  std::string text = CutTo(GetLanguageText(kPromptText), kPromptMax);
  std::size_t prefix = parts.colour != 0 ? ColourPrefix(parts.colour).size() : 0;
  // A prompt too short to carry its three key letters would leave the caller
  // no key to go on with: the built-in prompt is used instead.
  if (text.size() < 3) {
    text = DefaultLanguageText(kPromptText);
    prefix = 0;
  }
  PagePrompt p;
  for (int i = 0; i < 3; ++i) p.keys[i] = UpCaseChar(text[i]);
  p.shown = text.size() > 4 ? text.substr(4) : std::string();
  p.visible = p.shown.size();
  // The colour code inside the shown text takes no room on the screen, so it
  // is not erased either.
  if (prefix != 0 && parts.colour_at >= 4) p.visible = p.visible > prefix ? p.visible - prefix : 0;
  return p;
}

bool IsPromptKey(const PagePrompt& p, char key) {
  return key == p.keys[0] || key == p.keys[1] || key == p.keys[2];
}

// Shows the prompt and waits for one of its keys; answers the key (Enter is
// the continue key). Continue starts a new page, non-stop ends paging. When
// the caller stops output while the prompt goes out, the prompt is not on his
// screen: nothing is waited for and the answer is empty.
std::optional<char> PagePause(const PagePrompt& p, int& row, bool& paging) {
  const std::uint8_t attr = CurrentAttribute();
  OutWrite("`A7:" + p.shown);
  if (OutputStopped()) return std::nullopt;
  char key = 0;
  do {
    const std::uint8_t k = GetKey();
    if (k == 0x00) {
      GetKey();
      continue;
    }
    key = k == '\r' ? p.keys[0] : UpCaseChar(static_cast<char>(k));
    if (key == p.keys[0]) row = 1;
    if (key == p.keys[2]) paging = false;
  } while (!IsPromptKey(p, key));
  std::string restore = "`A" + std::to_string(attr) + ":";
  for (std::size_t i = 0; i < p.visible; ++i) restore += "\b \b";
  OutWrite(restore);
  return key;
}

// Counts the text from `pos` while the page is not full; answers where it
// stopped.
std::size_t WalkPage(std::string_view text, std::size_t pos, PageCount& page) {
  bool full = page.row >= page.rows;
  while (!full && pos < text.size()) {
    full = Feed(page, static_cast<std::uint8_t>(text[pos++])) == PageStep::kPageFull;
  }
  return pos;
}

// How the showing of a file's text ended.
enum class TextEnd {
  kDone,     // the whole text went out, or a stop key ended it
  kStopped,  // the caller answered a page prompt with its stop key
};

// Shows the file's text block by block; while paging, each full page ends
// with the prompt. A stop key in `stop_keys` ends the text at the next block.
TextEnd ShowText(BlockReader& reader, const std::string& stop_keys, const PagePrompt& prompt,
                 bool paging) {
  PageCount page;
  page.rows = Door().exitinfo.screen_length();
  std::string_view text;
  std::size_t pos = 0;
  for (;;) {
    if (pos == text.size() && reader.AtEnd()) return TextEnd::kDone;
    if (!stop_keys.empty() && StopRequested()) return TextEnd::kDone;
    if (pos == text.size()) {
      text = reader.NextBlock();
      pos = 0;
    }
    if (!paging) {
      OutWrite(text.substr(pos));
      pos = text.size();
      continue;
    }
    const std::size_t start = pos;
    pos = WalkPage(text, pos, page);
    OutWrite(text.substr(start, pos - start));
    if (page.row != page.rows) continue;
    // A stop key the caller has pressed ends the display here, as at the
    // loop's top: once it stops the output, a pause would hold the door for
    // an answer to a prompt nobody sees and take the stop key as that
    // answer. (The set is the outer display's for a nested one.)
    if (!StopKeySet().empty() && StopRequested()) return TextEnd::kDone;
    const std::optional<char> answer = PagePause(prompt, page.row, paging);
    if (!answer) return TextEnd::kDone;
    // A display shown from inside this one pages as this one now does.
    if (!paging) state.paging = 0;
    if (*answer == prompt.keys[1]) return TextEnd::kStopped;
  }
}

// The end of an outermost display: a stop key waiting is answered, and what
// was sent goes out before the display counts as done, unless the caller
// stops it. Answers the display's result.
std::uint8_t FinishOutermost(const std::string& stop_keys) {
  std::uint8_t result = kDisplayDone;
  if (!stop_keys.empty() && StopRequested()) result = WaitForStopKey();
  auto sending = [] {
    return (LineStatus() & (kStatusCarrier | kStatusOutputEmpty)) == kStatusCarrier;
  };
  while (sending()) {
    if (!stop_keys.empty()) {
      if (StopRequested()) break;
    } else {
      PollInput();
    }
    // The poll looks at the line too, and may find the output gone: the
    // line is looked at again before the wait, or the wait would sleep
    // through the end it waits for (until the monitor's next minute).
    if (!sending()) break;
    ReleaseTimeSlice();
  }
  return result;
}

}  // namespace

bool DisplayInProgress() { return state.in_progress; }
std::uint8_t RunningDisplayPaging() { return state.paging; }
void ResetDisplayFiles() { state = DisplayState{}; }

std::uint8_t ShowDisplayFile(const std::string& name, const std::string& stop_keys,
                             std::uint8_t paging_arg) {
  const bool nested = state.in_progress;
  if (state.depth >= kMaxDisplayDepth) return kDisplayNotFound;
  const std::uint8_t outer_paging = state.paging;
  // The depth is counted down on every way out; an ending unwinds the whole
  // program and is put back by the reset.
  struct DepthCount {
    DepthCount() { ++state.depth; }
    ~DepthCount() { --state.depth; }
  } depth_count;
  state.in_progress = true;
  state.paging = paging_arg;

  DosFile file;
  if (!FindDisplayFile(name, file)) {
    state.in_progress = nested;
    state.paging = outer_paging;
    return kDisplayNotFound;
  }
  const PagePrompt prompt = FetchPagePrompt();
  if (!nested) SetStopKeys(stop_keys);

  // With a page of fewer than two rows no text would ever fit before the
  // pause: such a caller gets the file without pauses.
  const bool paging = paging_arg != 0 && Door().exitinfo.screen_length() >= 2;
  BlockReader reader(file);
  const TextEnd end = ShowText(reader, stop_keys, prompt, paging);
  (void)file.Close();
  if (end == TextEnd::kStopped) {
    if (!nested) {
      ClearStopKeys();
      state.in_progress = false;
    }
    state.paging = outer_paging;
    return kDisplayStopped;
  }

  std::uint8_t result = nested ? kDisplayDone : FinishOutermost(stop_keys);
  const bool stop = StopRequested();
  if (stop && !nested) result = WaitForStopKey();
  if (!nested) {
    SetStopKeys("");
    FlushKeys();
    state.in_progress = false;
  }
  state.paging = outer_paging;
  return result;
}

}  // namespace vorn
