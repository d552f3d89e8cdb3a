// The column plot program from start to end: the input dialogue, the log
// "COLPLOT.LOG", the counting of every data file, the setup file, the plot
// and the close-down.
#pragma once

namespace colplot {

// Runs one plot; returns when the plot is finished and every file closed
// (the caller stops the program).
void run_colplot();

}  // namespace colplot
