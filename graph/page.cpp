// Drawing a page of the graph driver.

#include "graph/page.hpp"

#include "graph/axis_layout.hpp"
#include "graph/curve_modes.hpp"
#include "graph/error_bars.hpp"
#include "graph/histograms.hpp"
#include "graph/linear_axis.hpp"
#include "graph/log_axis.hpp"
#include "graph/scaling.hpp"
#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "support/text_utilities.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace graph {

namespace {

constexpr std::int32_t title_colour = 0xFF0000;
constexpr float title_height = 0.3f;
// The title's room inside the frame starts this far from its left edge.
constexpr float title_inset = 0.05f;

bool linear(ScaleMode m) { return !is_antilog(m); }

float standard_length(Axis a) { return a == x_axis ? 6.0f : 5.0f; }

// The scale of one axis from its scale mode and control words.
void scale_one_axis(const Call& call, Axis a) {
  // Fills the AxisScale of `a` and rewrites the control words it reads, so that a later run of the
  // page step sees the values this run used.
  XyplotState& s = xyplot_facts;
  const auto i = static_cast<std::size_t>(a);
  AxisScale& sc = s.scale[i];
  const ScaleMode m = s.scale_mode[i];
  const float standard = standard_length(a);

  // In the automatic modes the standard length also serves as the interval count, so X gets 6
  // intervals of one inch and Y gets 5.
  if (m == ScaleMode::linear_automatic || m == ScaleMode::antilog_automatic) {
    sc.length = standard;
    sc.intervals = standard;
    sc.lead_in = 0.0f;
    // control words 0 and 1 are overwritten with the standard; after scale_axis, the lines below
    // read control words 2 and 3 as the first value and the step.
    call.control(a, 0) = standard;
    call.control(a, 1) = standard;
    scale_axis(call.data(a), call.ndim, call.nplot, call.npts, standard, 1, call.mode, call.ish,
               call.icolor, a == x_axis ? 0 : 1);
  } else if (m == ScaleMode::linear_manual) {
    sc.length = call.control(a, 0);
    // A manual linear axis packs both its interval count and its lead-in into control word 1.
    const IntervalCount count = decode_intervals(call.control(a, 1));
    sc.intervals = count.total;
    sc.lead_in = count.lead_in;
  } else {
    sc.length = call.control(a, 0);
    sc.intervals = standard;
    sc.lead_in = 0.0f;
  }

  if (is_antilog(m)) {
    float decades = call.control(a, 1);
    float lowest = call.control(a, 2);
    // Here control word 2 holds the common log of the start and word 3 the step. The decades code
    // covers intervals*step decades with the digit raised (mode 2), and the lowest code truncates
    // the digit (mode 1).
    if (m == ScaleMode::antilog_automatic) {
      decades = alogdeccode(call.control(a, 2), sc.intervals * call.control(a, 3), 2);
      lowest = alogcode(call.control(a, 2), 1);
    }
    // The fraction of the lowest code is the digit alone in decade 0: for lowest 2.3, which stands
    // for 300, the digit is 0.3, standing for 3.
    const float digit = lowest - std::trunc(lowest);
    // The step per interval is the decoded decades minus log10 of that digit, shared over the
    // intervals.
    call.control(a, 3) = (alogdecode(decades) - alogdecode(digit)) / sc.intervals;
    // For 2.3 this is log10(300), about 2.477, so `first` is in the same common-log units as the
    // data.
    call.control(a, 2) = alogdecode(lowest);
    // The codes are kept because alogaxis draws from the codes and not from first and step.
    sc.lowest_code = lowest;
    sc.decades_code = decades;
  }
  sc.first = call.control(a, 2);
  sc.step = call.control(a, 3);
}

// The main axis of `a` at the origin.
void main_axis(Axis a, std::string_view label, const AxisOptions& options) {
  const XyplotState& s = xyplot_facts;
  const AxisScale& sc = s.scale[static_cast<std::size_t>(a)];
  const float angle = a == x_axis ? 0.0f : 90.0f;
  if (linear(s.scale_mode[static_cast<std::size_t>(a)])) {
    axis(0.0f, 0.0f, label, sc.length, angle, sc.first, sc.step, sc.intervals, sc.lead_in,
         options);
  } else {
    alogaxis(0.0f, 0.0f, label, sc.length, angle, sc.lowest_code, sc.decades_code, options);
  }
}

// The axis opposite `a`: a plain mirror, or the extra axis in other units.
// `extra_words` are the option words 2-4 of an extra axis.
void opposite_axis(Axis a, float x0, float y0, AxisOptions& options,
                   std::array<std::int16_t, 3> extra_words) {
  const XyplotState& s = xyplot_facts;
  const auto i = static_cast<std::size_t>(a);
  const AxisScale& sc = s.scale[i];
  const ExtraAxis& extra = s.extra[i];
  const float angle = a == x_axis ? 0.0f : 90.0f;
  auto extra_options = [&] { std::copy(extra_words.begin(), extra_words.end(), options.begin() + 1); };

  // A plain mirror happens only with no extra factor and a linear scale. It has a blank label, and
  // option word 3 is cleared.
  if (linear(s.mirror_mode[i])) {
    if (extra.factor == 0.0f && linear(s.scale_mode[i])) {
      options[3] = 0;
      axis(x0, y0, " ", sc.length, angle, sc.first, sc.step, sc.intervals, sc.lead_in, options);
    } else {
      extra_options();
      // The extra axis shares the main axis's physical length. The interval count is recomputed in
      // its units: 6 intervals of step 2 with factor 0.5 and extra step 1 give 6*2*0.5/1 = 6
      // intervals, and a first value of 10 becomes 5.
      axis(x0, y0, extra.label.view(), sc.length, angle, sc.first * extra.factor, extra.step,
           sc.intervals * sc.step * extra.factor / extra.step,
           sc.lead_in * sc.step * extra.factor / extra.step, options);
    }
  } else if (!extra.antilog && is_antilog(s.scale_mode[i])) {
    options[3] = 0;
    alogaxis(x0, y0, " ", sc.length, angle, sc.lowest_code, sc.decades_code, options);
  } else {
    extra_options();
    alogaxis(x0, y0, extra.label.view(), sc.length, angle, extra.lowest_code, extra.decades_code,
             options);
  }
}

void text(float x, float y, float height, std::string_view t, int n) {
  plot::symbol(x, y, height, std::span<const char>(t.data(), t.size()), 0.0f, n);
}

// The curves other than histograms, each with its own style and colour; a
// pair of error-bar columns counts as one curve.
void draw_curves(const Call& call, const CurveFrame& frame) {
  const XyplotState& s = xyplot_facts;
  // i is advanced inside the body because an error-bar curve uses two columns.
  for (int i = 1; i <= call.nplot;) {
    const auto k = static_cast<std::size_t>(i - 1);
    const std::int32_t mode = call.mode[k];
    // Histograms are skipped here because draw_page has already drawn them.
    if (is_histogram_mode(mode)) {
      ++i;
      continue;
    }
    if (i > 1 && mode != mode_error_bars) plot::newpen();
    // The low byte of the style gives the vector mode and the next byte gives the pen mode.
    plot::vectmode(call.style[k] & 0xFF);
    plot::penmode((call.style[k] >> 8) & 0xFF);
    plot::colormode(call.icolor[k]);
    const int step = mode == mode_error_bars ? 2 : 1;
    // Colour 0 still advances by the full step, so an error-bar curve's extents column is not
    // taken for a curve of its own.
    if (call.icolor[k] == 0) {  // not drawn (with its extents column)
      i += step;
      continue;
    }
    if (mode == mode_error_bars) {
      errorbar(call.from_column(x_axis, i), call.from_column(y_axis, i), call.ndim,
               Call::from(call.npts, i), call.inc[k], frame, Call::from(call.ish, i));
    } else {
      const auto x = call.from_column(x_axis, i).first(static_cast<std::size_t>(call.ndim));
      const auto y = call.from_column(y_axis, i).first(static_cast<std::size_t>(call.ndim));
      if (s.override_count == 0) {
        line(x, y, call.ndim, call.npts[k], call.inc[k], frame, mode, call.ish[k],
             s.symbol_height[k]);
      } else {
        line_symbl(x, y, call.ndim, call.npts[k], call.inc[k], frame, mode, call.ish[k],
                   s.symbol_height[k], s.overrides, i);
      }
    }
    i += step;
  }
}

// The title, ending near the right end of the top axis inside the frame;
// 0.1 inch lower when it holds raised text.
void draw_title(const Call& call) {
  const XyplotState& s = xyplot_facts;
  if (call.nplot > 1) plot::newpen();
  plot::vectmode(0);
  plot::penmode(20);
  plot::colormode(title_colour);

  std::array<char, 50> title{};
  // The title is copied into a fixed 50-character buffer: alpha mode 1 gives the length passed to
  // symbol, and mode 3 gives the printed count used for the width.
  std::copy_n(s.title.data(), title.size(), title.begin());
  int length = 0, printed = 0, nout = 0, nrem = 0;
  support::alpha(title, 1, 50, length, nout, nrem, 1);
  support::alpha(title, 1, 50, printed, nout, nrem, 3);
  std::int32_t lowered = 0, raised = 0;
  issubsup(s.title.view(), length, lowered, raised);
  const float drop = raised != 0 ? 0.1f : 0.0f;
  // A title too long to end there and start inside the frame (clear of the
  // Y axis's values and label) is made smaller, still ending there; in a
  // frame too narrow for any title, it starts on the page.
  const float end = s.scale[x_axis].length - 0.05f;
  // Each printed character is 0.2475 wide at full height. With X length 6 the end is 5.95, and 30
  // characters are 7.425 wide; the title would start at -1.475, so the height becomes
  // 0.3*5.9/7.425, about 0.238, and it starts at 0.05.
  const float width = 0.2475f * static_cast<float>(printed);
  float x = end - width;
  float height = title_height;
  const float start = end > title_inset ? title_inset : axis_layout::page_left;
  if (x < start && width > 0.0f && end > start) {
    height = title_height * (end - start) / width;
    x = start;
  }
  const float y = s.scale[y_axis].length - 0.42f - drop;
  text(x, y, height, s.title.view(), length);
}

}  // namespace

