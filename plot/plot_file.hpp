// The plot record file "plot.plt": every record the router hands to the
// File device, framed with 4-byte big-endian lengths.
#pragma once

#include <cstdint>
#include <system_error>

#include "plot/backend.hpp"

namespace plot {

inline constexpr const char* plot_file_name = "plot.plt";

class PlotRecordFile final : public Backend {
 public:
  DeviceFamily family() const noexcept override { return DeviceFamily::record_file; }
  // Creates "plot.plt" on unit 79, or keeps it when the unit still holds it
  // (plot_fileused set).
  void open(std::int32_t code) override;
  // Writes the record (and its header record) to the target unit; the end
  // record closes the file.  After the file was closed or failed, records
  // are dropped until the device is opened again.
  void take(const RoutedRecord& rec) override;
  // The file has no cursor: key 0, the position left alone.
  void read_cursor(float& x, float& y, std::int32_t& key) override;

 private:
  void fail(int unit, const std::error_code& ec);
  bool open_ = false;
};

}  // namespace plot
