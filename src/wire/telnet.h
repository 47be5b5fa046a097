// The telnet protocol on the caller's line: option negotiation, removal of
// command sequences from what the caller sends, and escaping of what the door
// sends.
//
// The door offers to echo, to suppress go-ahead and to send binary, and asks
// the caller to send binary; every other option is refused. Negotiation keeps
// one state per option and side, in the manner of RFC 1143, so a request that
// is already granted is never answered again and no reply is ever sent to a
// reply: two such ends cannot loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kDm = 242;
inline constexpr std::uint8_t kBrk = 243;
inline constexpr std::uint8_t kIp = 244;
inline constexpr std::uint8_t kAo = 245;
inline constexpr std::uint8_t kAyt = 246;
inline constexpr std::uint8_t kEc = 247;
inline constexpr std::uint8_t kEl = 248;
inline constexpr std::uint8_t kGa = 249;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kOptBinary = 0;
inline constexpr std::uint8_t kOptEcho = 1;
inline constexpr std::uint8_t kOptSga = 3;
}  // namespace telnet

// Where the parser is within the caller's byte stream.
enum class TelnetParse : std::uint8_t {
  kData,     // ordinary bytes
  kIac,      // after IAC
  kOption,   // after IAC WILL, WONT, DO or DONT: the option byte comes next
  kSbOption, // after IAC SB: the option byte comes next
  kSbData,   // inside a subnegotiation
  kSbIac,    // IAC inside a subnegotiation
};

// The state of one option on one side (RFC 1143's four states).
enum class TelnetQ : std::uint8_t { kNo, kYes, kWantNo, kWantYes };

struct TelnetState {
  TelnetParse parse = TelnetParse::kData;
  std::uint8_t verb = 0;        // WILL, WONT, DO or DONT while parse is kOption
  bool after_cr = false;        // the last data byte was CR: a NUL or LF after it is dropped
  std::array<TelnetQ, 256> us{};   // our side of each option (we WILL)
  std::array<TelnetQ, 256> him{};  // the caller's side of each option (he WILL)
};

// What one byte from the caller comes to: a data byte for the door, an
// answer to send back (IAC, `answer_verb`, `answer_option`), or neither
// (never both).
struct TelnetStep {
  bool data = false;
  std::uint8_t byte = 0;         // the data byte
  std::uint8_t answer_verb = 0;  // WILL, WONT, DO or DONT; 0: no answer
  std::uint8_t answer_option = 0;
};

// Takes one byte from the caller. The state has moved on when it answers.
TelnetStep Feed(TelnetState& s, std::uint8_t b);

// The state is one the parser can be in (for checks and fuzzing).
bool Valid(const TelnetState& s);

// Starts a connection: resets the state and appends the door's offer
// (WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY) to `reply`.
void TelnetOpen(TelnetState& s, std::vector<std::uint8_t>& reply);

// Takes `n` bytes from the caller, byte by byte as Feed does. Data bytes go
// to `out` (room for n bytes: the data never outgrows the input); negotiation
// answers are appended to `reply`, already in wire form. Returns the number
// of data bytes written.
std::size_t TelnetDecode(TelnetState& s, const std::uint8_t* in, std::size_t n,
                         std::uint8_t* out, std::vector<std::uint8_t>& reply);

// Where the door's own output stands in the telnet command stream, byte by
// byte as it is written to the wire: between commands, after an IAC, or
// after IAC and a negotiation verb (its option byte comes next). A line that
// gives up output not yet written must not cut a command in two, or the
// caller's telnet would read the stream wrongly from there on.
enum class TelnetWireAt : std::uint8_t { kData, kIac, kOption };

struct TelnetWire {
  TelnetWireAt at = TelnetWireAt::kData;
};

enum class TelnetWireStep : std::uint8_t {
  kData,     // a data byte
  kIac,      // an IAC: a command begins, or a doubled data byte FFh
  kDoubled,  // the IAC after an IAC: together they are the data byte FFh
  kCommand,  // a byte of the command an IAC began
};

inline TelnetWireStep Feed(TelnetWire& w, std::uint8_t b) {
  switch (w.at) {
    case TelnetWireAt::kData:
      if (b != telnet::kIac) return TelnetWireStep::kData;
      w.at = TelnetWireAt::kIac;
      return TelnetWireStep::kIac;
    case TelnetWireAt::kIac:
      if (b == telnet::kIac) {
        w.at = TelnetWireAt::kData;
        return TelnetWireStep::kDoubled;
      }
      w.at = b >= telnet::kWill && b <= telnet::kDont ? TelnetWireAt::kOption : TelnetWireAt::kData;
      return TelnetWireStep::kCommand;
    case TelnetWireAt::kOption:
      break;
  }
  w.at = TelnetWireAt::kData;
  return TelnetWireStep::kCommand;
}

inline bool Valid(const TelnetWire& w) {
  return w.at == TelnetWireAt::kData || w.at == TelnetWireAt::kIac || w.at == TelnetWireAt::kOption;
}

// Writes `n` bytes for the wire to `out` (room for 2 n bytes), every 0xFF
// doubled. Returns the number of bytes written.
std::size_t TelnetEscape(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

}  // namespace vorn
