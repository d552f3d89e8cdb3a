// Error bars of a curve pair and arrow heads.
#pragma once

#include <cstdint>
#include <span>

#include "graph/curves.hpp"

namespace graph {

enum class BarEnd { cap, none, arrow };
enum class BarDirection { undecided, vertical, horizontal };

// What one call of `errorbar` leaves for the next: the end kinds in force
// (a code word naming no kind keeps them) and the direction of the last
// decided bar.
struct ErrorbarCarry {
  BarEnd first_end = BarEnd::none;
  BarEnd second_end = BarEnd::none;
  BarDirection direction = BarDirection::undecided;
};
extern ErrorbarCarry errorbar_carry;

// Draws the bars of curve K and its extents curve K + 1.  x and y start at
// column K and run to the end of the arrays (column K + 1 follows at nn);
// npts and ish start at element K.  Without an extents column (last curve)
// a level -1 message and nothing drawn.  Low byte of ish[0] >= 100:
// increments to both sides, else the other ends of the bars.
void errorbar(std::span<const float> x, std::span<const float> y, int nn,
              std::span<const std::int32_t> npts, int inc, const CurveFrame& frame,
              std::span<const std::int32_t> ish);

// Two strokes of `size` inches at +-30 degrees to `angle` (degrees),
// meeting at the tip (x, y).
void arrowhead(float x, float y, float angle, float size);

}  // namespace graph
