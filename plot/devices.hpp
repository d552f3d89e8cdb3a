// Plot devices: the device letters typed at "DEVICES=" and their numeric
// codes (device_codes.hpp), the device registry the record router serves,
// the device dialogue, the device-class query, device opening and the end
// of a plot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "plot/device_codes.hpp"

namespace plot {

// A device letter: 1-3 characters, blank-padded to 3.
using DeviceLetter = std::array<char, 3>;
using DeviceLetters = std::array<DeviceLetter, 10>;

DeviceLetter make_letter(std::string_view text) noexcept;
// The device code of a letter (exact, upper case, blank-padded); nullopt
// for a text that is no device letter.
std::optional<std::int32_t> letter_code(const DeviceLetter& letter) noexcept;

// Named global record `plot_devices`: the device registry.  Device indices
// are 1-based as the callers count them.
struct PlotDevices {
  std::int32_t count = 0;                 // selected devices, 0..10
  std::array<std::int32_t, 10> channels{};  // always 0 in this system
  std::array<std::int32_t, 10> codes{};
  std::int32_t opening = 0;               // index being opened, 0 when none
  std::int32_t loop_end = 0;              // last index served, 1 after selection

  std::int32_t& channel(int i) { return channels.at(static_cast<std::size_t>(i - 1)); }
  std::int32_t& code(int i) { return codes.at(static_cast<std::size_t>(i - 1)); }
};
extern PlotDevices plot_devices;

// Named global record `plot_chan`: the device being served or opened.
struct PlotChan {
  std::int32_t channel = 0;
  std::int32_t code = 0;
};
extern PlotChan plot_chan;

// Named global record `plot_char_devices`: the letters of the last accepted
// "DEVICES=" answer (all bytes zero at program start).
extern DeviceLetters plot_char_devices;

// Named global records of device opening.
extern std::int32_t plot_tekused;   // a terminal was initialised, not yet back in text mode
extern std::int32_t plot_fileused;  // "plot.plt" was opened (never cleared)
// Plot output files ("plot.plt", "vect.rpl") that could not be opened or
// written, counted from program start: a program compares the count before
// and after a plot to tell whether everything it drew reached its files.
extern std::int32_t plot_output_failures;
// lib_[1..7] (elements 2-8 counting from 1) are set when the PostScript
// print file is opened for codes 11, 211, 311, 411, 511, 611, 9011.
extern std::array<std::int32_t, 11> lib_;

// The "DEVICES=" dialogue (asked when devs[0] is blank) and the check of
// the letters.  On return devs holds one letter per element,
// plot_char_devices a copy and plot_devices.count the number of letters.
void plotdevices(DeviceLetters& devs);
// Translates the first plot_devices.count letters of devs into codes and
// opens each device, from the last selected to the first.
void plotdevices2(const DeviceLetters& devs);
// Device-class query: mode 0 any selected device, 1 the first, 2 the
// device being served.
bool plotdevques(std::string_view query, int mode);

// Opens the device `code` and sends it its set-up records; the interactive
// form sends them only when ireset is nonzero.
void pltdev(std::int32_t code);
void pltdev_interact(std::int32_t code, std::int32_t ireset);
// Terminals back to text mode and out of the registry.
void resettek();
// The end record to every device of the registry ("CLOSE=" for the plot
// record file).
void plot9999ques();

// Connects `unit` to the plot output file `name` for writing: a unit
// already connected to that file is kept as it is (the file keeps what it
// holds); otherwise the file is created or rewritten.  A failure is
// reported at level -3 and false is returned.
bool open_plot_output(int unit, std::string_view name);

// Tests: registry, letters and opening flags back to program start (part
// of reset_for_tests).
void reset_devices_for_tests();

}  // namespace plot
