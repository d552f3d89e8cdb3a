#pragma once
// The axis, scale, symbol-height, label and title questions asked before a
// page when the call prompts, and again after the cursor command I.

#include "graph/call.hpp"

namespace graph {

// Asks nothing when the call does not prompt and the dialogue-again flag
// is clear.  Answers go to the driver state, the control words of column 1
// and the inversion flags.  An answer that leaves no drawable axis is
// refused and its question asked again.
void axis_dialogue(const Call& call);

// The checks behind those refusals (true: the value can be drawn).
bool drawable_length(float length);
bool drawable_step(float step);
bool drawable_interval_code(float code);
bool drawable_lowest_code(float code);
bool drawable_decades(float lowest_code, float decades_code);

}  // namespace graph
