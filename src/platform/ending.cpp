#include "platform/ending.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>

namespace vorn {

namespace {

void SplitLocation(std::uintptr_t rel, std::uint16_t& segment, std::uint16_t& offset) {
  segment = static_cast<std::uint16_t>((rel >> 16) & 0xFFFF);
  offset = static_cast<std::uint16_t>(rel & 0xFFFF);
}

// The code of each loaded object: where it lies and its load base.
struct LoadedCode {
  std::uintptr_t start, end, base;
};
constexpr std::size_t kLoadedMax = 64;
LoadedCode g_loaded[kLoadedMax];
std::size_t g_loaded_count = 0;

// The base is where the object's file begins in memory, as dladdr gives it.
int NoteObject(dl_phdr_info* info, std::size_t, void*) {
  std::uintptr_t base = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && ph.p_vaddr - ph.p_offset < base) base = ph.p_vaddr - ph.p_offset;
  }
  for (int i = 0; i < info->dlpi_phnum && g_loaded_count < kLoadedMax; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    g_loaded[g_loaded_count++] = {start, start + ph.p_memsz, info->dlpi_addr + base};
  }
  return 0;
}

}  // namespace

void PrepareCodeLocations() {
  g_loaded_count = 0;
  dl_iterate_phdr(&NoteObject, nullptr);
}

void CodeLocationFromSignal(std::uintptr_t address, std::uint16_t& segment,
                            std::uint16_t& offset) {
  std::uintptr_t base = 0;
  for (std::size_t i = 0; i < g_loaded_count; ++i) {
    if (address >= g_loaded[i].start && address < g_loaded[i].end) {
      base = g_loaded[i].base;
      break;
    }
  }
  SplitLocation(address - base, segment, offset);
}

void CodeLocation(std::uintptr_t address, std::uint16_t& segment, std::uint16_t& offset) {
  // Relative to the load base of the object holding the address, so that the
  // pair can be looked up with addr2line on the program file.
  Dl_info info{};
  std::uintptr_t base = 0;
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fbase != nullptr) {
    base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  SplitLocation(address - base, segment, offset);
}

void Halt(int exit_code) {
  DoorEnding ending;
  ending.exit_code = exit_code;
  throw ending;
}

namespace {

// Ends with run-time error `number`, located at `address`.
[[noreturn]] void RunErrorAt(int number, std::uintptr_t address) {
  DoorEnding ending;
  ending.exit_code = number;
  ending.error_number = number;
  CodeLocation(address, ending.segment, ending.offset);
  throw ending;
}

}  // namespace

__attribute__((noinline)) void RunError(int number) {
  RunErrorAt(number, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

}  // namespace vorn
