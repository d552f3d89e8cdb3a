/*
 * Maps numeric device codes to the back-end families that serve them, and each Tektronix code to
 * its terminal kind.
 */
#include "plot/device_codes.hpp"

#include <cstdlib>

namespace plot {

Families families_of(std::int32_t code) noexcept {
  using enum DeviceFamily;
  // Exact codes first, where the sign counts: -1 or -2 has no family, while -13 is the image
  // display.
  switch (code) {
    case 1: case 101: case 201: case 301: case 401: case 10001: case 20001:
      return {tektronix};
    case 4:
      return {tektronix, record_file};
    case 2:
      return {record_file};
    case 13: case -13:
      return {saoimage};
    default:
      break;
  }
  // PostScript codes count with either sign, e.g. both -211 and 211 give postscript; any other
  // code has no family.
  switch (std::abs(static_cast<long>(code))) {
    case 11: case 211: case 311: case 411: case 511: case 611: case 9011:
      return {postscript};
    default:
      return {};
  }
}

std::string_view family_title(DeviceFamily family) noexcept {
  switch (family) {
    case DeviceFamily::tektronix: return "Graphics terminal";
    case DeviceFamily::record_file: return "File";
    case DeviceFamily::postscript: return "PostScript printer";
    case DeviceFamily::saoimage: return "SAOimage";
  }
  return "";
}

std::optional<TerminalKind> terminal_kind(std::int32_t code) noexcept {
  switch (code) {
    // Code 4, the terminal that is also the plot file, answers as VT100.
    case 1: case 4: return TerminalKind::vt100;
    case 101: return TerminalKind::graphon;
    case 201: return TerminalKind::codonics;
    case 301: return TerminalKind::microterm;
    case 401: return TerminalKind::versaterm;
    case 10001: return TerminalKind::xterm;
    case 20001: return TerminalKind::xgterm;
    default: return std::nullopt;
  }
}

}  // namespace plot
