// Arbitrary caller bytes through the telnet input parser, in pieces of
// arbitrary size: the data never outgrows the input, answers stay bounded,
// the parser state stays one it can be in, and what the door escapes for the
// wire comes back as it was (Enter's CR NUL and CR LF read as CR). The
// tracker of the door's own output, fed what the door would write (the
// escaped bytes, with the parser's answers between them), stays in a state
// it can be in and finds exactly the data bytes among the commands.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "wire/telnet.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// What the caller's data reads as once Enter's second byte is dropped.
std::vector<std::uint8_t> EnterAsCr(const std::uint8_t* p, std::size_t n) {
  std::vector<std::uint8_t> r;
  bool cr = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (cr && (p[i] == 0 || p[i] == '\n')) {
      cr = false;
      continue;
    }
    r.push_back(p[i]);
    cr = p[i] == '\r';
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  ++data;
  --size;

  TelnetState s;
  std::vector<std::uint8_t> reply;
  if (size % 2) TelnetOpen(s, reply);
  std::vector<std::uint8_t> out(piece);
  for (std::size_t i = 0; i < size; i += piece) {
    const std::size_t n = size - i < piece ? size - i : piece;
    reply.clear();
    const std::size_t got = TelnetDecode(s, data + i, n, out.data(), reply);
    Check(got <= n);
    // An answer is three bytes for a command that ends in this piece.
    Check(reply.size() <= 3 * n && reply.size() % 3 == 0);
    Check(Valid(s));
  }

  std::vector<std::uint8_t> wire(2 * size);
  wire.resize(TelnetEscape(data, size, wire.data()));
  TelnetState fresh;
  std::vector<std::uint8_t> back(wire.size());
  reply.clear();
  back.resize(TelnetDecode(fresh, wire.data(), wire.size(), back.data(), reply));
  Check(reply.empty());
  Check(back == EnterAsCr(data, size));

  TelnetState answering;
  std::vector<std::uint8_t> written, answers;
  TelnetOpen(answering, written);
  for (std::size_t i = 0; i < size; i += piece) {
    const std::size_t n = size - i < piece ? size - i : piece;
    const std::size_t at = written.size();
    written.resize(at + 2 * n);
    written.resize(at + TelnetEscape(data + i, n, written.data() + at));
    answers.clear();
    std::vector<std::uint8_t> unused(n);
    TelnetDecode(answering, data + i, n, unused.data(), answers);
    written.insert(written.end(), answers.begin(), answers.end());
  }
  TelnetWire tracker;
  std::vector<std::uint8_t> found;
  for (const std::uint8_t b : written) {
    switch (Feed(tracker, b)) {
      case TelnetWireStep::kData: found.push_back(b); break;
      case TelnetWireStep::kDoubled: found.push_back(telnet::kIac); break;
      case TelnetWireStep::kIac:
      case TelnetWireStep::kCommand: break;
    }
    Check(Valid(tracker));
  }
  Check(tracker.at == TelnetWireAt::kData);
  Check(found == std::vector<std::uint8_t>(data, data + size));
  return 0;
}
