/*
 * Puts every plot-layer global record and test seam back to program start in one call.
 */
#include "plot/testing.hpp"

#include "plot/attributes.hpp"
#include "plot/availability.hpp"
#include "plot/coded_messages.hpp"
#include "plot/delay.hpp"
#include "plot/devices.hpp"
#include "plot/fonts.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "plot/tek_driver.hpp"
#include "plot/terminal_modes.hpp"

namespace plot {

void reset_for_tests() {
  reset_backends_for_tests();
  reset_devices_for_tests();
  reset_primitives_for_tests();
  reset_attributes_for_tests();
  reset_availability_for_tests();
  reset_tek_for_tests();
  reset_key_input_for_tests();
  lu_def = lu_def_at_start;
  plot_text = PlotText{};
  symgen_static = SymgenStatic{};
  // The seams are cleared last, so later tests write to the real terminal and pause for real.
  set_router_tap(nullptr);
  set_tek_byte_sink(nullptr);
  set_delay_hook(nullptr);
}

}  // namespace plot
