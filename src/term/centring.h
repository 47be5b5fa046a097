// The centring step: a chunk of output that starts with the centre code is
// measured, and the cursor goes to the column that centres its first line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

// The centring step for a chunk that starts with the centre code.
void CentreChunk(const std::uint8_t* chunk, std::size_t n);

}  // namespace vorn
