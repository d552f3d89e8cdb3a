/*
 * Puts the line plots' scratch record and the world coordinates back to their defaults for tests.
 */
#include "fitstool/testing.hpp"

#include "fitstool/line_plots.hpp"
#include "fitstool/world_coordinates.hpp"

namespace fitstool {

void reset_for_tests() {
  line_plot_scratch = LinePlotScratch{};
  reset_world_coordinates_for_tests();
}

}  // namespace fitstool
