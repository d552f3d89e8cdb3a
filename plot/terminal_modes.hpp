// Switching a Tektronix-family terminal between its text (alpha) side and
// its graphics side.
#pragma once

#include <cstdint>

namespace plot {

// Named global record `plot_text`: text-mode flag and paging toggle.
struct PlotText {
  std::int32_t text_mode = 0;
  std::int32_t paging = 1;
};
extern PlotText plot_text;

// mode 0: alpha mode with the text cursor at (x, y) inches and blank-line
// paging; mode 1: alpha mode only; other modes: nothing.
void tekpau(float x, float y, int mode);
// Graphics again at the last plot position.
void tekcon();
// Pause 0.1 s; Xterm: the Tektronix window to the front; then GS.
void transparent_to_tek();

}  // namespace plot
