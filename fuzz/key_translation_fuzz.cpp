// The caller's byte translation on arbitrary bytes from the line.
//
// The first byte steers the reader: bits 0-2 how many polls pass between two
// keys taken (1 to 8, so that the caller's queue fills up to its limit), bit
// 3 whether the sysop types a key whenever the program has just taken the
// first byte of one of the caller's keys. The rest is what the caller sends,
// all of it waiting on the line from the start.
//
// Checked: the keys taken from the caller are exactly the translation of what
// was sent (worked out here independently, byte by byte); the sysop's keys
// come through unchanged; a 00h from the caller with more queued behind it is
// followed by the caller's next byte even when the sysop has typed; a poll
// adds at most three bytes to a queue and no queue grows past the fill limit
// plus one sequence; nothing is read from the line that the caller did not
// send; an unfinished ESC [ at the end waits until the time runs out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "input/caller_keys.h"
#include "input/key_input.h"
#include "link/fossil.h"
#include "platform/ending.h"
#include "remote_call.h"
#include "support/door_state.h"
#include "support/fake_platform.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// What the caller's bytes become when all of them wait on the line at once;
// `waits_forever` when they end inside an ESC [ sequence.
std::string Translate(const std::uint8_t* in, std::size_t n, bool& waits_forever) {
  std::string out;
  waits_forever = false;
  auto pair = [&out](std::uint8_t scan) {
    out.push_back('\0');
    out.push_back(static_cast<char>(scan));
  };
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t c = in[i];
    if (c == 0x00) {
      if (i + 1 < n) pair(in[i + 1]);  // else the lone 00h is dropped
      i += 2;
      continue;
    }
    if (c == 0x1B) {
      if (i + 1 >= n) {
        out.push_back('\x1b');
        ++i;
        continue;
      }
      if (in[i + 1] != '[') {
        out.push_back('\x1b');
        out.push_back(static_cast<char>(in[i + 1]));
        i += 2;
        continue;
      }
      if (i + 2 >= n) {
        waits_forever = true;
        return out;
      }
      const std::uint8_t x = in[i + 2];
      const std::string cursor = "ABCDHK";
      const std::uint8_t scans[] = {0x48, 0x50, 0x4D, 0x4B, 0x47, 0x4F};
      const std::size_t at = cursor.find(static_cast<char>(x));
      if (at != std::string::npos) {
        pair(scans[at]);
      } else {
        out += "\x1b[";
        out.push_back(static_cast<char>(x));
      }
      i += 3;
      continue;
    }
    switch (c) {
      case 0x01: pair(0x73); break;
      case 0x03: pair(0x51); break;
      case 0x06: pair(0x74); break;
      case 0x07: pair(0x53); break;
      case 0x12: pair(0x49); break;
      case 0x16: pair(0x52); break;
      case 0x7F: pair(0x53); break;
      default: out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return out;
}

test::FakePlatform* fake = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int polls_per_key = (data[0] & 7) + 1;
  const bool sysop_types = (data[0] & 8) != 0;
  const std::uint8_t* sent = data + 1;
  const std::size_t sent_size = size - 1;

  bool waits_forever = false;
  const std::string expected = Translate(sent, sent_size, waits_forever);

  if (fake == nullptr) fake = new test::FakePlatform;
  test::NewRemoteCall(*fake, 2);
  test::OpenCallersLine();
  fake->line.Send(std::string(reinterpret_cast<const char*>(sent), sent_size));

  const KeyInputState& q = KeyInput();
  std::string from_caller, from_sysop, typed;
  bool ended = false;
  try {
    bool caller_pair_open = false;  // the caller's 00h was taken, more behind it
    for (long step = 0;; ++step) {
      const bool line_empty = fake->line.to_door.empty() && fake->keyboard.keys.empty();
      if (line_empty && q.caller_key_queue.empty() && q.local_key_queue.empty()) break;
      Check(step < 1000000);

      const std::size_t caller_before = q.caller_key_queue.size();
      const std::size_t local_before = q.local_key_queue.size();
      PollInput();
      Check(q.caller_key_queue.size() <= caller_before + 3);
      Check(q.local_key_queue.size() <= local_before + 3);
      Check(q.caller_key_queue.size() <= kKeyQueueFillLimit + 2);
      Check(q.local_key_queue.size() <= kKeyQueueFillLimit + 2);

      const bool queued = !q.caller_key_queue.empty() || !q.local_key_queue.empty();
      if (!queued || (step % polls_per_key != 0 && !line_empty)) continue;
      const bool caller_had_more = q.caller_key_queue.size() > 1;
      const std::uint8_t k = GetKey();
      if (caller_pair_open) Check(!q.last_key_local);
      caller_pair_open = false;
      if (q.last_key_local) {
        from_sysop.push_back(static_cast<char>(k));
      } else {
        from_caller.push_back(static_cast<char>(k));
        if (k == 0x00 && caller_had_more) {
          caller_pair_open = true;
          if (sysop_types) {
            fake->keyboard.Type("s");
            typed.push_back('s');
          }
        }
      }
    }
  } catch (const DoorEnding& ending) {
    // Only the wait for the third byte of ESC [ with nothing left may end
    // the call here: the time runs out.
    Check(waits_forever);
    Check(ending.exit_code == 0 && ending.error_number == 0);
    Check(door.exitinfo.time_left() == 0);
    ended = true;
  } catch (const std::exception&) {
    // The fake line reports a read with nothing sent.
    std::abort();
  }

  Check(ended == waits_forever);
  if (ended) {
    // What was translated is either taken or still queued.
    Check(from_caller + q.caller_key_queue == expected);
  } else {
    Check(from_caller == expected);
    Check(from_sysop == typed);
  }
  Check(fake->line.to_door.empty());

  // The scanner under the translation, on the same bytes: every state it
  // moves to is one it can be in, and no step gives more than one sequence.
  CallerKeyScan scan;
  for (std::size_t i = 0; i < sent_size; ++i) {
    const CallerKeyStep step = Feed(scan, sent[i]);
    Check(Valid(scan));
    Check(step.count <= 3 && (step.kind == CallerKeyKind::kKeys) == (scan.at == CallerKeyScan::At::kStart));
  }
  Check(Finish(scan).count <= 2 && Valid(scan));
  return 0;
}
