// Busy-wait pauses counted in the CPU time of the process (user plus
// system, in hundredths of a second).
#pragma once

#include <functional>

namespace plot {

// Returns at once for seconds <= 0; otherwise busy-waits until at least
// `seconds` of CPU time (at least one hundredth) have been counted.
void delay(float seconds);

// Tests: replace the pause (nullptr: the real busy wait again).
void set_delay_hook(std::function<void(float)> hook);

// CPU time of the process (user plus system) in hundredths of a second.
long cpu_hundredths() noexcept;

}  // namespace plot
