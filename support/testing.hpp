// Seams of the support library for the unit tests of every library.
#pragma once

namespace support {

// Every global of the support library back to program start: every unit
// closed and the failure seam disarmed, the terminal on the real standard
// input and output with nothing pending (raw mode restored, the system's
// terminal control again), no key buffer entries, the current answer and
// the dialogue's write-failure flags, the do-loop, the message switches and
// stop level, the stop's clean-ups and test mode, held signals and the
// byte-order flag.
void reset_for_tests();

}  // namespace support
