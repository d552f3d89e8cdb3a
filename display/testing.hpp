// The display link's test seam.
#pragma once

namespace display {

// Every display record back to program start: the frame, map and world
// coordinate records, the cursor parse and the erase kind (the pipes are
// not touched).
void reset_for_tests() noexcept;

}  // namespace display
