#pragma once
// The cursor commands that measure, annotate and set styles: A (mean Y),
// C (coordinates), a and Ctrl-A (text and its height), V and v (vectors),
// b, c and p (colours), F (factor), f (fill styles), S (line style),
// s (symbol override), X, x, Y, y (additional axes).  What only sets a
// value shows on the next page.

#include "graph/cursor_loop.hpp"

namespace graph {

CommandResult average_command(const Call& call, LoopState& st);
CommandResult coordinates_command(const Call& call, LoopState& st);
CommandResult annotation_command(const Call& call, LoopState& st);
CommandResult annotation_height_command(const Call& call, LoopState& st);
CommandResult vector_from_cursor_command(const Call& call, LoopState& st);
CommandResult vector_from_values_command(const Call& call, LoopState& st);
CommandResult background_colour_command(const Call& call, LoopState& st);
CommandResult drawing_colour_command(const Call& call, LoopState& st);
CommandResult curve_colours_command(const Call& call, LoopState& st);
CommandResult factor_command(const Call& call, LoopState& st);
CommandResult fill_style_command(const Call& call, LoopState& st);
CommandResult line_style_command(const Call& call, LoopState& st);
CommandResult symbol_override_command(const Call& call, LoopState& st);
CommandResult extra_linear_axis_command(const Call& call, Axis a);
CommandResult extra_antilog_axis_command(const Call& call, Axis a);

}  // namespace graph
