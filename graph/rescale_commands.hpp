#pragma once
// The cursor commands that end the plot and draw the page again: B and R
// (a new scale chosen with the cursor), I (the dialogue again), L and l
// (logarithms), M and m (increments and factors), P (powers), O and o (the
// page as the call set it up).

#include <functional>

#include "graph/cursor_loop.hpp"

namespace graph {

enum class LogBase { common, natural };

// B: the box between two cursor corners becomes the manual scale of both
// axes.  A box without width or height keeps the old scale.
CommandResult box_command(const Call& call, LoopState& st);
// R: the X range between two cursor positions and the Y range of the data
// inside it, scaled automatically.
CommandResult range_command(const Call& call, LoopState& st);
// I: the plot ends; the axis dialogue and the device question again.
CommandResult interaction_command(const Call& call, LoopState& st);
// L, l: logarithms of the X and/or Y values.
CommandResult log_command(const Call& call, LogBase base);
// M (one_curve false) and m: (value + increment) x factor.
CommandResult modify_command(const Call& call, bool one_curve);
// P: powers of the X and/or Y values.
CommandResult power_command(const Call& call, LoopState& st);
// O (drop_extras false) and o: scales, labels, inversion and symbol heights
// of the call; o also drops the additional axes and symbol overrides.
CommandResult original_command(const Call& call, bool drop_extras);

// Replaces every data value of curves first..last (1-based) of axis `a`
// that is not the end marker by f(value); a result that is not finite
// becomes the end marker.  Returns how many values were dropped so.
int transform_values(const Call& call, Axis a, int first, int last,
                     const std::function<float(float)>& f);

}  // namespace graph
