// Asking the caller's terminal for its character set, and the line in that
// set: the answers a terminal may give (or not), on the in-memory line with
// the fake clock and once over a real telnet connection.
#include "link/charset_layer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/link_fd.h"
#include "support/escaped.h"
#include "support/fake_platform.h"
#include "wire/telnet.h"

namespace vorn {
namespace {

using test::FakeClock;
using test::FakeLine;
using test::FakeLink;

// What the caller sends, and when: `at_ms` after the probe went out (0: the
// caller typed it before). An empty `bytes` is the caller hanging up.
struct Arrival {
  unsigned at_ms;
  std::string bytes;
};

struct Probed {
  ProbeResult result;
  std::uint64_t took_ms = 0;
  std::string left_on_line;
  std::string sent;
};

Probed Probe(const std::vector<Arrival>& arrivals) {
  FakeLine line;
  FakeClock clock;
  const auto arrive = [&line](const Arrival& a) {
    if (a.bytes.empty()) {
      line.carrier = false;
    } else {
      line.Send(a.bytes);
    }
  };
  // Each arrival comes at its moment; a wait of the probe's ends with it, as
  // the line's descriptor would end it.
  for (const Arrival& a : arrivals) {
    if (a.at_ms == 0) {
      arrive(a);
    } else {
      clock.After(a.at_ms, [&arrive, a] { arrive(a); });
    }
  }
  clock.input_ready = [&line](const WaitSet& fds) {
    return fds.link_fd == test::kFakeLineFd && (!line.to_door.empty() || !line.carrier);
  };
  const std::uint64_t start = clock.total_waited_ms;
  FakeLink link(line);
  Probed p;
  p.result = ProbeCharset(link, clock);
  p.took_ms = clock.total_waited_ms - start;
  clock.Delay(60000);  // what comes later stays for the door
  p.left_on_line.assign(line.to_door.begin(), line.to_door.end());
  p.sent = line.from_door;
  return p;
}

struct ProbeCase {
  const char* what;
  std::vector<Arrival> arrivals;
  CallerCharset set;
  std::string keys;         // the caller's bytes kept back for the key queue
  std::string left;         // what stays on the line
  unsigned most_ms;         // the wait ends by then
  unsigned least_ms = 0;    // and not before
};

TEST(CharsetProbe, AnswersAndTheSetChosenForEach) {
  const std::string esc = "\x1b";
  const ProbeCase cases[] = {
      {"moved by one: UTF-8", {{20, "\x1b[1;2R"}}, CallerCharset::kUtf8, "", "", 110},
      {"moved by two: CP437", {{20, "\x1b[7;3R"}}, CallerCharset::kCp437, "", "", 110},
      {"moved by three", {{20, "\x1b[7;4R"}}, CallerCharset::kCp437, "", "", 110},
      {"not moved", {{20, "\x1b[7;1R"}}, CallerCharset::kCp437, "", "", 110},
      {"no answer", {}, CallerCharset::kCp437, "", "", 1100, 990},
      {"garbage", {{20, "xyz\x1b[?1;2c"}}, CallerCharset::kCp437, "xyz\x1b[?1;2c", "", 1100, 990},
      {"split across reads",
       {{10, "\x1b"}, {70, "[1"}, {130, "2;"}, {400, "2R"}},
       CallerCharset::kUtf8, "", "", 500},
      {"keys typed before and after",
       {{0, "ab"}, {20, "\x1b[A\x1b[3;2Rcd"}},
       CallerCharset::kUtf8, "ab\x1b[A", "cd", 110},
      {"ESC typed just before the answer", {{20, "\x1b\x1b[3;3R"}}, CallerCharset::kCp437, esc, "", 110},
      {"absurd numbers", {{20, "\x1b[99999;99999R"}}, CallerCharset::kCp437, "", "", 110},
      {"numbers too long for an answer",
       {{20, "\x1b[1;22222222222R"}},
       CallerCharset::kCp437, "\x1b[1;22222222222R", "", 1100, 990},
      {"half an answer, then nothing",
       {{20, "\x1b[1;"}},
       CallerCharset::kCp437, "\x1b[1;", "", 1100, 990},
      {"half an answer, then the caller hangs up",
       {{20, "\x1b[1;"}, {150, ""}},
       CallerCharset::kCp437, "\x1b[1;", "", 260},
      {"the answer after the wait", {{1200, "\x1b[1;2R"}}, CallerCharset::kCp437, "", "\x1b[1;2R", 1100, 990},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Probed p = Probe(c.arrivals);
    EXPECT_EQ(p.sent, kCharsetProbe);
    EXPECT_EQ(p.result.set, c.set);
    EXPECT_EQ(test::Escaped(p.result.keys), test::Escaped(c.keys));
    EXPECT_EQ(test::Escaped(p.left_on_line), test::Escaped(c.left));
    EXPECT_LE(p.took_ms, c.most_ms);
    EXPECT_GE(p.took_ms, c.least_ms);
  }
}

// The answer's scanner counts digits, not the value: ten digits with leading
// zeros are a number, eleven are not, whatever they stand for.
TEST(CharsetProbe, TheScannerTakesTenDigitsANumber) {
  struct Case {
    std::string in;
    ProbeKind last;
    std::string keys;  // what the bytes were, when they were no answer
  };
  const Case cases[] = {
      {"\x1b[1;0000000002R", ProbeKind::kUtf8, ""},
      {"\x1b[0000000001;2R", ProbeKind::kUtf8, ""},
      {"\x1b[1;00000000002R", ProbeKind::kKey, "\x1b[1;00000000002R"},
      {"\x1b[1;9999999999R", ProbeKind::kCp437, ""},
      {"\x1b[1R", ProbeKind::kKey, "\x1b[1R"},
      {"\x1b\x1b[1;2R", ProbeKind::kUtf8, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Escaped(c.in));
    ProbeScan scan;
    std::string keys;
    ProbeKind last = ProbeKind::kKey;
    for (char ch : c.in) {
      const auto b = static_cast<std::uint8_t>(ch);
      ProbeStep step = Feed(scan, b);
      if (step.kind == ProbeKind::kRelease) {
        keys.append(step.released);
        step = Feed(scan, b);
      }
      if (step.kind == ProbeKind::kKey) keys.push_back(ch);
      last = step.kind;
      ASSERT_TRUE(Valid(scan));
    }
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(test::Escaped(keys), test::Escaped(c.keys));
  }
}

TEST(CharsetProbe, AnEndlessStreamEndsTheProbeWithNothingLost) {
  std::vector<Arrival> flood;
  std::string all;
  for (unsigned t = 0; t < 3000; t += 55) {
    flood.push_back({t, std::string(100, 'x')});
    all += flood.back().bytes;
  }
  const Probed p = Probe(flood);
  EXPECT_EQ(p.result.set, CallerCharset::kCp437);
  EXPECT_GE(p.result.keys.size(), kCharsetProbeKeep);
  EXPECT_LT(p.took_ms, 1000u) << "ends as soon as that much has come";
  // What came is either kept back for the key queue or still on the line.
  EXPECT_EQ(p.result.keys + p.left_on_line, all);
}

TEST(CharsetProbe, TheWaitEndsOverMidnight) {
  FakeLine line;
  FakeClock clock;
  clock.SetTime(23, 59, 59);
  clock.Advance(600);
  FakeLink link(line);
  const std::uint64_t before = clock.total_waited_ms;
  EXPECT_EQ(ProbeCharset(link, clock).set, CallerCharset::kCp437);
  const std::uint64_t took = clock.total_waited_ms - before;
  EXPECT_GE(took, 990u);
  EXPECT_LE(took, 1100u);
}

// --- over a telnet connection --------------------------------------------------

TEST(CharsetProbe, TelnetCommandsInsideTheAnswerAreHandledAsAlways) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const int caller = sv[1];
  FdLinkSetup setup;
  setup.read_fd = setup.write_fd = sv[0];
  setup.telnet = true;
  setup.owns_fds = true;
  FdLink line(setup);

