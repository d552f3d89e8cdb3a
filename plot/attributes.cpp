/*
 * The setters write the shared record before sending its pen code, so the devices read the new
 * value from the record when the code arrives; color_24_triplet converts between a packed colour
 * word and its three 8-bit channels.
 */
#include "plot/attributes.hpp"

#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "support/messages.hpp"

namespace plot {

PlotColor plot_color;
std::int32_t plot_linestyle = 0;
std::int32_t plot_penwidth = 0;
std::int32_t plot_fillstyle = 0;
std::int32_t plot_datalevel = 0;

void colormode(std::int32_t ic) {
  plot_color.foreground = ic;
  plot(0.0f, 0.0f, pen::colour);
}

void colormode_background(std::int32_t ic) {
  plot_color.background = ic;
  plot(0.0f, 0.0f, pen::background);
}

void penmode(std::int32_t iw) {
  plot_penwidth = iw;
  plot(0.0f, 0.0f, pen::pen_width);
}

void vectmode(std::int32_t is) {
  // The style is set to 0 before the range check, so an out-of-range value leaves solid style 0
  // and the pen code is still sent.
  plot_linestyle = 0;
  if (is >= 0 && is <= 15) {
    plot_linestyle = is;
  } else {
    support::message("Illegal value in call to VECTMODE");
  }
  plot(0.0f, 0.0f, pen::line_style);
}

void fillmode(std::int32_t ifill) {
  // Unlike vectmode, an out-of-range fill style keeps the previous value, and the pen code is sent
  // either way.
  if (ifill >= -7 && ifill <= 174) {
    plot_fillstyle = ifill;
  } else {
    support::message("Illegal value in call to FILLMODE");
  }
  plot(0.0f, 0.0f, pen::fill_style);
}

void color_24_triplet(std::int32_t& ic, std::int32_t& ir, std::int32_t& ig, std::int32_t& ib,
                      int key) {
  if (key == 0) {
    // Shifting the unsigned copy keeps the split defined for negative words; bits from 24 up are
    // ignored, so 16777216 + 5 splits into 0, 0, 5.
    const auto u = static_cast<std::uint32_t>(ic);
    ir = static_cast<std::int32_t>((u >> 16) & 0xFFu);
    ig = static_cast<std::int32_t>((u >> 8) & 0xFFu);
    ib = static_cast<std::int32_t>(u & 0xFFu);
  } else if (key == 1) {
    if (ir > 255 || ig > 255 || ib > 255) support::error(-3, "8-bit colors are too large");
    if (ir < 0 || ig < 0 || ib < 0) support::error(-3, "8-bit colors were negative");
    // 32-bit arithmetic without clamping; wraps rather than overflowing.
    const std::uint32_t v = static_cast<std::uint32_t>(ir) * 65536u +
                            static_cast<std::uint32_t>(ig) * 256u + static_cast<std::uint32_t>(ib);
    // Example: ir 1, ig 2, ib 3 give 65536 + 512 + 3 = 66051.
    ic = static_cast<std::int32_t>(v);
  } else {
    support::error(-3, "Wrong value for KEY in color_24_triplet");
  }
}

void reset_attributes_for_tests() {
  plot_color = PlotColor{};
  plot_linestyle = 0;
  plot_penwidth = 0;
  plot_fillstyle = 0;
  plot_datalevel = 0;
}

}  // namespace plot
