// Inside the support library only: each module puts its own globals back to
// program start.  reset_for_tests (support/testing.hpp) calls them all.
#pragma once

namespace support::start_state {

void reset_dialogue();
void reset_key_buffer();
void reset_messages();
void reset_stop();
void reset_terminal();
void reset_do_loop();

}  // namespace support::start_state
