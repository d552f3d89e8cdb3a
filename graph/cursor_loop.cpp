// The cursor command loop.  Its commands are not built yet: the page ends
// as soon as it is complete.

#include "graph/cursor_loop.hpp"

namespace graph {

LoopOutcome cursor_loop(const Call& /*call*/) { return LoopOutcome::end; }

}  // namespace graph
