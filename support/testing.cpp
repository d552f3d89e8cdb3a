// Seams of the support library for the unit tests of every library.
#include "support/testing.hpp"

#include "support/byte_order.hpp"
#include "support/start_state.hpp"
#include "support/units.hpp"

namespace support {

void reset_for_tests() {
  // The clean-ups and the units first: closing may still write the log.
  start_state::reset_stop();
  reset_seam();  // the units close without injected failures or delays,
  close_all_units();
  reset_seam();  // and the seam counts from zero again
  start_state::reset_terminal();
  start_state::reset_key_buffer();
  start_state::reset_dialogue();
  start_state::reset_do_loop();
  start_state::reset_messages();
  sys_endian = ' ';
}

}  // namespace support
