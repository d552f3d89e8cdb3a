// The current drawing attributes and their setters.  Each setter stores
// the value and sends the matching pen code through `plot` at (0, 0), so
// every selected device receives it.  The record interpreters store the
// values of incoming attribute records into the same records.
#pragma once

#include <cstdint>

namespace plot {

// Named global record `plot_color`: 24-bit RGB (red*65536 + green*256 +
// blue); 16777216 and above name an entry of the SAOimage colour table.
struct PlotColor {
  std::int32_t foreground = 0;
  std::int32_t background = 0;
};
extern PlotColor plot_color;
extern std::int32_t plot_linestyle;  // 0..15
extern std::int32_t plot_penwidth;
extern std::int32_t plot_fillstyle;  // -7..174
extern std::int32_t plot_datalevel;

void colormode(std::int32_t ic);
void colormode_background(std::int32_t ic);
void penmode(std::int32_t iw);
void vectmode(std::int32_t is);
void fillmode(std::int32_t ifill);
// key 0: split ic into ir, ig, ib; key 1: build ic from them.
void color_24_triplet(std::int32_t& ic, std::int32_t& ir, std::int32_t& ig, std::int32_t& ib,
                      int key);

// Tests: all attributes back to zero.
void reset_attributes_for_tests();

}  // namespace plot
