// The caller's terminal's answer to an EMSI chat request, on arbitrary
// bytes: the first byte says when the answer comes (at once, or after so
// many waits), the rest is what the terminal sends, all of it in one piece.
//
// Checked: the answer's scanner is valid after every byte; the request is
// accepted only when the bytes hold the acknowledgement (in any case); it is
// sent at most three times; the exchange ends on the fake clock's time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/emsi_chat.h"
#include "platform/ending.h"
#include "remote_call.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "term/text_device.h"
#include "util/strings.h"

using namespace vorn;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int answer_after = data[0] & 7;
  const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);

  EmsiAnswerScan scan;
  for (char c : answer) {
    Feed(scan, static_cast<std::uint8_t>(c));
    Check(Valid(scan));
  }

  static test::FakePlatform* fake = new test::FakePlatform;
  test::NewRemoteCall(*fake, 30);
  test::OpenCallersLine();
  BindDoorDevice();
  int waits = 0;
  fake->clock.on_wait = [&] {
    if (waits++ == answer_after) fake->line.Send(answer);
  };
  if (answer_after == 0) fake->line.Send(answer);
  const std::uint64_t start = fake->clock.total_waited_ms;
  bool accepted = false;
  try {
    accepted = EmsiChatRequest(true);
  } catch (const DoorEnding&) {
    // The call's time ran out during the wait.
  }
  if (accepted) Check(UpCase(answer).find("**EMSI_ACKA490\r") != std::string::npos);
  Check(Count(fake->line.from_door, "**EMSI_CHTF5D4\r") <= 3);
  Check(fake->clock.total_waited_ms - start < 40000);
  RestoreStandardStreams();
  return 0;
}