  using namespace telnet;
  // The answer in pieces, a no-operation and a request the door refuses
  // between them, and a key after it.
  const std::vector<std::string> pieces = {
      "\x1b[",
      std::string{static_cast<char>(kIac), static_cast<char>(kNop)},
      "4;",
      std::string{static_cast<char>(kIac), static_cast<char>(kDo), 24},
      "2Rk",
  };
  std::size_t next = 0;
  FakeClock clock;
  clock.on_wait = [&] {
    if (next < pieces.size()) {
      const std::string& p = pieces[next++];
      ASSERT_EQ(write(caller, p.data(), p.size()), static_cast<ssize_t>(p.size()));
    }
  };
  const ProbeResult r = ProbeCharset(line, clock);
  EXPECT_EQ(r.set, CallerCharset::kUtf8);
  EXPECT_EQ(r.keys, "");
  line.Pump();
  ASSERT_NE(line.Status() & kStatusDataReady, 0);
  EXPECT_EQ(line.Receive(), 'k');

  // The caller got the door's offer, the probe, and the refusal.
  char buf[256];
  const ssize_t n = read(caller, buf, sizeof buf);
  ASSERT_GT(n, 0);
  const std::string got(buf, static_cast<std::size_t>(n));
  const std::size_t probe_at = got.find(kCharsetProbe);
  ASSERT_NE(probe_at, std::string::npos) << test::Escaped(got);
  const std::string refusal{static_cast<char>(kIac), static_cast<char>(kWont), 24};
  EXPECT_NE(got.find(refusal, probe_at), std::string::npos) << test::Escaped(got);
  close(caller);
}

// --- the layer between the door and the line ------------------------------------

std::string Keys(CharsetLayer& layer, Link& line) {
  std::string keys;
  while (layer.KeyWaiting(line)) keys.push_back(static_cast<char>(layer.Receive(line)));
  return keys;
}

TEST(CharsetLayer, AUtf8CallerIsSentGlyphsAndHisKeysComeAsCp437) {
  FakeLine line;
  FakeLink link(line);
  CharsetLayer layer(CallerCharset::kUtf8);
  layer.Send(link, 0xC9);
  const std::uint8_t text[] = {0x1E, ' ', 0x1B, '[', '1', 'm', 0xAF};
  layer.Send(link, text, sizeof text);
  EXPECT_EQ(line.from_door, "\u2554\u25B2 \x1b[1m\u00BB");

  // A character cut across reads is no key until its rest has come.
  line.Send("\xE2\x95");
  EXPECT_FALSE(layer.KeyWaiting(link));
  EXPECT_TRUE(line.to_door.empty()) << "taken off the line";
  line.Send("\x94\xE2\x82\xAC" "q");
  EXPECT_EQ(Keys(layer, link), "\xC9q") << "the euro sign is dropped";
}

TEST(CharsetLayer, TheKeysKeptBackComeFirstInTheCallersSet) {
  FakeLine line;
  FakeLink link(line);
  line.Send("\xA9z");
  CharsetLayer utf8(CallerCharset::kUtf8, "a\xC3");
  EXPECT_EQ(Keys(utf8, link), "a\x82z") << "a character begun during the probe ends on the line";

  FakeLine line2;
  FakeLink link2(line2);
  line2.Send("\xB3");
  CharsetLayer cp437(CallerCharset::kCp437, "\xC9");
  EXPECT_FALSE(cp437.Idle());
  const std::uint8_t box = 0xC4;
  cp437.Send(link2, &box, 1);
  EXPECT_EQ(line2.from_door, "\xC4");
  EXPECT_EQ(cp437.Receive(link2), 0xC9);
  EXPECT_TRUE(cp437.Idle()) << "nothing more to give: the line alone will do";
  EXPECT_EQ(Keys(cp437, link2), "\xB3");
}

TEST(CharsetLayer, AReceiveOnALostLineEnds) {
  FakeLine line;
  FakeLink link(line);
  line.Send("\xE2");
  line.carrier = false;
  line.on_empty = [&line] { line.Send(std::string(1, '\0')); };
  CharsetLayer layer(CallerCharset::kUtf8);
  EXPECT_EQ(layer.Receive(link), 0);
}

}  // namespace
}  // namespace vorn
