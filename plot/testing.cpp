#include "plot/testing.hpp"

#include "plot/attributes.hpp"
#include "plot/availability.hpp"
#include "plot/devices.hpp"
#include "plot/fonts.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "plot/tek_driver.hpp"
#include "plot/terminal_modes.hpp"

namespace plot {

void reset_plot_layer_for_tests() {
  reset_devices_for_tests();
  reset_primitives_for_tests();
  reset_attributes_for_tests();
  reset_availability_for_tests();
  reset_tek_for_tests();
  reset_key_input_for_tests();
  plot_text = PlotText{};
  symgen_static = SymgenStatic{};
}

}  // namespace plot
