// The local console on the per-byte output path: writing to the screen
// buffer, the renderer's Refresh when nothing is to be drawn, the keyboard's
// KeyWaiting when no key is there, the key decoder on the sysop's typing,
// and what a frame costs.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/key_decoder.h"
#include "platform/pty_pair.h"
#include "platform/tty_display.h"
#include "platform/tty_keyboard.h"

namespace vorn {
namespace {

void BM_ConsoleWriteLine(benchmark::State& state) {
  ResetConsole();
  const std::string line = std::string(78, 'x') + "\r\n";
  for (auto _ : state) {
    ConsoleWrite(line.data(), line.size());
    benchmark::DoNotOptimize(Console().screen.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ConsoleWriteLine);

void BM_ConsoleWriteChar(benchmark::State& state) {
  ResetConsole();
  std::uint8_t ch = 0;
  for (auto _ : state) ConsoleWriteChar(static_cast<std::uint8_t>('a' + (ch++ & 15)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleWriteChar);

// Refresh on the key poll path with nothing changed: a flag test.
void BM_RefreshClean(benchmark::State& state) {
  test::PtyPair pty;
  ResetConsole();
  TtyDisplay display(pty.Terminal());
  display.Refresh(true);
  for (auto _ : state) display.Refresh(false);
}
BENCHMARK(BM_RefreshClean);

// Refresh while output pours in faster than the frame rate: a clock read.
void BM_RefreshDirtyWithinFrameInterval(benchmark::State& state) {
  test::PtyPair pty;
  ResetConsole();
  TtyDisplay display(pty.Terminal());
  display.Refresh(true);
  for (auto _ : state) {
    ConsoleWriteChar('x');
    display.Refresh(false);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshDirtyWithinFrameInterval);

// KeyWaiting with no key: the device is read at most once a millisecond.
void BM_KeyWaitingNoKey(benchmark::State& state) {
  test::PtyPair pty;
  auto term = pty.Terminal();
  TakeTerminal(*term);
  TtyKeyboard kb(term);
  for (auto _ : state) benchmark::DoNotOptimize(kb.KeyWaiting());
  GiveBackTerminal(*term);
}
BENCHMARK(BM_KeyWaitingNoKey);

// The sysop's typing through the key decoder, a byte at a time as the
// keyboard feeds it: letters, cursor and function keys with and without
// modifiers, an Alt key, a UTF-8 character. Items are keys.
void BM_DecodeSysopKeys(benchmark::State& state) {
  const std::string typed =
      "hello \x1b[A\x1b[B\x1bOP\x1b[15;5~\x1b" "c" "\xc3\xa9\r\x1b[1;5D";
  KeyScan scan;
  std::int64_t keys = 0;
  for (auto _ : state) {
    for (const char c : typed) {
      KeyStep step = Feed(scan, static_cast<std::uint8_t>(c));
      while (step.kind != KeyStepKind::kPartial) {
        keys += step.kind == KeyStepKind::kKey;
        benchmark::DoNotOptimize(step);
        step = Next(scan);
      }
    }
  }
  state.SetItemsProcessed(keys);
}
BENCHMARK(BM_DecodeSysopKeys);

// A frame with a few changed cells, written to a pseudo-terminal.
void BM_FrameFewCells(benchmark::State& state) {
  test::PtyPair pty;
  ResetConsole();
  TtyDisplay display(pty.Terminal());
  std::uint8_t ch = 'a';
  for (auto _ : state) {
    ConsoleGotoXY(10, 5);
    ConsoleWrite(reinterpret_cast<const char*>(&ch), 1);
    ConsoleGotoXY(60, 20);
    ConsoleWrite(reinterpret_cast<const char*>(&ch), 1);
    ch = ch == 'z' ? 'a' : static_cast<std::uint8_t>(ch + 1);
    display.Refresh(true);
  }
}
BENCHMARK(BM_FrameFewCells);

// A full repaint of a screen of every code and attribute.
void BM_FrameFullRepaint(benchmark::State& state) {
  test::PtyPair pty;
  ResetConsole();
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      ConsoleForTests().screen.Char(r, c) = static_cast<std::uint8_t>(r * 80 + c);
      ConsoleForTests().screen.Attr(r, c) = static_cast<std::uint8_t>((r * 80 + c) * 7);
    }
  }
  TtyDisplay display(pty.Terminal());
  for (auto _ : state) {
    display.Suspend();
    display.Resume();  // repaints everything
  }
}
BENCHMARK(BM_FrameFullRepaint);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
