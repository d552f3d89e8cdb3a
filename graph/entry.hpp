#pragma once
// What every call of xyplot does first: check that the counts fit the
// caller's arrays, then reset the driver's state and decode the axis
// control words.

#include "graph/call.hpp"
#include "graph/state.hpp"

namespace graph {

// False (after a level -3 message) when a count of the call does not fit
// its arrays: then nothing may be read or drawn.
bool call_fits(const Call& call);

// The scale mode the four control words of an axis select (row n-3 length,
// row n-2, row n-1, row n step), compared exactly.
ScaleMode decode_scale_mode(float length, float step);

// The entry reset: plot_block to end markers, origin, annotation height,
// empty symbol-override table, scale and mirror modes from the control
// words, labels, saved copies, symbol heights from ish, flags cleared.
void reset_state(const Call& call);

}  // namespace graph
