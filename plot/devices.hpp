// Plot devices: the device letters typed at "DEVICES=", their numeric
// codes and output families, the device registry the record router serves,
// the device dialogue, the device-class query, device opening and the end
// of a plot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plot {

// Device codes (the numbers behind the device letters).
enum class DeviceCode : std::int32_t {
  vt100 = 1,           // G: VT100/Retrographics and Visual 550
  file = 2,            // F: plot record file
  r = 3,               // R
  tek_and_file = 4,    // no letter: a terminal that is also the plot file
  i = 5,               // I
  p = 6,               // P
  t = 7,               // T
  gr = 8,              // GR
  minus_gr = -8,       // -GR
  h = 9,               // H
  l = 10,              // L
  postscript = 11,     // A
  tr = 12,             // TR
  minus_tr = -12,      // -TR
  saoimage = 13,       // S
  saoimage_keep = -13, // -S: no erasure of the display
  graphon = 101,       // G1
  codonics = 201,      // G2
  postscript2 = 211,   // A2
  microterm = 301,     // G3
  postscript3 = 311,   // A3
  versaterm = 401,     // G4
  postscript4 = 411,   // A4
  postscript5 = 511,   // A5
  postscript6 = 611,   // A6
  lps = 9011,          // LPS
  xterm = 10001,       // X
  xgterm = 20001,      // XG
};

constexpr std::int32_t code_value(DeviceCode c) noexcept { return static_cast<std::int32_t>(c); }

// Output families as the router sees them.  Code 4 belongs to both the
// Tektronix and the record-file family.
enum class DeviceFamily { tektronix, record_file, postscript, saoimage };
inline constexpr int device_family_count = 4;

bool is_tektronix_code(std::int32_t code) noexcept;    // 1 4 101 201 301 401 10001 20001
bool is_record_file_code(std::int32_t code) noexcept;  // 2 4
bool is_postscript_code(std::int32_t code) noexcept;   // +-11 211 311 411 511 611 9011
bool is_saoimage_code(std::int32_t code) noexcept;     // +-13

// The terminal kinds of the Tektronix family (code 4 behaves like code 1).
enum class TerminalKind { vt100, graphon, codonics, microterm, versaterm, xterm, xgterm };
std::optional<TerminalKind> terminal_kind(std::int32_t code) noexcept;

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

// Tests: back to the state at program start (registry, letters, flags,
// back-ends and their state).
void reset_devices_for_tests();

}  // namespace plot
