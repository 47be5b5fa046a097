#include "platform/ending.h"

#include <dlfcn.h>

namespace vorn {

void CodeLocation(std::uintptr_t address, std::uint16_t& segment, std::uint16_t& offset) {
  // Relative to the load base of the object holding the address, so that the
  // pair can be looked up with addr2line on the program file.
  Dl_info info{};
  std::uintptr_t base = 0;
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fbase != nullptr) {
    base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  const std::uintptr_t rel = address - base;
  segment = static_cast<std::uint16_t>((rel >> 16) & 0xFFFF);
  offset = static_cast<std::uint16_t>(rel & 0xFFFF);
}

void Halt(int exit_code) {
  DoorEnding ending;
  ending.exit_code = exit_code;
  throw ending;
}

void RunErrorAt(int number, std::uintptr_t address) {
  DoorEnding ending;
  ending.exit_code = number;
  ending.error_number = number;
  CodeLocation(address, ending.segment, ending.offset);
  throw ending;
}

__attribute__((noinline)) void RunError(int number) {
  RunErrorAt(number, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

}  // namespace vorn
