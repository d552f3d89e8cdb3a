/*
 * Resets the general display records first, then the cursor records.
 */
#include "display/testing.hpp"

#include "display/cursor_and_graphics.hpp"
#include "display/state.hpp"

namespace display {

void reset_for_tests() noexcept {
  testing::reset_state();
  testing::reset_cursor_state();
}

}  // namespace display
