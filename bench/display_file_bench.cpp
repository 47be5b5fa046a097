// The cost of showing a display file against writing the same bytes straight
// through the output pipeline.
//
// A 1 MiB display file is shown with paging off to a caller's line that
// discards what it gets; beside it, the same bytes are written with OutWrite
// in 128-byte pieces. Showing the file may cost at most 10% more: the file
// reading and the per-block checks must stay small beside the pipeline.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/reset.h"
#include "door/startup.h"
#include "link/fossil.h"
#include "platform/platform.h"
#include "support/door_state.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "term/display_file.h"
#include "term/text_device.h"

namespace {

using namespace vorn;

class DiscardLink : public Link {
 public:
  std::uint16_t Status() override { return kStatusCarrier | kStatusOutputEmpty; }
  std::uint8_t Receive() override { return 0; }
  void Send(std::uint8_t) override { ++bytes; }
  void Send(const std::uint8_t*, std::size_t n) override { bytes += n; }
  void Purge() override {}
  void SetDtr(bool) override {}
  void Break(bool) override {}
  void Pump() override {}
  int WaitFd() const override { return -1; }
  std::string ChildSpec() const override { return "fd:99"; }
  static inline std::size_t bytes = 0;
};

std::unique_ptr<Link> OpenDiscard(int, std::string&) { return std::make_unique<DiscardLink>(); }

constexpr std::size_t kFileSize = 1 << 20;
constexpr int kRounds = 7;

std::string Content() {
  // Lines of 78 letters and CR LF, as a long text screen would be.
  std::string text;
  text.reserve(kFileSize);
  for (std::size_t i = 0; text.size() < kFileSize; ++i) {
    if (i % 80 == 78) {
      text += "\r\n";
      i += 1;
    } else {
      text += static_cast<char>('a' + i % 26);
    }
  }
  text.resize(kFileSize);
  return text;
}

void StartRemoteCall(vorn::test::FakePlatform& fake) {
  ResetFramework();
  fake.Install();
  ChangePlatform().open_link = &OpenDiscard;
  door.local_mode = false;
  door.exitinfo.set_time_left(600);
  SetComPort(0);
  InitFossil();
  door.door_started = true;
  BindDoorDevice();
}

template <typename F>
double Millis(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  vorn::test::TempDir dir;
  const std::string content = Content();
  dir.Write("BIG.ASC", content);
  const std::string path = dir.File("BIG.ASC");
  vorn::test::FakePlatform fake;

  double best_direct = 1e300, best_display = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    StartRemoteCall(fake);
    DiscardLink::bytes = 0;
    best_direct = std::min(best_direct, Millis([&] {
      for (std::size_t at = 0; at < content.size(); at += 128) {
        OutWrite(std::string_view(content).substr(at, 128));
      }
    }));
    const std::size_t direct_bytes = DiscardLink::bytes;

    StartRemoteCall(fake);
    DiscardLink::bytes = 0;
    std::uint8_t result = 0;
    best_display = std::min(best_display, Millis([&] { result = ShowDisplayFile(path, "", 0); }));
    if (result != kDisplayDone || DiscardLink::bytes != direct_bytes) {
      std::printf("display did not send the file whole (result %d, %zu of %zu bytes)\n", result,
                  DiscardLink::bytes, direct_bytes);
      return 1;
    }
  }

  const double ratio = best_display / best_direct;
  std::printf("1 MiB straight through OutWrite (128-byte pieces): %8.2f ms\n", best_direct);
  std::printf("1 MiB as a display file, paging off:               %8.2f ms\n", best_display);
  std::printf("ratio display / direct: %.3f (budget 1.100) %s\n", ratio,
              ratio <= 1.10 ? "within budget" : "OVER BUDGET");
  return 0;
}
