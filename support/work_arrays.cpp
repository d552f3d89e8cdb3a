// Work arrays whose size depends on the data.
#include "support/work_arrays.hpp"

#include <cstdlib>
#include <limits>
#include <string>

#include "support/messages.hpp"

namespace support {

void dynamic_c(void*& address, std::int64_t bytes) noexcept {
  // A block of no bytes is still a distinct block.
  const auto size = static_cast<std::size_t>(bytes > 0 ? bytes : 1);
  address = std::malloc(size);
}

void release_memory_c(void*& address) noexcept {
  std::free(address);
  address = nullptr;
}

void dynamic(void*& address, std::int64_t count, std::string_view code, int allocate) {
  if (allocate == 0) {
    release_memory_c(address);
    return;
  }
  const char size_digit = code.size() >= 4 ? code[3] : ' ';
  if (size_digit < '1' || size_digit > '9') {
    fatal("ILLEGAL ELEMENT CODE \"" + std::string(code) + "\" IN DYNAMIC");
  }
  if (count < 0) {
    fatal("NEGATIVE ELEMENT COUNT IN DYNAMIC");
  }
  const std::int64_t element_size = size_digit - '0';
  address = nullptr;
  if (count <= std::numeric_limits<std::int64_t>::max() / element_size) {
    dynamic_c(address, count * element_size);
  }
  // Nothing may go on with a block that could not be had.
  if (address == nullptr) fatal("DYNAMIC_C failed in DYNAMIC");
}

}  // namespace support
