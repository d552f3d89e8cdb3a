/*
 * plt_write bundles a record, header, text and unit into a RoutedRecord and shows it to the
 * optional router tap. It then walks the registry's device slots downward from the selected count
 * to loop_end. For each slot it sets plot_chan's channel and code, then hands the record to the
 * back-end of each family that code belongs to. Each family takes a given record at most once, and
 * plot_chan is left holding the last slot visited.
 */
#include "plot/router.hpp"

#include <algorithm>
#include <array>

#include "plot/backend.hpp"
#include "plot/devices.hpp"
#include "plot/testing.hpp"
#include "support/units.hpp"

namespace plot {

namespace {
RouterTap router_tap;
}

void set_router_tap(RouterTap tap) { router_tap = std::move(tap); }

void plt_write(const PlotRecord& rec, const TextHeader& hdr, bool has_header,
               std::span<const char> text, int nchar, int lu) {
  PlotDevices& reg = plot_devices;
  // The start is capped at the size of the codes array, and the end is at least slot 1. When first
  // is below last, no device is visited, but the tap still sees the record.
  const int first = std::min<int>(reg.count, static_cast<int>(reg.codes.size()));
  const int last = std::max<int>(reg.loop_end, 1);
  // A non-positive nchar sends no characters; otherwise the count is capped at the text length
  // (nchar 5 with 3 characters sends 3).
  const std::size_t n = nchar > 0 ? std::min(text.size(), static_cast<std::size_t>(nchar)) : 0;
  const RoutedRecord routed{rec, hdr, has_header, text.first(n), lu};

  if (router_tap) router_tap(routed);

  // Each family takes the record once, however many of its devices are
  // selected; records for unit 7 (the log) never reach the plot file.
  std::array<bool, device_family_count> served{};
  for (int i = first; i >= last; --i) {
    // Set before the families are served, so a back-end called for this slot can read its channel
    // and code from plot_chan.
    plot_chan.channel = reg.channel(i);
    plot_chan.code = reg.code(i);
    for (const DeviceFamily f : families_of(plot_chan.code)) {
      if (f == DeviceFamily::record_file && lu == support::lu::log) continue;
      bool& done = served[static_cast<std::size_t>(f)];
      if (done) continue;
      done = true;
      // A family without a back-end is marked served but receives nothing.
      if (Backend* b = backend_of(f)) b->take(routed);
    }
  }
}

}  // namespace plot
