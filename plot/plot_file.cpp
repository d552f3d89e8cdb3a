/*
 * Writes every record routed to the plot record file to its target unit, each record followed by
 * its header record when it has one. The end record closes the unit. A failed write or close is
 * reported and counted in plot_output_failures, and take then drops records until open succeeds
 * again; plot_fileused is set only by a successful open.
 */
#include "plot/plot_file.hpp"

#include <memory>
#include <string>
#include <system_error>

#include "plot/devices.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace plot {

std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::record_file>) {
  return std::make_unique<PlotRecordFile>();
}

void PlotRecordFile::open(std::int32_t /*code*/) {
  open_ = open_plot_output(support::lu::plot_records, plot_file_name);
  if (open_) plot_fileused = 1;
}

void PlotRecordFile::read_cursor(float& /*x*/, float& /*y*/, std::int32_t& key) { key = 0; }

void PlotRecordFile::fail(int unit, const std::error_code& ec) {
  // Reported once; the device takes nothing more until it is opened again.
  support::error(-3, std::string("Cannot write the plot file ") + plot_file_name + ": " +
                         ec.message());
  ++plot_output_failures;
  support::close_unit(unit);
  open_ = false;
}

void PlotRecordFile::take(const RoutedRecord& r) {
  if (!open_) return;
  const int unit = r.target_unit;
  const auto payload = file_payload(r.record);
  if (const auto ec = support::write_record(unit, payload)) {
    fail(unit, ec);
    return;
  }
  // The end record is written before the unit closes, so it is the file's last record; any header
  // record it carries is never written.
  if (r.record.opcode() == opcode::end_of_stream) {
    if (const auto ec = support::close_unit(unit)) {
      support::error(-3, std::string("Cannot write the plot file ") + plot_file_name + ": " +
                             ec.message());
      ++plot_output_failures;
    }
    open_ = false;
    return;
  }
  // A header record is written only after its record was written without error.
  if (r.has_header) {
    const auto hdr = header_payload(r.header, r.text);
    if (const auto ec = support::write_record(unit, hdr)) fail(unit, ec);
  }
}

}  // namespace plot
