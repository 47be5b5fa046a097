#include "wire/telnet.h"

#include <cstring>

namespace vorn {

namespace {

using namespace telnet;

// The options the door enables on its own side, and the one it asks the
// caller to enable. Every other option stays off on both sides.
bool WantUs(std::uint8_t opt) { return opt == kOptEcho || opt == kOptSga || opt == kOptBinary; }
bool WantHim(std::uint8_t opt) { return opt == kOptBinary; }

void Put(std::vector<std::uint8_t>& reply, std::uint8_t verb, std::uint8_t opt) {
  reply.push_back(kIac);
  reply.push_back(verb);
  reply.push_back(opt);
}

// An offer or a refusal for one side of an option: the caller offering
// (WILL) or refusing (WONT) to do it himself, or asking (DO) or forbidding
// (DONT) the door to do it. `q` is that side's state of the option; `yes`
// and `no` are the verbs that agree and refuse on that side. Answers the
// verb to send back, 0 for none.
std::uint8_t Negotiate(TelnetQ& q, bool on, bool wanted, std::uint8_t yes, std::uint8_t no) {
  switch (q) {
    case TelnetQ::kNo:
      if (!on) return 0;
      if (!wanted) return no;
      q = TelnetQ::kYes;
      return yes;
    case TelnetQ::kYes:
      if (on) return 0;
      q = TelnetQ::kNo;
      return no;
    case TelnetQ::kWantNo:
      q = TelnetQ::kNo;
      return 0;
    case TelnetQ::kWantYes:
      // The answer to our own request: nothing more to say either way.
      q = on ? TelnetQ::kYes : TelnetQ::kNo;
      return 0;
  }
  return 0;
}

// The byte after an IAC, in ordinary data or where it ends a subnegotiation
// that was not closed with SE.
void OnCommand(TelnetState& s, std::uint8_t b) {
  switch (b) {
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      s.verb = b;
      s.parse = TelnetParse::kOption;
      break;
    case kSb:
      s.parse = TelnetParse::kSbOption;
      break;
    default:
      // NOP, GA, AYT, BRK, IP, AO, EC, EL, DM, a stray SE, or a byte that
      // names no command: none of them carries anything for the door.
      s.parse = TelnetParse::kData;
      break;
  }
}

}  // namespace

void TelnetOpen(TelnetState& s, std::vector<std::uint8_t>& reply) {
  s = TelnetState{};
  s.us[kOptEcho] = TelnetQ::kWantYes;
  s.us[kOptSga] = TelnetQ::kWantYes;
  s.us[kOptBinary] = TelnetQ::kWantYes;
  s.him[kOptBinary] = TelnetQ::kWantYes;
  Put(reply, kWill, kOptEcho);
  Put(reply, kWill, kOptSga);
  Put(reply, kWill, kOptBinary);
  Put(reply, kDo, kOptBinary);
}

namespace {

// Feed's body, inlined into the loop of TelnetDecode: the caller's bytes
// come through it a read at a time.
[[gnu::always_inline]] inline TelnetStep Step(TelnetState& s, std::uint8_t b) {
  TelnetStep step;
  switch (s.parse) {
    case TelnetParse::kData:
      if (b == kIac) {
        s.parse = TelnetParse::kIac;
      } else if (s.after_cr && (b == 0 || b == '\n')) {
        // CR NUL and CR LF are the caller's Enter: the CR went through.
        s.after_cr = false;
      } else {
        step.data = true;
        step.byte = b;
        s.after_cr = b == '\r';
      }
      break;
    case TelnetParse::kIac:
      if (b == kIac) {
        step.data = true;
        step.byte = kIac;
        s.after_cr = false;
        s.parse = TelnetParse::kData;
      } else {
        OnCommand(s, b);
      }
      break;
    case TelnetParse::kOption:
      if (s.verb == kWill || s.verb == kWont) {
        // The caller offers (WILL) or refuses (WONT) to do an option himself.
        step.answer_verb = Negotiate(s.him[b], s.verb == kWill, WantHim(b), kDo, kDont);
      } else {
        // The caller asks (DO) or forbids (DONT) the door to do an option.
        step.answer_verb = Negotiate(s.us[b], s.verb == kDo, WantUs(b), kWill, kWont);
      }
      step.answer_option = b;
      s.verb = 0;
      s.parse = TelnetParse::kData;
      break;
    case TelnetParse::kSbOption:
      // No option the door agrees to has a subnegotiation: its content is
      // dropped as it comes, never stored, however long it runs. Nothing
      // inside one is ever a key: only IAC SE (or another command) ends it.
      s.parse = TelnetParse::kSbData;
      break;
    case TelnetParse::kSbData:
      if (b == kIac) s.parse = TelnetParse::kSbIac;
      break;
    case TelnetParse::kSbIac:
      if (b == kSe) {
        s.parse = TelnetParse::kData;
      } else if (b == kIac) {
        s.parse = TelnetParse::kSbData;  // a doubled 0xFF of the content
      } else {
        // IAC and a command inside a subnegotiation: the subnegotiation
        // was cut short; the command is read as one.
        OnCommand(s, b);
      }
      break;
  }
  return step;
}

}  // namespace

TelnetStep Feed(TelnetState& s, std::uint8_t b) { return Step(s, b); }

std::size_t TelnetDecode(TelnetState& s, const std::uint8_t* in, std::size_t n,
                         std::uint8_t* out, std::vector<std::uint8_t>& reply) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TelnetStep step = Step(s, in[i]);
    if (step.data) {
      out[o++] = step.byte;
    } else if (step.answer_verb != 0) {
      Put(reply, step.answer_verb, step.answer_option);
    }
  }
  return o;
}

bool Valid(const TelnetState& s) {
  switch (s.parse) {
    case TelnetParse::kData:
    case TelnetParse::kIac:
    case TelnetParse::kSbOption:
    case TelnetParse::kSbData:
    case TelnetParse::kSbIac:
      break;
    case TelnetParse::kOption:
      if (s.verb < kWill) return false;
      break;
    default:
      return false;
  }
  if (s.parse != TelnetParse::kOption && s.verb != 0) return false;
  for (int opt = 0; opt < 256; ++opt) {
    const auto o = static_cast<std::uint8_t>(opt);
    for (TelnetQ q : {s.us[o], s.him[o]}) {
      if (q != TelnetQ::kNo && q != TelnetQ::kYes && q != TelnetQ::kWantNo &&
          q != TelnetQ::kWantYes)
        return false;
    }
    // An option the door does not want is never on, nor asked for.
    if (!WantUs(o) && s.us[o] != TelnetQ::kNo) return false;
    if (!WantHim(o) && s.him[o] != TelnetQ::kNo) return false;
  }
  return true;
}

std::size_t TelnetEscape(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t o = 0;
  while (n > 0) {
    // Runs without 0xFF are copied whole.
    const void* hit = std::memchr(in, kIac, n);
    const std::size_t run = hit ? static_cast<const std::uint8_t*>(hit) - in + 1 : n;
    std::memcpy(out + o, in, run);
    o += run;
    if (hit) out[o++] = kIac;
    in += run;
    n -= run;
  }
  return o;
}

}  // namespace vorn