void device_step(const Call& call) {
  XyplotState& s = xyplot_facts;
  std::array<char, 30> area{};
  area.fill(' ');
  std::copy_n(call.devs.begin(), std::min(call.devs.size(), area.size()), area.begin());
  int nchar = 0, words = 0, nrem = 0;
  // Splits the blank-padded names into three-letter words and counts them; each code then takes
  // its three-character slice of the area.
  support::alpha(area, 10, 3, nchar, words, nrem, 4);
  for (std::size_t k = 0; k < s.device_codes.size(); ++k) {
    std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(3 * k), 3, s.device_codes[k].begin());
  }
  // Codes named by the call are checked and registered like typed ones;
  // the question comes only when none are named (or one is wrong).
  if (words == 0 || call.prompt != 0 || s.dialogue_again) s.device_codes[0] = plot::make_letter("");
  plot::plotdevices(s.device_codes);
  // Cleared so that the question comes back only after the interaction command sets the flag
  // again.
  s.dialogue_again = false;
}

// The frame matches the scales left by scale_one_axis, with its origin at 0 because draw_page has
// already moved the plot origin to the page.
CurveFrame page_frame(const Call& call) {
  const XyplotState& s = xyplot_facts;
  CurveFrame f;
  f.xorig = 0.0f;
  f.yorig = 0.0f;
  f.xlen = s.scale[x_axis].length;
  f.ylen = s.scale[y_axis].length;
  f.xintv = s.scale[x_axis].intervals;
  f.yintv = s.scale[y_axis].intervals;
  f.xlead = s.scale[x_axis].lead_in;
  f.ylead = s.scale[y_axis].lead_in;
  f.invert_x = call.inverted(x_axis);
  f.invert_y = call.inverted(y_axis);
  return f;
}

