// The Tektronix back-end: plot records interpreted for the Tektronix-family
// terminals (0..1023 by 0..779 terminal units, 136.4 per inch) and sent to
// the terminal driver `tek`; the terminal's start-up, crosshair cursor and
// return to text mode.
#pragma once

#include <cstdint>
#include <span>

#include "plot/backend.hpp"
#include "plot/interpreter.hpp"

namespace plot {

class TekBackend final : public Backend, private DeviceCalls {
 public:
  TekBackend() : interpreter_(tektronix_config, *this) {}

  DeviceFamily family() const noexcept override { return DeviceFamily::tektronix; }
  // Initialises the terminal kind of the code (plot_tekused set).
  void open(std::int32_t code) override;
  void take(const RoutedRecord& rec) override;
  // The crosshair: key and position in inches.  Unless the first selected
  // device is one of class "NOI", the line the terminal sends after its
  // report is read and dropped.
  void read_cursor(float& x, float& y, std::int32_t& key) override;
  // Alpha mode (Versaterm), initialisation (the terminals that are not
  // emulators), then the terminal's way out of graphics; plot_tekused
  // cleared.
  bool leave_graphics() override;
  Interpreter* interpreter() noexcept override { return &interpreter_; }
  void reset() override { interpreter_.reset(); }

 private:
  void device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) override;

  Interpreter interpreter_;
};

// The Tektronix record interpreter of the run (the router's identity
// transform is xoff = yoff = 0, scale 1, cosa 1, sina 0).  status is set
// to 0.
void tekplot(const PlotRecord& rec, const TextHeader& hdr, std::span<const char> text,
             std::int16_t xoff, std::int16_t yoff, float scale, float cosa, float sina,
             std::int32_t& status);

}  // namespace plot
