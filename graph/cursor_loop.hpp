#pragma once
// The cursor command loop that follows an interactive page on a graphics
// device.

#include "graph/call.hpp"

namespace graph {

// What the loop asks xyplot to do next.
enum class LoopOutcome {
  end,       // end the page and return
  redraw,    // the loop has ended the page (pen 999) after changing modes,
             // data or control words: the page again from its scaling step
  dialogue,  // the dialogue-again flag is set: dialogue, device step, page
};

// Reads and runs cursor commands until one ends the loop.
LoopOutcome cursor_loop(const Call& call);

}  // namespace graph
