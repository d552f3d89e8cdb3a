// The drawing back-ends behind the record router.
//
// A back-end owns the whole of one device family: its start-up (`open`),
// the records the router hands it (`take`), its cursor (`read_cursor`) and
// its way back to text mode (`leave_graphics`).  One object per family lives
// for the whole run and keeps that family's state (interpreter scale,
// origin and pen position; open files).  The router hands each record to a
// family at most once, however many devices of that family are selected;
// the device opener opens a family at most once per selection.  The device
// being served is in plot_chan (devices.hpp) whenever a back-end is called.
//
// A new family is one file: its back-end class and its maker
//   std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::f>)
// plus the maker's declaration in backend_factory.cpp.  Its codes are
// those families_of gives for f (device_codes.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "plot/device_codes.hpp"
#include "plot/key_input.hpp"
#include "plot/record.hpp"

namespace plot {

class Interpreter;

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
  // The family's start-up for device `code` (terminal initialised, file
  // created, prologue written...).  A device that cannot be used reports
  // why and takes no records until it is opened again.
  virtual void open(std::int32_t code) = 0;
  // One plot record for the device in plot_chan.
  virtual void take(const RoutedRecord& rec) = 0;
  // A key and the cursor position in inches from the device in plot_chan.
  // A device without a cursor gives the end key and leaves x and y alone.
  virtual void read_cursor(float& /*x*/, float& /*y*/, std::int32_t& key) { key = end_key; }
  // The device in plot_chan back to text mode at the end of a plot.  True
  // for a terminal, which then leaves the device registry; a device with
  // no text mode does nothing and answers false.
  virtual bool leave_graphics() { return false; }
  // The record interpreter of the family, for the named interpreters
  // (tekplot, appleplot) that pass their own transform; nullptr when the
  // family has none.
  virtual Interpreter* interpreter() noexcept { return nullptr; }
  // Tests: state kept outside the object (global records) back to program
  // start.  Called just before the object is dropped by the test reset.
  virtual void reset() {}
};

// Names one family's maker (see above).
template <DeviceFamily F>
struct FamilyTag {};

// The one place back-ends are created; nullptr for a family that has no
// back-end in this build.
std::unique_ptr<Backend> make_backend(DeviceFamily family);

// The run's back-end of a family (made on first use; nullptr when the
// family has none).
Backend* backend_of(DeviceFamily family);

// The record interpreter of the run's back-end of a family (nullptr when
// there is none).
Interpreter* interpreter_of(DeviceFamily family);

// Tests: every back-end object reset and dropped (part of reset_for_tests).
void reset_backends_for_tests();

}  // namespace plot
