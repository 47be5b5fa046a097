/*
 * Checks the Telnet layer in both directions: decoding what the caller sends, escaping what the
 * door sends, and tracking the door's own output on the wire. Input goes through one TelnetState,
 * which remembers the parser's place and what has been agreed for each option, while answers
 * collect in a separate reply buffer. Most decoding tests run through a helper that can cut the
 * input into pieces, so state kept between calls is tested along with the rules. Option tests
 * depend on whether TelnetOpen ran first, since the same request is an answer after an offer and a
 * question without one.
 */
#include "wire/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace telnet;

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that character literals, option numbers and the command constants can stand in one
// list without casts.
Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

// Copies by the string's own length, so NULs inside it are kept; the CR NUL cases need that.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(const Bytes& a, const Bytes& b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Feeds `in` in pieces of `piece` bytes; answers the data, `reply` collects
// the negotiation answers.
Bytes Decode(TelnetState& s, const Bytes& in, Bytes& reply, std::size_t piece = 0) {
  // Decoding never makes the data longer, so the input's size is enough. The extra byte gives
  // empty input a buffer as well.
  Bytes out(in.size() + 1);
  std::size_t o = 0;
  // A piece of 0 means the whole input in one call; for empty input it becomes 1, so the loop's
  // step is never 0.
  if (piece == 0) piece = in.size() ? in.size() : 1;
  for (std::size_t i = 0; i < in.size(); i += piece) {
    // The last piece may be shorter: five bytes in pieces of two go as 2, 2 and 1.
    const std::size_t n = std::min(piece, in.size() - i);
    // Each call writes where the last one stopped, while reply is handed on whole and so gathers
    // the answers of all calls.
    const std::size_t got = TelnetDecode(s, in.data() + i, n, out.data() + o, reply);
    EXPECT_LE(got, n);
    o += got;
    EXPECT_TRUE(Valid(s));
  }
  out.resize(o);
  return out;
}

// The input, the data left for the door and the exact answer bytes; an empty reply means that the
// decoder must stay silent.
struct DecodeCase {
  const char* name;
  Bytes in;
  Bytes data;
  Bytes reply;
};

