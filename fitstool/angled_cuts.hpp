// Cuts at an angle through a centre: the geometry every angled cut shares
// (sine and cosine in degrees, the ends of the cut in the map, the window
// of the map that holds it), the typed-centre command A and the commands AS
// and S, whose centre is picked with the image display's cursor.
//
// Positions are in the map's own pixel coordinates: pixel (n, m) covers x
// from n to n + 1 and y from m to m + 1, and a position lies in the pixel
// found by truncating both coordinates.
#pragma once

#include <cstdint>

namespace fitstool {

struct LinePlotScratch;

// Cosine and sine of an angle in degrees as 32-bit values: the angle is
// reduced modulo 360, every multiple of 90 gives exact 0 and +-1, any other
// angle is computed in double precision and rounded.
struct Direction {
  float cos = 1.0F;
  float sin = 0.0F;
};
Direction direction_of(float degrees) noexcept;

// Map size of the cut.
struct MapExtent {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};

// A position lies in the map: 1 <= x < columns + 1 and 1 <= y < rows + 1
// (compared in 32-bit floating point, as the ends are).
bool in_map(float x, float y, const MapExtent& map) noexcept;

// The half-lengths of a cut after shortening each half by whole pixels
// until its end lies in the map, and its two ends.  The start is
// centre - back * direction, the end centre + forward * direction.
struct CutEnds {
  float back = 0.0F;
  float forward = 0.0F;
  float x1 = 0.0F, y1 = 0.0F;
  float x2 = 0.0F, y2 = 0.0F;
};

// A half-length that no half of a cut through the map reaches: columns +
// rows + 2.  A longer half first loses whole pixels down to this, so that
// a length far beyond the map (1E30, whose ends 32-bit values cannot tell
// apart from the centre) still gives the cut across the map.
float longest_half(const MapExtent& map) noexcept;

// The ends of a cut of `length` (>= 0) through the centre (cx, cy), which
// lies in the map.  Each half-length starts at length / 2 and loses the
// smallest whole number of pixels that puts its end in the map: the same
// 32-bit result as shortening it one pixel at a time, found without a loop
// over the length.  When no whole number of pixels puts an end in the map
// (a map narrower than one pixel along the cut near a corner), that half
// becomes 0: the end is the centre.
CutEnds cut_ends(float cx, float cy, float length, Direction d, const MapExtent& map) noexcept;

// The rectangle of the map that holds the cut from (x1, y1) to (x2, y2),
// both in the map: columns first..last, rows first..last.
struct CutWindow {
  std::int32_t first_column = 1, last_column = 1;
  std::int32_t first_row = 1, last_row = 1;
  std::int64_t columns() const noexcept { return std::int64_t{last_column} - first_column + 1; }
  std::int64_t rows() const noexcept { return std::int64_t{last_row} - first_row + 1; }
};
CutWindow cut_window(float x1, float y1, float x2, float y2, const MapExtent& map) noexcept;

// The most samples a cut holds (the curve limit of the graph driver).
inline constexpr std::int32_t max_cut_samples = 5795;

// Command A: asks "CENTER=" and "PARAMETERS=", samples the cut through
// plane entry 1 of the first listed map into column 1 of Y and sets the
// range to 1 and the number of samples.  Returns false (after a message)
// when the window could not be read.
bool typed_angled_cut(LinePlotScratch& s, const MapExtent& map);

// Commands AS and S: the centre is the centre of the pixel picked with the
// image display's cursor (Return on a display map showing this file), then
// as command A; the cut is also drawn on the display.  Returns false (after
// a message) when the display gives no reply (the cut is abandoned) or the
// window could not be read.
bool cursor_angled_cut(LinePlotScratch& s, const MapExtent& map);

}  // namespace fitstool
