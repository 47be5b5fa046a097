// The output pipeline's one acting stage: feeds each scanner its bytes and
// hands every step to the module that acts on it. What an action writes
// through the output device is a nested transfer that completes before the
// byte after it is fed: each scanner has moved on before it answers, so the
// nested bytes find nothing of the current one still open.
#include "term/pipeline.h"

#include <cstring>

#include "console/console.h"
#include "link/fossil.h"
#include "state/door_context.h"
#include "term/ansi_renderer.h"
#include "term/avatar_layer.h"
#include "term/code_interpreter.h"
#include "term/info_codes.h"
#include "util/control_bytes.h"
#include "wire/ansi_frame.h"
#include "wire/avatar_frame.h"

namespace vorn {

namespace {

// The records of the three modules whose scanners the pipeline feeds: kept
// here so that the per-byte path reads and moves them without a call.
struct PipelineState {
  AvatarLayerState avatar;
  CodeInterpreterState code;
  AnsiRendererState ansi;
};
PipelineState state;

}  // namespace

const AvatarLayerState& AvatarState() { return state.avatar; }
AvatarLayerState& AvatarStateForTests() { return state.avatar; }
bool InsertMode() { return state.avatar.insert_mode; }
void SetInsertMode(bool on) { state.avatar.insert_mode = on; }
bool AvatarLayerIdle() { return state.avatar.frame.length == 0; }
void DropAvatarCommand() { state.avatar.frame.length = 0; }

void ResetLocalScreen() {
  state.avatar = AvatarLayerState{};
  ResetAnsiRenderer();
}

const CodeInterpreterState& CodeInterpreter() { return state.code; }
CodeInterpreterState& CodeInterpreterForTests() { return state.code; }
void ResetCodeInterpreter() { state.code = CodeInterpreterState{}; }
void ResetInfoCodes() { state.code.info = InfoCodeScan{}; }
bool InterpreterPassesPlainText() { return CodeScanIdle(state.code); }

const AnsiRendererState& AnsiState() { return state.ansi; }
AnsiRendererState& AnsiStateForTests() { return state.ansi; }
void ResetAnsiRenderer() { state.ansi = AnsiRendererState{}; }
bool RendererWritesPlainText() { return !state.ansi.escape && !state.avatar.insert_mode; }

void AvatarLayer(std::uint8_t b, std::string& out) {
  switch (Feed(state.avatar.frame, b)) {
    case AvatarStep::kText:
      out.push_back(static_cast<char>(b));
      return;
    case AvatarStep::kTextPair:
      // Not a command: both bytes are ordinary text.
      out.push_back(static_cast<char>(kAvatarCommand));
      out.push_back(static_cast<char>(b));
      return;
    case AvatarStep::kInside:
      return;
    case AvatarStep::kComplete:
      PerformAvatar(state.avatar);
      return;
  }
}

void InterpretChar(std::uint8_t ch, std::string& out) {
  state.code.text_commands = Door().host_config.text_dos_commands();
  for (;;) {
    const TextStep step = Feed(state.code, ch);
    switch (step.kind) {
      case TextKind::kNone: return;
      case TextKind::kText: out.push_back(static_cast<char>(step.byte)); return;
      case TextKind::kShowTyped: out.append(step.chars); return;
      case TextKind::kShowAndRetake:
        // The character that ended the code is handled as it would be
        // anywhere else, so that a control character after a lone backtick
        // still acts instead of reaching the caller's terminal raw; what the
        // code held is shown first.
        PassOn(step.chars);
        continue;
      case TextKind::kInfo: ActOnInfoCode(step.info, out); return;
      case TextKind::kCode:
      case TextKind::kWaitForEnter:
      case TextKind::kWaitASecond:
      case TextKind::kBell:
      case TextKind::kCommand:
        ActOnTextStep(step);
        return;
    }
    return;
  }
}

void RenderChar(std::uint8_t ch) {
  const AnsiPart before = state.ansi.escape.part;
  switch (Feed(state.ansi.escape, ch)) {
    case AnsiStep::kText:
      ShowChar(ch);
      return;
    case AnsiStep::kParameter:
      AnsiParameter(state.ansi, ch);
      return;
    case AnsiStep::kFinal:
      // A sequence for the terminal's own modes changes nothing here.
      if (before != AnsiPart::kIntermediate) PerformAnsi(state.ansi, ch);
      return;
    default:
      // ESC: a new sequence starts even inside one, and the parameters keep
      // their values until a "[" clears them. The bytes of a sequence for
      // the terminal's modes go by.
      return;
  }
}

void RenderText(const std::uint8_t* text, std::size_t n) {
  // Display files are mostly text between short sequences: the text up to
  // the next ESC is written in one piece unless a sequence is open or insert
  // mode moves the cells first.
  std::size_t i = 0;
  while (i < n) {
    if (RendererWritesPlainText()) {
      const void* esc = std::memchr(text + i, kEsc, n - i);
      const std::size_t end = esc ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(esc) - text) : n;
      if (end > i) {
        ConsoleWrite(reinterpret_cast<const char*>(text + i), end - i);
        i = end;
        continue;
      }
    }
    RenderChar(text[i++]);
  }
}

void PassOn(std::string_view text) {
  if (text.empty()) return;
  // The renderer sends nothing and the line changes no cell: the whole text
  // goes to the caller first and is then shown, as byte after byte would.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  SendBytes(bytes, text.size());
  RenderText(bytes, text.size());
}

void ProcessByte(std::uint8_t b, std::string& passed, std::string& text) {
  passed.clear();
  AvatarLayer(b, passed);
  if (passed.empty()) return;
  text.clear();
  for (char c : passed) InterpretChar(static_cast<std::uint8_t>(c), text);
  PassOn(text);
}

bool PipelinePassesPlainText() { return AvatarLayerIdle() && InterpreterPassesPlainText(); }

void DropOpenCodes() {
  ResetCodeInterpreter();
  ResetInfoCodes();
  DropAvatarCommand();
}

}  // namespace vorn
