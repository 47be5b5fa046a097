// A UTF-8 caller's line on arbitrary bytes: his keys, read in pieces of
// arbitrary size, and the door's output (a display file can hold anything).
//
// The first byte steers: bits 0-3 the size of the pieces the caller's bytes
// arrive in (1 to 16). The rest is what the caller sends, and, translated in
// the same pieces, what the door sends.
//
// Checked for the keys: exactly what an independent decoding of the whole
// input gives; every byte below 80h the caller sent comes through, in order
// (nothing broken swallows an ESC or the key after it); the line reports a
// key waiting only when one is; a character is left unfinished only when the
// input ends inside it. For the output: it never grows past its room and is
// always well-formed UTF-8. The scanner under both stays in a state it can
// be in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "link/charset_layer.h"
#include "support/fake_platform.h"
#include "util/cp437.h"
#include "util/utf8.h"
#include "wire/caller_charset.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The keys the input makes, decoded whole; `open` when it ends inside a
// character.
std::string Expected(const std::uint8_t* in, std::size_t n, bool& open) {
  std::string keys;
  open = false;
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = in[i];
    if (b < 0x80) {
      keys.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const std::size_t len = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                            : (b >= 0xF0 && b <= 0xF4)                   ? 4
                                                                         : 0;
    if (len == 0) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < i + len && j < n && Continuation(in[j])) ++j;
    if (j < i + len) {
      if (j == n) {
        open = true;
        break;
      }
      i = j;  // cut short: the byte that cut it is taken afresh
      continue;
    }
    char32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = i + 1; k < i + len; ++k) cp = (cp << 6) | (in[k] & 0x3F);
    const char32_t lowest = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    const bool valid = cp >= lowest && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    if (valid) {
      const int k = UnicodeToCp437(cp);
      if (k >= 0) keys.push_back(static_cast<char>(k));
    }
    i += len;
  }
  return keys;
}

bool WellFormed(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if (!Continuation(static_cast<std::uint8_t>(s[i + k]))) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = (data[0] & 15) + 1;
  const std::uint8_t* sent = data + 1;
  const std::size_t n = size - 1;

  bool open = false;
  const std::string expected = Expected(sent, n, open);

  test::FakeLine line;
  test::FakeLink link(line);
  CharsetLayer layer(CallerCharset::kUtf8);
  std::string keys;
  for (std::size_t at = 0; at < n; at += piece) {
    const std::size_t len = n - at < piece ? n - at : piece;
    line.Send(std::string(reinterpret_cast<const char*>(sent + at), len));
    while (layer.KeyWaiting(link)) keys.push_back(static_cast<char>(layer.Receive(link)));
    // Whatever is not a key yet is the start of a character, never a byte
    // held back on the line.
    Check(line.to_door.empty());
  }
  Check(keys == expected);
  std::string ascii_in, ascii_out;
  for (std::size_t i = 0; i < n; ++i) {
    if (sent[i] < 0x80) ascii_in.push_back(static_cast<char>(sent[i]));
  }
  for (char c : keys) {
    if (static_cast<std::uint8_t>(c) < 0x80) ascii_out.push_back(c);
  }
  Check(ascii_in == ascii_out);
  Utf8KeyDecoder whole;
  for (std::size_t i = 0; i < n; ++i) whole.Take(sent[i]);
  Check(whole.pending() == open);
  Utf8Scan scan;
  for (std::size_t i = 0; i < n; ++i) {
    if (Feed(scan, sent[i]).kind == Utf8Kind::kCutShort) Feed(scan, sent[i]);
    Check(Valid(scan));
  }

  // The same bytes as the caller's while the probe waits for its answer:
  // every byte is either the caller's, in order, or part of an answer.
  ProbeScan probe;
  std::string probe_keys;
  std::size_t answered = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t held = probe.held_length;
    ProbeStep step = Feed(probe, sent[i]);
    if (step.kind == ProbeKind::kRelease) {
      probe_keys.append(step.released);
      step = Feed(probe, sent[i]);
    }
    if (step.kind == ProbeKind::kKey) probe_keys.push_back(static_cast<char>(sent[i]));
    if (step.kind == ProbeKind::kUtf8 || step.kind == ProbeKind::kCp437) answered += held + 1;
    Check(Valid(probe));
  }
  probe_keys.append(Finish(probe));
  Check(probe_keys.size() + answered == n);

  // The same bytes as the door's output, in the same pieces.
  Utf8Output output;
  std::string wire;
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < n; at += piece) {
    const std::size_t len = n - at < piece ? n - at : piece;
    out.assign(Utf8Output::Room(len), 0);
    const std::size_t got = output.Translate(sent + at, len, out.data());
    Check(got <= out.size());
    wire.append(reinterpret_cast<const char*>(out.data()), got);
  }
  Check(WellFormed(wire));
  return 0;
}
