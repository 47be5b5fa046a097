// One entry of the host's table of callers online (USERON.BBS): 214 bytes.
#pragma once

#include "util/byte_record.h"

namespace vorn {

inline constexpr std::size_t kUseronSize = 214;

struct UseronRecord : ByteRecord<kUseronSize> {
  VORN_FIELD_STR(name, 0, 35)
  VORN_FIELD_STR(handle, 36, 35)
  VORN_FIELD_U8(line_number, 72)
  VORN_FIELD_STR(city, 75, 25)
  VORN_FIELD_U8(status, 101)
  VORN_FIELD_STR(status_text, 103, 10)
};

}  // namespace vorn