// What the door reads and answers, on a connection whose offer is out.
TEST(TelnetDecode, TableOfInputs) {
  // An answer goes out only when something changes or a request must be refused. After the offer,
  // DO echo merely accepts it and gets no reply, while DO 24 was never offered and gets WONT 24.
  // Line ends are folded across commands: in CR IAC NOP LF the CR is still remembered after the
  // NOP, so the LF is dropped.
  const DecodeCase cases[] = {
      {"plain text passes", Str("abc"), Str("abc"), {}},
      {"IAC IAC is a data byte 0xFF", B({'a', kIac, kIac, 'b'}), B({'a', 0xFF, 'b'}), {}},
      {"CR NUL is CR", Str(std::string("a\r\0b", 4)), Str("a\rb"), {}},
      {"CR LF is CR", Str("a\r\nb"), Str("a\rb"), {}},
      {"CR CR LF is two CRs", Str("\r\r\n"), Str("\r\r"), {}},
      {"a lone LF stays", Str("a\nb"), Str("a\nb"), {}},
      {"a NUL not after CR stays", Str(std::string("a\0b", 3)), Str(std::string("a\0b", 3)), {}},
      {"CR then a command then LF: the LF is still Enter's",
       B({'\r', kIac, kNop, '\n', 'x'}), Str("\rx"), {}},
      {"NOP GA AYT DM BRK IP AO EC EL removed",
       B({'a', kIac, kNop, kIac, kGa, kIac, kAyt, kIac, kDm, kIac, kBrk, kIac, kIp, kIac, kAo,
          kIac, kEc, kIac, kEl, 'b'}),
       Str("ab"), {}},
      {"IAC and a byte that names no command removed", B({'a', kIac, 'Q', 'b'}), Str("ab"), {}},
      {"a stray SE removed", B({'a', kIac, kSe, 'b'}), Str("ab"), {}},
      {"terminal type subnegotiation removed",
       Cat(B({'a', kIac, kSb, 24, 0}), Cat(Str("xterm"), B({kIac, kSe, 'b'}))), Str("ab"), {}},
      {"window size subnegotiation with an escaped 0xFF removed",
       B({kIac, kSb, 31, 0, 80, kIac, kIac, 25, kIac, kSe, 'z'}), Str("z"), {}},
      {"a subnegotiation cut short by a command ends there",
       B({kIac, kSb, 24, 'x', kIac, kWill, 5, 'q'}), Str("q"), B({kIac, kDont, 5})},
      {"DO of an option not offered is refused", B({kIac, kDo, 24}), {}, B({kIac, kWont, 24})},
      {"WILL of an option not wanted is refused", B({kIac, kWill, 31}), {}, B({kIac, kDont, 31})},
      {"the caller agreeing to the offer gets no answer",
       B({kIac, kDo, kOptEcho, kIac, kDo, kOptSga, kIac, kDo, kOptBinary, kIac, kWill, kOptBinary}),
       {}, {}},
      {"the caller refusing the offer gets no answer",
       B({kIac, kDont, kOptEcho, kIac, kWont, kOptBinary}), {}, {}},
      {"a request repeated after agreement is not answered again",
       B({kIac, kDo, kOptEcho, kIac, kDo, kOptEcho, kIac, kDo, kOptEcho}), {}, {}},
      {"an option switched off after agreement is confirmed once",
       B({kIac, kWill, kOptBinary, kIac, kWont, kOptBinary, kIac, kWont, kOptBinary}), {},
       B({kIac, kDont, kOptBinary})},
      {"an offer refused and asked for later is agreed",
       B({kIac, kDont, kOptSga, kIac, kDo, kOptSga}), {}, B({kIac, kWill, kOptSga})},
      {"data around negotiation kept in order",
       B({'1', kIac, kDo, 24, '2', kIac, kWill, 39, '3'}), Str("123"),
       B({kIac, kWont, 24, kIac, kDont, 39})},
  };
  for (const DecodeCase& c : cases) {
    // Pieces of one and two bytes put call boundaries inside commands, subnegotiations and CR LF
    // pairs, which have to decode as if they came whole.
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(std::string(c.name) + " / pieces of " + std::to_string(piece));
      TelnetState s;
      Bytes offer;
      // The offer's bytes go to a buffer of their own, so reply holds only what the input itself
      // caused.
      TelnetOpen(s, offer);
      Bytes reply;
      EXPECT_EQ(Decode(s, c.in, reply, piece), c.data);
      EXPECT_EQ(reply, c.reply);
    }
  }
}

TEST(TelnetOpen, OffersEchoSuppressGoAheadAndBinaryBothWays) {
  TelnetState s;
  Bytes offer;
  TelnetOpen(s, offer);
  EXPECT_EQ(offer, B({kIac, kWill, kOptEcho, kIac, kWill, kOptSga, kIac, kWill, kOptBinary, kIac,
                      kDo, kOptBinary}));
  EXPECT_TRUE(Valid(s));
}

TEST(TelnetDecode, WithoutAnOfferAgreesOnceToWhatTheDoorWants) {
  TelnetState s;  // a fresh state: the caller asks first
  Bytes reply;
  // With no offer out, the first DO echo is a real request and gets WILL; the second finds the
  // option already on and gets nothing. Binary from the caller works the same way, with DO as the
  // answer.
  Decode(s, B({kIac, kDo, kOptEcho, kIac, kDo, kOptEcho, kIac, kWill, kOptBinary, kIac, kWill,
               kOptBinary}),
         reply);
  EXPECT_EQ(reply, B({kIac, kWill, kOptEcho, kIac, kDo, kOptBinary}));
}

