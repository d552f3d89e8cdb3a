// Device codes and device families: which numbers stand behind the device
// letters, and which back-ends serve each number.  The record router, the
// device opener, cursor input and the end of a plot all ask families_of,
// so a code's families are decided here alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// The output families, each served by one back-end object (backend.hpp).
// Their order is the order in which one device's families are opened and
// served.
enum class DeviceFamily { tektronix, record_file, postscript, saoimage };
inline constexpr int device_family_count = 4;

// The families of one device code, in family order: none for a device
// without a back-end (3, 5..10, 12...), at most two (code 4: a terminal
// that is also the plot record file).
class Families {
 public:
  constexpr Families() = default;
  constexpr Families(std::initializer_list<DeviceFamily> families) noexcept {
    for (const DeviceFamily f : families) {
      if (count_ < list_.size()) list_[count_++] = f;
    }
  }
  constexpr const DeviceFamily* begin() const noexcept { return list_.data(); }
  constexpr const DeviceFamily* end() const noexcept { return list_.data() + count_; }
  constexpr bool empty() const noexcept { return count_ == 0; }
  constexpr bool contains(DeviceFamily f) const noexcept {
    for (const DeviceFamily g : *this) {
      if (g == f) return true;
    }
    return false;
  }

 private:
  std::array<DeviceFamily, 2> list_{};
  std::size_t count_ = 0;
};

// Tektronix: 1 4 101 201 301 401 10001 20001; plot record file: 2 4;
// PostScript: +-11 +-211 +-311 +-411 +-511 +-611 +-9011; image display: +-13.
Families families_of(std::int32_t code) noexcept;

// The family's name in "... plot device is not available".
std::string_view family_title(DeviceFamily family) noexcept;

// The terminal kinds of the Tektronix family (code 4 behaves like code 1).
enum class TerminalKind { vt100, graphon, codonics, microterm, versaterm, xterm, xgterm };
std::optional<TerminalKind> terminal_kind(std::int32_t code) noexcept;

}  // namespace plot