void draw_page(const Call& call) {
  XyplotState& s = xyplot_facts;
  // Both axes are scaled before anything is drawn, since the axes, frame and title all read
  // s.scale.
  scale_one_axis(call, x_axis);
  scale_one_axis(call, y_axis);

  plot::plotdevices2(s.device_codes);
  const bool display = plot::plotdevques("D*", 0);
  if (display) plot::plot(0.0f, 0.0f, 14);
  // The pending factor is applied once and then cleared, so redraws do not apply it again.
  if (s.factor_pending) {
    plot::factor_lu(s.factor, 7);
    s.factor_pending = false;
  }
  // Moves the origin; end_page moves it back by the same amounts before the plot ends.
  plot::plot(origin_x, origin_y, -3);
  s.coordinate_line = 1;

  const auto flag = [&](Axis a) { return static_cast<std::int16_t>(call.inverted(a) ? 1 : 0); };
  AxisOptions options{1, -1, 0, 1, flag(x_axis)};
  plot::vectmode(0);
  main_axis(x_axis, s.xlabel.view(), options);
  // Y keeps the option word 3 that X used. options is passed by reference, and opposite_axis may
  // change words 1-3, which is why word 4 is set again before the top axis.
  options = {-1, 1, 1, options[3], flag(y_axis)};
  main_axis(y_axis, s.ylabel.view(), options);
  options[0] = 1;
  opposite_axis(y_axis, s.scale[x_axis].length, 0.0f, options, {-1, options[2], 1});
  options[0] = -1;
  options[4] = flag(x_axis);
  opposite_axis(x_axis, 0.0f, s.scale[y_axis].length, options, {1, 0, 1});

  for (int i = 1; i <= call.nplot; ++i) {
    for (const Axis a : {x_axis, y_axis}) {
      // Every curve gets the page's first value and step in rows ndim-1 and ndim, the same slots
      // that scale_axis fills.
      call.at(a, call.ndim - 1, i) = s.scale[static_cast<std::size_t>(a)].first;
      call.at(a, call.ndim, i) = s.scale[static_cast<std::size_t>(a)].step;
    }
  }
  if (display) plot::plot(0.0f, 0.0f, 15);

  const CurveFrame frame = page_frame(call);
  // All histograms are drawn before the other curves, and the title is drawn last.
  histogram(call.x, call.y, call.ndim, call.nplot, 1, call.npts, call.style, call.inc, call.mode,
            call.ish, call.icolor, frame);
  draw_curves(call, frame);
  draw_title(call);

  if (display) plot::plot(0.0f, 0.0f, 15);
  plot::plot(0.0f, 0.0f, 18);
  s.page_open = true;
}

void end_page(const Call& call) {
  plot::plot(0.0f, 0.0f, 18);
  // A kept page leaves the origin shifted and the plot open for more drawing.
  if (call.keep == 0) {
    plot::plot(-origin_x, -origin_y, -3);
    plot::plot(0.0f, 0.0f, 999);
  }
  xyplot_facts.page_open = false;
}

}  // namespace graph