TEST(TelnetDecode, EveryRepeatedRefusalIsOneAnswerPerRequest) {
  TelnetState s;
  Bytes in, reply;
  // Option 24 never leaves the "no" state, so every WILL is a new request and gets its own
  // three-byte DONT: 50 requests make 150 bytes.
  for (int i = 0; i < 50; ++i) in = Cat(in, B({kIac, kWill, 24}));
  Decode(s, in, reply);
  EXPECT_EQ(reply.size(), 50u * 3);
  EXPECT_TRUE(Valid(s));
}

// Two ends that both follow these rules settle after one exchange and then
// stay quiet: no answer is ever given to an answer.
TEST(TelnetDecode, TwoEndsNegotiatingSettleAndStop) {
  TelnetState door, peer;
  Bytes to_peer, to_door;
  TelnetOpen(door, to_peer);
  // Both ends open at once, so the offers cross and each end may take the other's offer for an
  // answer to its own.
  TelnetOpen(peer, to_door);
  int rounds = 0;
  // The limit of 10 rounds turns an endless exchange into a failed test instead of a hang.
  while ((!to_peer.empty() || !to_door.empty()) && rounds < 10) {
    Bytes a, b;
    Decode(peer, to_peer, a);
    Decode(door, to_door, b);
    // Swapped only after both ends have read, so that each round delivers what was sent in the one
    // before. The peer's answers go to the door and the door's to the peer.
    to_door = a;
    to_peer = b;
    ++rounds;
  }
  EXPECT_LT(rounds, 4);
  EXPECT_TRUE(to_peer.empty() && to_door.empty());
  EXPECT_EQ(door.us[kOptBinary], TelnetQ::kYes);
  EXPECT_EQ(door.him[kOptBinary], TelnetQ::kYes);
  // The peer, by the same rules, refuses to let the door echo for it.
  EXPECT_EQ(door.him[kOptEcho], TelnetQ::kNo);
}

TEST(TelnetDecode, NothingInsideASubnegotiationIsAKeyHoweverLongItRuns) {
  // Far past any bound a buffer would have, a "y" and an Enter inside the
  // subnegotiation stay part of it; only what follows IAC SE is the caller's.
  for (const std::size_t length : {std::size_t{10}, std::size_t{1023}, std::size_t{1024},
                                   std::size_t{1025}, std::size_t{5000}, std::size_t{100000}}) {
    SCOPED_TRACE(length);
    TelnetState s;
    Bytes in = B({kIac, kSb, 24});
    // The filler brings the subnegotiation to the length under test, before the bytes that would
    // be keys outside it.
    in.insert(in.end(), length, 'a');
    for (const char c : std::string("y\r\n")) in.push_back(static_cast<std::uint8_t>(c));
    // The doubled IAC is an escaped FFh and does not end the subnegotiation; only the IAC SE after
    // the "b" does.
    in.insert(in.end(), {kIac, kIac, 'b', kIac, kSe});
    in.insert(in.end(), {'o', 'k'});
    Bytes reply;
    // In pieces of 100 the longest input takes 1001 calls, nearly all of them wholly inside the
    // subnegotiation.
    EXPECT_EQ(Decode(s, in, reply, 100), Str("ok"));
    EXPECT_EQ(s.parse, TelnetParse::kData);
    EXPECT_TRUE(reply.empty());
  }
}

TEST(TelnetDecode, ACommandInsideASubnegotiationEndsItAndIsReadAsOne) {
  TelnetState s;
  Bytes reply;
  // No IAC SE ever comes. If the subnegotiation stayed open, the "k" and everything typed later
  // would be lost.
  EXPECT_EQ(Decode(s, B({kIac, kSb, 24, 'x', kIac, kWill, 24, 'k'}), reply), Str("k"));
  EXPECT_EQ(reply, B({kIac, kDont, 24}));
}

TEST(TelnetEscape, DoublesEvery0xFF) {
  const Bytes in = B({'a', 0xFF, 0xFF, 'b', 0xFF});
  // Twice the input is the worst case, reached when every byte is FFh. Here five bytes with three
  // FFh become eight.
  Bytes out(in.size() * 2);
  out.resize(TelnetEscape(in.data(), in.size(), out.data()));
  EXPECT_EQ(out, B({'a', 0xFF, 0xFF, 0xFF, 0xFF, 'b', 0xFF, 0xFF}));

  // Decoding what was escaped gives the bytes back.
  TelnetState s;
  Bytes reply;
  // The bytes come back unchanged because there is no CR among them; the decoder would drop a NUL
  // or LF after one.
  EXPECT_EQ(Decode(s, out, reply), in);
}

