// The do-loop: two lists of values, for "$" and for "&", asked when the
// loop starts, and a current step that each further call advances.  While a
// step is current, a "$" or "&" typed in a numeric answer stands for that
// step's value.
#pragma once

#include <cstdint>

namespace support {

// (The routine is called `do` in the old programs; `do` is a C++ keyword.)
// state 0 starts a new loop (asks "$=" and "&="), any other value advances
// it.  On return state holds the current step, 0 when the loop has ended.
void do_loop(std::int32_t& state);

// The current "$" and "&" values; 0.0 while no step is current.  The
// argument is not used.
float doval(float unused = 0.0F) noexcept;
float doval2(float unused = 0.0F) noexcept;

// True while a step of a do-loop is current.
bool do_loop_running() noexcept;

}  // namespace support
