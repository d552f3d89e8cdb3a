// For tests and fuzz harnesses: the program's own state back at program
// start.
#pragma once

namespace fitstool {

// The line plots' record (line_plot_scratch) and the axis of the world
// coordinates.  The libraries below have their own resets; units are the
// support library's part.
void reset_for_tests();

}  // namespace fitstool
