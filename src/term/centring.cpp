// The centring step: a chunk of output that starts with the centre code is
// measured, and the cursor goes to the column that centres its first line.
// The measuring works on the chunk's bytes alone and never touches the
// interpreter's state, so no code is left half gathered by it.
#include "term/centring.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "rafiles/language.h"
#include "state/door_context.h"
#include "term/code_scan.h"
#include "term/encoder.h"
#include "term/info_code_scan.h"
#include "term/info_codes.h"
#include "term/pipeline_bytes.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace vorn {

namespace {

// Skips to just after the next `end` (or to the end of the chunk).
std::size_t SkipPast(const std::uint8_t* chunk, std::size_t n, std::size_t i, std::uint8_t end) {
  while (i < n && chunk[i] != end) ++i;
  return i < n ? i + 1 : n;
}

// The characters a text shows when its backtick codes are taken out (a
// language text may carry its colour as a code).
std::size_t ShownLength(const std::string& text) {
  std::size_t length = 0;
  CodeBuffer code;
  for (const char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (code.length == 0 && b != '`') {
      ++length;
      continue;
    }
    switch (Feed(code, b)) {
      case CodeStep::kGathering: break;
      case CodeStep::kComplete: code.length = 0; break;
      case CodeStep::kBroken: length += BrokenCodeShows(code); code.length = 0; break;
      case CodeStep::kEndedBy: length += code.length + 1; code.length = 0; break;
    }
  }
  return length + code.length;
}

// What a language text number shows: its text without its codes.
std::size_t TextNumberShows(std::string_view number) {
  return ShownLength(GetLanguageText(static_cast<std::uint16_t>(TextToNumber(std::string(number)))));
}

// What an information code shows in the line: the text it puts in its
// place. A colour and a display file show nothing.
std::size_t InfoShows(const InfoStep& step) {
  switch (step.kind) {
    case InfoKind::kUserCode: return InfoCodeText(kCtrlF, static_cast<std::uint8_t>(step.letter)).size();
    case InfoKind::kSystemCode: return InfoCodeText(kCtrlK, static_cast<std::uint8_t>(step.letter)).size();
    case InfoKind::kTextNumber: return TextNumberShows(step.text);
    default: return 0;
  }
}

// The number of characters the chunk's first line shows. Backtick codes are
// read by the interpreter's own grammar, so a code counts as nothing and
// text that only looks like a code counts as the characters it shows (a
// doubled backtick as the one backtick). An information code, read by the
// information codes' grammar, counts as the text it puts in its place; one
// the chunk cuts off in its text number counts as the text of the digits it
// has. Control characters that act count as nothing.
std::size_t VisibleLength(const std::uint8_t* chunk, std::size_t n) {
  std::size_t length = 0;
  CodeBuffer code;
  InfoCodeScan info;
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = chunk[i];
    if (!InfoCodeIdle(info)) {
      length += InfoShows(Feed(info, b));
      ++i;
      continue;
    }
    if (code.length > 0 || b == '`') {
      const CodeStep step = Feed(code, b);
      if (step == CodeStep::kGathering || step == CodeStep::kComplete) {
        if (step == CodeStep::kComplete) code.length = 0;
        ++i;
        continue;
      }
      if (step == CodeStep::kBroken) {
        length += BrokenCodeShows(code);
        code.length = 0;
        ++i;
        continue;
      }
      length += code.length;  // kEndedBy: b itself is taken below
      code.length = 0;
    }
    if (b == '\r' || b == '\n') break;
    if (Feed(info, b).kind != InfoKind::kNotMine) {  // Ctrl-F or Ctrl-K opens a code
      ++i;
      continue;
    }
    if (PipelineByteKind(b) == PipelineByte::kDosCommand && Door().host_config.text_dos_commands()) {
      // A DOS command up to "|" is run, not shown.
      i = SkipPast(chunk, n, i + 1, '|');
      continue;
    }
    if (!ActsUnseen(b)) ++length;
    ++i;
  }
  if (info.open == InfoCodeScan::Open::kTextNumber) {
    length += TextNumberShows(std::string_view(info.gathered.data(), info.length));
  }
  return length;
}

}  // namespace

void CentreChunk(const std::uint8_t* chunk, std::size_t n) {
  const std::size_t length = VisibleLength(chunk, n);
  const int column = length > 80 ? 1 : 41 - static_cast<int>(length / 2);
  MoveCursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(ConsoleWhereY()));
}

}  // namespace vorn
