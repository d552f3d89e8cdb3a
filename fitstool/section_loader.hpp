// The display section loader: a rectangle of one plane of one map of a
// FITS unit put into the display frame, for the cursor-chosen cuts of the
// line plots.
#pragma once

#include <cstdint>

namespace fitstool {

// Asks "BOUNDARIES=", "LOWER_LEFT=" and "MINIMUM_MAXIMUM=", records the
// section as the current display map and sends it (mode 0: blocks of frame
// rows, 1: one packet a row, other: only its WCS text).  lu < 0: opens unit
// -lu first (source 0: the file asked, 1: the last file, dfile).
void saodels(std::int32_t lu, std::int32_t source, std::int32_t mode);

// The display level 1-200 of pixel value v: 2 + (v - zmin) / step,
// truncated, limited to 1-200; NaN gives 0.
std::uint8_t section_level(float v, float zmin, float step) noexcept;

}  // namespace fitstool
