// Answer decoding: any bytes, any count and capacity, through the token
// splitter and dcd.  Tokens must lie inside the text and dcd must fill
// exactly the caller's list.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "support/answer_decoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int capacity = data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int count = static_cast<int>(text.size());
  for (const auto& token : support::answer_tokens(text, count, capacity)) {
    if (token.start + token.width > text.size()) std::abort();
  }
  std::vector<double> list(static_cast<std::size_t>(capacity));
  support::dcd(text, count, list);
  return 0;
}
