// Work arrays whose size depends on the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace support {

// allocate != 0: stores in `address` a new block of count elements of the
// size named by the code's fourth character ("  R4", "  I4": 4 bytes,
// "  R8": 8).  A failed allocation is fatal ("DYNAMIC_C failed in
// DYNAMIC"), and so are a negative count and a code without a size digit.
// allocate == 0: gives the block at `address` back and clears `address`.
void dynamic(void*& address, std::int64_t count, std::string_view code, int allocate);

void dynamic_c(void*& address, std::int64_t bytes) noexcept;
void release_memory_c(void*& address) noexcept;

}  // namespace support
