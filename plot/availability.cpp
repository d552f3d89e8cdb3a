/*
 * Reads the availability file into plotting_availability: each line not starting with '!' is
 * stored as a device name, and four fixed names also set flags in display_availability. A false
 * result from open_unit is taken as the file being found.
 */
#include "plot/availability.hpp"

#include "support/messages.hpp"
#include "support/units.hpp"

namespace plot {

PlottingAvailability plotting_availability;
DisplayAvailability display_availability;

void get_dp_availability() {
  constexpr int unit = support::lu::availability;
  PlottingAvailability& av = plotting_availability;
  support::OpenRequest req;
  req.name = availability_file_name;
  req.status = support::FileStatus::old;
  req.access = support::AccessMode::read_only;
  if (!support::open_unit(unit, req)) {
    av.found = 1;
    support::rewind_unit(unit);
    std::int32_t count = 0;
    // Read errors end the list like the end of the file.
    while (const auto line = support::read_line(unit)) {
      const support::FixedText<80> name(*line);
      if (name[0] != '!') {
        // Once the names array is full, further names are neither stored nor counted, so count
        // equals the stored names; the display flags below are still checked.
        if (count < static_cast<std::int32_t>(av.names.size())) {
          av.names[static_cast<std::size_t>(count)] = name;
          ++count;
        }
      }
      if (name == "Grinnell 270") display_availability.grinnell = 1;
      if (name == "Trapix") display_availability.trapix = 1;
      if (name == "Ramtek") display_availability.ramtek = 1;
      if (name == "SAOimage") display_availability.saoimage = 1;
    }
    av.count = count;
  }
  if (av.found == 0) {
    support::error(-1, std::string(availability_file_name) + " was not found");
    support::message("Prompts will include all supported devices");
  }
  // The unit is closed whether or not the open succeeded.
  support::close_unit(unit);
}

void reset_availability_for_tests() {
  plotting_availability = PlottingAvailability{};
  display_availability = DisplayAvailability{};
}

}  // namespace plot
