// The two conversions of the cursor command loop, both in single precision
// and in one fixed order of operations: a cursor position in inches to a
// data value on an axis as drawn, and a data value to a pen position in
// inches from the plot origin.  On an antilog axis the data value is the
// common logarithm of the physical value.
#pragma once

#include "graph/call.hpp"
#include "graph/state.hpp"

namespace graph {

// ((p - origin) * D * N) / L + V0 - F * D, or with (L + origin) - p in
// place of p - origin on an inverted axis (L length, N interval count, F
// lead-in, V0 first value, D value per interval).
float cursor_to_data(float position, float origin, const AxisScale& scale, bool inverted);

// (((v - V0) + F * D) * L / D) / N, mirrored to L - p on an inverted axis.
float data_to_page(float value, const AxisScale& scale, bool inverted);

// The same for axis `a` of the current page: its scale, origin and
// inversion flag.
float cursor_to_data(float position, Axis a, const Call& call);
float data_to_page(float value, Axis a, const Call& call);

}  // namespace graph
