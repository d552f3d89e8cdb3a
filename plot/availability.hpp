// The device availability file "display-plotting_availability.dat": the
// display and plotting devices a site really has.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/fixed_text.hpp"

namespace plot {

// Named global record `plotting_availability`.
struct PlottingAvailability {
  std::array<support::FixedText<80>, 100> names;
  std::int32_t found = 0;  // 1 once the file was opened
  std::int32_t count = 0;  // names stored
};
extern PlottingAvailability plotting_availability;

// Named global record `display_availability`: Grinnell 270, Trapix,
// Ramtek, SAOimage listed.
struct DisplayAvailability {
  std::int32_t grinnell = 0;
  std::int32_t trapix = 0;
  std::int32_t ramtek = 0;
  std::int32_t saoimage = 0;
};
extern DisplayAvailability display_availability;

inline constexpr const char* availability_file_name = "display-plotting_availability.dat";

void get_dp_availability();

// Tests: both records back to program start.
void reset_availability_for_tests();

}  // namespace plot
