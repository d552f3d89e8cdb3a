// The ask-until-valid loop: what it needs outside the template.
#include "support/ask_until.hpp"

#include "support/key_buffer.hpp"
#include "support/terminal.hpp"

namespace support::ask_until_detail {

std::uint64_t input_taken() { return terminal::reads() + presets_taken(); }

void no_other_answer() {
  fatal("The answer cannot be used and no other answer can be read");
}

}  // namespace support::ask_until_detail