// The door's own output as the wire tracker reads it: each byte's step as a
// letter (d data, i IAC, 2 the second IAC of a doubled data byte, c a byte
// of a command), from where the bytes before it left the tracker.
TEST(TelnetWire, FollowsCommandsAndDoubledBytes) {
  // A verb's option may have any value, FFh included: in IAC DONT IAC the last byte is the option,
  // so the next IAC starts a new command instead of doubling it.
  const struct {
    const char* what;
    TelnetWireAt from;
    Bytes bytes;
    const char* steps;
    TelnetWireAt after;
  } cases[] = {
      {"data", TelnetWireAt::kData, Str("ab"), "dd", TelnetWireAt::kData},
      {"a doubled FFh", TelnetWireAt::kData, B({'a', kIac, kIac, 'b'}), "di2d", TelnetWireAt::kData},
      {"a negotiation", TelnetWireAt::kData, B({kIac, kWill, kOptEcho, 'x'}), "iccd", TelnetWireAt::kData},
      {"every verb takes an option", TelnetWireAt::kData, B({kIac, kDont, kIac, kIac, kDo, 1}),
       "iccicc", TelnetWireAt::kData},
      {"a two-byte command", TelnetWireAt::kData, B({kIac, kNop, kIac}), "ici", TelnetWireAt::kIac},
      {"an IAC last", TelnetWireAt::kData, B({'a', kIac}), "di", TelnetWireAt::kIac},
      {"after an IAC already written", TelnetWireAt::kIac, B({kIac, 'a'}), "2d", TelnetWireAt::kData},
      {"after IAC and a verb already written", TelnetWireAt::kOption, B({kIac, 'a'}), "cd",
       TelnetWireAt::kData},
      {"a verb as an option", TelnetWireAt::kData, B({kIac, kDo, kWill, 'a'}), "iccd", TelnetWireAt::kData},
  };
  for (const auto& c : cases) {
    TelnetWire w;
    // Starts the tracker in the middle of a command where the case asks for it, as if the earlier
    // bytes had already been written.
    w.at = c.from;
    std::string steps;
    for (const std::uint8_t b : c.bytes) {
      switch (Feed(w, b)) {
        case TelnetWireStep::kData: steps += 'd'; break;
        case TelnetWireStep::kIac: steps += 'i'; break;
        case TelnetWireStep::kDoubled: steps += '2'; break;
        case TelnetWireStep::kCommand: steps += 'c'; break;
      }
      EXPECT_TRUE(Valid(w)) << c.what;
    }
    EXPECT_EQ(steps, c.steps) << c.what;
    EXPECT_EQ(w.at, c.after) << c.what;
  }
  TelnetWire broken;
  // A value that is none of the three positions used in the table, made by a cast.
  broken.at = static_cast<TelnetWireAt>(3);
  EXPECT_FALSE(Valid(broken));
}

TEST(TelnetState, RejectsStatesTheParserCannotReach) {
  TelnetState s;
  EXPECT_TRUE(Valid(s));
  // Each bad state is a copy of a valid one with only the named fields changed, so the refusal can
  // come from nothing else.
  TelnetState a = s;
  a.us[24] = TelnetQ::kYes;  // an option the door never agrees to
  EXPECT_FALSE(Valid(a));
  TelnetState b = s;
  b.parse = static_cast<TelnetParse>(42);
  EXPECT_FALSE(Valid(b));
  TelnetState c = s;
  c.parse = TelnetParse::kOption;
  // Waiting for an option makes sense only after one of the four negotiation verbs, and "x" is
  // none of them.
  c.verb = 'x';
  EXPECT_FALSE(Valid(c));
}

}  // namespace
}  // namespace vorn
