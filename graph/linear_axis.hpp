// The linear axis of a graph page: line, ticks, tick values, label and the
// power-of-ten factor; and the raised/lowered test of plot texts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace graph {

// The five axis option words:
//   [0] tick side (>= 0 left of the axis direction, < 0 right)
//   [1] number side, same rule (1 and -1 also select the width handling of
//       perpendicular numbers)
//   [2] number orientation: 0 along the axis, 1 at angle - 90, else none
//   [3] annotation: 0 line and ticks only, else also values, label, factor
//   [4] direction: 0 values grow from the origin, 1 from the far end
using AxisOptions = std::array<std::int16_t, 5>;

// Draws one linear axis at (x0, y0) inches, `length` inches long at `angle`
// degrees; its first 50 label characters are used.  `intervals` is the
// total interval count along the axis, `lead_in` the part of an interval
// before the first tick.  Writes the power and step line to the dialogue
// log.  Ends for any input; a count, span or length it cannot divide draws
// the line alone.
void axis(float x0, float y0, std::string_view label, float length, float angle, float first,
          float step, float intervals, float lead_in, const AxisOptions& options);

// Whether the first n characters of `text` step into lowered or raised
// text (codes 10 and 11) with something printed there; flags 1 or 0.
// Never reads past `text`.
void issubsup(std::string_view text, int n, std::int32_t& lowered, std::int32_t& raised);

}  // namespace graph
