// The drawing back-ends behind the record router.
//
// One object per device family lives for the whole run and keeps that
// family's state (interpreter scale, origin and pen position; open files).
// The router hands each record to a family at most once, however many
// devices of that family are selected; device opening opens a family at
// most once per selection.  The device being served is in plot_chan
// (devices.hpp) while open() and take() run.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "plot/devices.hpp"
#include "plot/record.hpp"

namespace plot {

// One record as the router received it.
struct RoutedRecord {
  const PlotRecord& record;
  const TextHeader& header;
  bool has_header;              // text and symbol records
  std::span<const char> text;   // the characters passed with the record
  std::int32_t target_unit;     // 7: not for the plot record file
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual DeviceFamily family() const noexcept = 0;
  // The family's own opening action for device `code` (file created,
  // prologue written...).  Terminal initialisation is done by the device
  // opener before this.  Returns false when the device cannot be used
  // (the reason has been reported); it then receives no records until it
  // is opened again.
  virtual bool open(std::int32_t code) = 0;
  // One plot record for the device in plot_chan.
  virtual void take(const RoutedRecord& rec) = 0;
  // Tests: state kept outside the object (global records) back to program
  // start.  Called just before the object is dropped by the test reset.
  virtual void reset() {}
};

// The one place back-ends are created; nullptr for a family that is not
// available in this build.
std::unique_ptr<Backend> make_backend(DeviceFamily family);

// The run's back-end of a family (created on first use; nullptr when not
// available).
Backend* backend_of(DeviceFamily family);

}  // namespace plot
