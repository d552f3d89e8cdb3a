// Plot devices: the availability file, the "DEVICES=" dialogue and the key
// and crosshair input of every device code, all from fuzzed bytes.
//
// Input: a flag byte (bit 0: an availability file exists; bit 1: devices
// named by the caller instead of asked; bit 2: the selected devices are
// opened), the availability file (a length byte, then its bytes), the
// caller's letters when bit 1 is set (a length byte, then up to 30
// characters), a byte with the number of cursor reads, then what is typed.
//
// Invariants: the accepted letters are device letters, the count 0..10 and
// the codes opened are theirs; every key is a byte or the end key; a
// crosshair position lies within the terminal's 10-bit address space and a
// cursor position in inches within the device's window; the dialogue and the
// cursor reads end at end of input (libFuzzer's timeout catches a spin).
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/plot_harness_common.hpp"
#include "plot/availability.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"

namespace {

using plot_fuzz::check;

constexpr float tek_units_per_inch = 136.4f;

void write_availability(plot_fuzz::Bytes& in, bool present) {
  const std::string contents = in.counted_text(256);
  if (present) {
    std::ofstream(plot::availability_file_name, std::ios::binary | std::ios::trunc) << contents;
  } else {
    std::error_code ignored;
    std::filesystem::remove(plot::availability_file_name, ignored);
  }
}

void check_key(std::int32_t key) { check(key == plot::end_key || (key >= 0 && key <= 255), "key"); }

// One cursor read from the device `code`.
void read_cursor_of(std::int32_t code) {
  plot::plot_chan.code = code;
  float x = -1.0f;
  float y = -1.0f;
  std::int32_t key = 0;
  plot::where(x, y, key);
  check_key(key);
  if (key == plot::end_key) return;
  check(std::isfinite(x) && std::isfinite(y), "cursor position not finite");
  if (plot::terminal_kind(code)) {
    check(key <= 127, "crosshair key beyond 7 bits");
    const float lowest = 0.5f / tek_units_per_inch;
    const float highest = 1023.5f / tek_units_per_inch;
    check(x >= lowest && x <= highest && y >= lowest && y <= highest,
          "crosshair position outside the terminal's addresses");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const plot_fuzz::InScratch in_scratch;
  plot_fuzz::Bytes in(data, size);
  const std::uint8_t flags = in.byte();
  (void)plot_fuzz::scratch_folder();
  write_availability(in, (flags & 1) != 0);
  const std::string named = (flags & 2) != 0 ? in.counted_text(31) : std::string();
  const int reads = in.pick(8);
  plot_fuzz::fresh_libraries(in.rest());

  plot_fuzz::until_stop([&] {
    plot::get_dp_availability();
    const auto& av = plot::plotting_availability;
    check(av.count >= 0 && av.count <= static_cast<std::int32_t>(av.names.size()),
          "availability count");

    plot::DeviceLetters devs{};
    for (auto& d : devs) d = plot::make_letter("");
    for (std::size_t i = 0; i < devs.size() && i * 3 < named.size(); ++i) {
      devs[i] = plot::make_letter(std::string_view(named).substr(i * 3, 3));
    }
    plot::plotdevices(devs);
    const int count = plot::plot_devices.count;
    check(count >= 0 && count <= 10, "device count");
    for (int i = 0; i < count; ++i) {
      check(plot::letter_code(devs[static_cast<std::size_t>(i)]).has_value(),
            "accepted letter is no device");
      check(
          plot::plot_char_devices[static_cast<std::size_t>(i)] == devs[static_cast<std::size_t>(i)],
          "kept letters differ");
    }
    if ((flags & 4) != 0) {
      plot::plotdevices2(devs);
      for (int i = 1; i <= count; ++i) {
        check(
            plot::plot_devices.code(i) == *plot::letter_code(devs[static_cast<std::size_t>(i - 1)]),
            "opened code is not the letter's");
      }
    }

    std::int32_t key = 0;
    plot::keyboard(key);
    check_key(key);
    check(!plot::raw_mode_active(), "raw mode left on");
    // Every code of the selection, then the codes without a letter.
    for (int r = 0; r < reads; ++r) {
      for (int i = 1; i <= count; ++i) read_cursor_of(plot::plot_devices.code(i));
      for (const std::int32_t code : {3, 4, 8, -8, 12, 0, 99999}) read_cursor_of(code);
      check(!plot::raw_mode_active(), "raw mode left on");
    }
  });
  plot_fuzz::close_libraries();
  return 0;
}
