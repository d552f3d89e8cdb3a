/*
 * Drives Tektronix-family terminals from plot records. TekBackend owns an Interpreter built with
 * tektronix_config and itself as the device-call sink, so interpreted records arrive in
 * device_call and go to the tek driver. open initialises the terminal and sets plot_tekused;
 * leave_graphics sends the exit sequence and clears it. read_cursor turns crosshair terminal units
 * into inches, and tekplot runs the run's Tektronix interpreter with a caller-supplied transform.
 */
#include "plot/tek_backend.hpp"

#include <memory>

#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/tek_driver.hpp"
#include "support/terminal.hpp"

namespace plot {

namespace {
constexpr float tek_units_per_inch = 136.4f;
}  // namespace

std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::tektronix>) {
  return std::make_unique<TekBackend>();
}

void TekBackend::open(std::int32_t /*code*/) {
  tek(0, 0, 0);  // initialise the terminal kind in plot_chan
  plot_tekused = 1;
}

void TekBackend::take(const RoutedRecord& rec) {
  interpreter_.interpret(rec.record, rec.header, rec.text);
}

void TekBackend::read_cursor(float& x, float& y, std::int32_t& key) {
  std::int32_t ix = 0;
  std::int32_t iy = 0;
  crosshair(ix, iy, key);
  // On the end key, x and y keep their previous values and no trailing line is read.
  if (key == end_key) return;
  // Takes the centre of the terminal unit: ix 0 gives 0.5/136.4 ≈ 0.0037 inch, and ix 1023 gives
  // about 7.504 inches.
  x = (1.0f * static_cast<float>(ix) + 0.5f) / tek_units_per_inch;
  y = (1.0f * static_cast<float>(iy) + 0.5f) / tek_units_per_inch;
  // The terminal ends its report with a line of its own, except on the
  // terminals that send none.
  if (!plotdevques("NOI", 1)) (void)support::terminal::read_line();
}

bool TekBackend::leave_graphics() {
  const std::int32_t code = plot_chan.code;
  const bool emulator = code == code_value(DeviceCode::versaterm) ||
                        code == code_value(DeviceCode::xterm) ||
                        code == code_value(DeviceCode::xgterm);
  // Only terminals that are not one of the three emulators are initialised again before leaving
  // graphics.
  if (!emulator) tek(0, 0, 0);
  if (code == code_value(DeviceCode::versaterm)) tek(0, 0, 10);
  // Every terminal receives code 4, and the method always reports success.
  tek(0, 0, 4);
  plot_tekused = 0;
  return true;
}

void TekBackend::device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) {
  tek(ix, iy, code);
}

void tekplot(const PlotRecord& rec, const TextHeader& hdr, std::span<const char> text,
             std::int16_t xoff, std::int16_t yoff, float scale, float cosa, float sina,
             std::int32_t& status) {
  status = 0;
  // When no Tektronix interpreter exists, nothing is drawn, but status is still 0.
  if (Interpreter* i = interpreter_of(DeviceFamily::tektronix)) {
    i->interpret(rec, hdr, text, Transform{xoff, yoff, scale, cosa, sina});
  }
}

}  // namespace plot
