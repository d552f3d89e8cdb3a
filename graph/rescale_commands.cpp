// The rescaling and transformation commands of the cursor command loop.

#include "graph/rescale_commands.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph/conversions.hpp"
#include "graph/log_axis.hpp"
#include "graph/scaling.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "plot/terminal_modes.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/messages.hpp"
#include "support/value_lists.hpp"

namespace graph {

namespace {

using support::end_marker;

void end_plot() {
  plot::plot(0.0f, 0.0f, 999);
  xyplot_facts.page_open = false;
}

std::size_t index(Axis a) { return static_cast<std::size_t>(a); }

// The lower and upper limits of one axis from two cursor values: the first
// is the lower one unless the axis is inverted.  Not sorted.
struct Limits {
  float lower = 0.0f;
  float upper = 0.0f;
};

Limits limits_of(float first, float second, bool inverted) {
  return inverted ? Limits{second, first} : Limits{first, second};
}

// Two cursor positions as the X and Y limits of a box.  False at the end of
// input: nothing is read from a position that never came.
bool read_box(const Call& call, std::array<Limits, 2>& box) {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  std::int32_t key = 0;
  if (!read_position(x1, y1, key) || !read_position(x2, y2, key)) return false;
  box[x_axis] = limits_of(cursor_to_data(x1, x_axis, call), cursor_to_data(x2, x_axis, call),
                          call.inverted(x_axis));
  box[y_axis] = limits_of(cursor_to_data(y1, y_axis, call), cursor_to_data(y2, y_axis, call),
                          call.inverted(y_axis));
  return true;
}

void log_box(const std::array<Limits, 2>& box) {
  number_line_to_log(coordinate_line(box[x_axis].lower, box[y_axis].lower));
  number_line_to_log(coordinate_line(box[x_axis].upper, box[y_axis].upper));
}

// The first value and step the automatic scaling gives two values, as one
// drawn curve of two points over `intervals` intervals.
struct StartStep {
  float start = 0.0f;
  float step = 0.0f;
};

StartStep scale_two(Limits l, float intervals, Axis a) {
  std::array<float, 6> column{l.lower, l.upper, 0.0f, 0.0f, 0.0f, 0.0f};
  const std::array<std::int32_t, 1> npts{2}, mode{0}, ish{0}, icolor{1};
  scale_axis(column, static_cast<int>(column.size()), 1, npts, intervals, 1, mode, ish, icolor,
             a == x_axis ? 0 : 1);
  return {column[4], column[5]};
}

// The new manual scale of both axes (first value and step per interval),
// after the log lines of the box: a linear axis keeps its length and
// interval count, an antilog axis gets the codes of its new range (the
// digit of the lowest value and of the decades by the given modes of
// alogcode and alogdeccode).
void set_manual_scale(const Call& call, const std::array<Limits, 2>& box,
                      const std::array<StartStep, 2>& scale, int lowest_mode, int decades_mode) {
  XyplotState& s = xyplot_facts;
  for (const Axis a : {x_axis, y_axis}) {
    call.control(a, 2) = scale[a].start;
    call.control(a, 3) = scale[a].step;
  }
  log_box(box);
  for (const Axis a : {x_axis, y_axis}) {
    ScaleMode& m = s.scale_mode[index(a)];
    if (!is_antilog(m)) {
      m = ScaleMode::linear_manual;
      continue;
    }
    m = ScaleMode::antilog_manual;
    const StartStep st = scale[a];
    call.control(a, 1) = alogdeccode(st.start, s.scale[index(a)].intervals * st.step, decades_mode);
    call.control(a, 2) = alogcode(st.start, lowest_mode);
  }
}

void goes_back_to_graphics_after_cursor() {
  if (!plot::plotdevques("GD*", 1)) plot::tekcon();
}

// Scale modes after a transformation: every axis automatic again.
void reset_scale_modes() {
  for (ScaleMode& m : xyplot_facts.scale_mode) {
    m = is_antilog(m) ? ScaleMode::antilog_automatic : ScaleMode::linear_automatic;
  }
}

CommandResult redraw_after_transformation(int dropped) {
  if (dropped > 0) {
    support::message(std::to_string(dropped) + (dropped == 1 ? " value has" : " values have") +
                     " no finite result and will not be drawn");
  }
  return_to_graphics();
  reset_scale_modes();
  return LoopOutcome::redraw;
}

bool both_given(std::span<const float> values) {
  for (const float v : values) {
    if (v == end_marker) return false;
  }
  return true;
}

// Asks a question of `n` floats that needs all of them.
template <std::size_t n>
std::array<float, n> ask_floats(std::string_view keyword, std::string_view text) {
  return support::ask_until(
      [&] {
        std::array<float, n> values{};
        support::usrinp(std::span<float>(values), 0, keyword, text);
        return values;
      },
      [](const std::array<float, n>& v) { return both_given(v); },
      "Please enter " + std::to_string(n) + " values");
}

bool ask_yes(std::string_view keyword, std::string_view text) {
  std::int32_t answer = 1;
  support::usrinp_logical(answer, 1, keyword, text);
  return answer != 0;
}

}  // namespace

int transform_values(const Call& call, Axis a, int first, int last,
                     const std::function<float(float)>& f) {
  int dropped = 0;
  for (int k = first; k <= last; ++k) {
    const int rows = call.npts[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= rows; ++i) {
      float& v = call.at(a, i, k);
      if (v == end_marker) continue;
      v = f(v);
      if (!std::isfinite(v)) {
        support::setend(v);
        ++dropped;
      }
    }
  }
  return dropped;
}

CommandResult box_command(const Call& call, LoopState&) {
  cursor_announcement("Subplot requested");
  end_plot();
  std::array<Limits, 2> box;
  if (!read_box(call, box)) return LoopOutcome::page_ended;
  XyplotState& s = xyplot_facts;
  if (box[x_axis].lower == box[x_axis].upper || box[y_axis].lower == box[y_axis].upper) {
    support::message("The box has no width or height: the plot is drawn again with its scale");
    goes_back_to_graphics_after_cursor();
    return LoopOutcome::redraw;
  }
  std::array<StartStep, 2> scale;
  for (const Axis a : {x_axis, y_axis}) {
    const Limits l = box[a];
    scale[a] = {l.lower, (l.upper - l.lower) / s.scale[index(a)].length};
  }
  set_manual_scale(call, box, scale, 0, 0);
  goes_back_to_graphics_after_cursor();
  return LoopOutcome::redraw;
}

namespace {

// The lowest and highest Y of every curve (end markers and values that are
// not finite left out); nullopt when there is none.
std::optional<Limits> y_extremes(const Call& call) {
  std::optional<Limits> e;
  for (int k = 1; k <= call.nplot; ++k) {
    const int rows = call.npts[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= rows; ++i) {
      const float v = call.at(y_axis, i, k);
      if (v == end_marker || !std::isfinite(v)) continue;
      if (!e) {
        e = Limits{v, v};
      } else if (v < e->lower) {
        e->lower = v;
      } else if (v > e->upper) {
        e->upper = v;
      }
    }
  }
  return e;
}

// The Y range of the data whose X lies between the X limits (inclusive),
// starting from the extremes in reverse.
Limits y_range_inside(const Call& call, Limits x, Limits extremes) {
  Limits r{extremes.upper, extremes.lower};
  for (int k = 1; k <= call.nplot; ++k) {
    const int rows = call.npts[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= rows; ++i) {
      const float v = call.at(y_axis, i, k);
      const float xv = call.at(x_axis, i, k);
      if (v == end_marker || !std::isfinite(v)) continue;
      if (!(xv >= x.lower && xv <= x.upper)) continue;
      if (v <= r.lower) r.lower = v;
      if (v >= r.upper) r.upper = v;
    }
  }
  return r;
}

}  // namespace

CommandResult range_command(const Call& call, LoopState&) {
  cursor_announcement("Subplot requested");
  end_plot();
  std::array<Limits, 2> box;
  if (!read_box(call, box)) return LoopOutcome::page_ended;
  XyplotState& s = xyplot_facts;

  std::array<StartStep, 2> scale;
  scale[x_axis] = scale_two(box[x_axis], s.scale[x_axis].intervals, x_axis);
  // With no data value at all the Y axis keeps the range it was drawn with.
  const AxisScale& ys = s.scale[y_axis];
  const Limits extremes =
      y_extremes(call).value_or(Limits{ys.first, ys.first + ys.step * ys.intervals});
  box[y_axis] = y_range_inside(call, box[x_axis], extremes);
  scale[y_axis] = scale_two(box[y_axis], ys.intervals, y_axis);

  set_manual_scale(call, box, scale, 1, 2);
  goes_back_to_graphics_after_cursor();
  return LoopOutcome::redraw;
}

CommandResult interaction_command(const Call&, LoopState&) {
  end_plot();
  xyplot_facts.dialogue_again = true;
  prompt_announcement("Interaction requested");
  return LoopOutcome::dialogue;
}

CommandResult log_command(const Call& call, LogBase base) {
  end_plot();
  const bool common = base == LogBase::common;
  prompt_announcement(common ? "Logs requested" : "Natural logs requested");
  const auto f = [common](float v) { return common ? std::log10(v) : std::log(v); };
  int dropped = 0;
  if (common ? ask_yes("TAKE_LOG_X=", "Do you want to take log(x)?  (default = Y)")
             : ask_yes("TAKE_LN_X=", "Do you want to take ln(x)?  (default = Y)")) {
    dropped += transform_values(call, x_axis, 1, call.nplot, f);
  }
  if (common ? ask_yes("TAKE_LOG_Y=", "Do you want to take log(y)?  (default = Y)")
             : ask_yes("TAKE_LN_Y=", "Do you want to take ln(y)?  (default = Y)")) {
    dropped += transform_values(call, y_axis, 1, call.nplot, f);
  }
  return redraw_after_transformation(dropped);
}

CommandResult modify_command(const Call& call, bool one_curve) {
  end_plot();
  prompt_announcement("Modification of values requested");
  int first = 1, last = call.nplot;
  if (one_curve) {
    const int nplot = call.nplot;
    first = last = support::ask_until(
        [] {
          std::int32_t k = 0;
          support::usrinp(std::span(&k, 1), 0, "PLOT_NUMBER=", "Enter the plot number:");
          return k;
        },
        [nplot](std::int32_t k) { return k >= 1 && k <= nplot; },
        "The plot number must lie between 1 and " + std::to_string(nplot));
  }
  const auto increments =
      ask_floats<2>("INCREMENTS=", "Enter the increments for the X and Y values:");
  const auto factors = ask_floats<2>("FACTORS=", "Enter the factors for the X and Y values:");
  int dropped = 0;
  for (const Axis a : {x_axis, y_axis}) {
    const float inc = increments[index(a)];
    const float fac = factors[index(a)];
    dropped += transform_values(call, a, first, last, [=](float v) { return fac * (v + inc); });
  }
  return redraw_after_transformation(dropped);
}

CommandResult power_command(const Call& call, LoopState&) {
  end_plot();
  prompt_announcement("Powers requested");
  int dropped = 0;
  struct Question {
    Axis axis;
    std::string_view take_key, take_text, power_key, power_text;
  };
  const Question questions[] = {
      {x_axis, "TAKE_POWER_X=", "Do you want to take a power of x?  (default = Y)",
       "POWER_X=", "Enter the power of x:"},
      {y_axis, "TAKE_POWER_Y=", "Do you want to take a power of y)?  (default = Y)",
       "POWER_Y=", "Enter the power of y:"},
  };
  for (const Question& q : questions) {
    if (!ask_yes(q.take_key, q.take_text)) continue;
    float p = 0.0f;
    support::usrinp(std::span(&p, 1), 0, q.power_key, q.power_text);
    dropped +=
        transform_values(call, q.axis, 1, call.nplot, [p](float v) { return std::pow(v, p); });
  }
  return redraw_after_transformation(dropped);
}

CommandResult original_command(const Call& call, bool drop_extras) {
  end_plot();
  cursor_announcement("Original plot requested");
  XyplotState& s = xyplot_facts;
  s.xlabel = s.caller_xlabel;
  s.ylabel = s.caller_ylabel;
  s.title = s.caller_title;
  *call.invert = s.saved_invert;
  s.symbol_height = s.saved_symbol_height;
  s.scale_mode = s.saved_scale_mode;
  for (const Axis a : {x_axis, y_axis}) {
    const ControlWords& w = s.saved_control[index(a)];
    const bool coded = s.scale_mode[index(a)] == ScaleMode::antilog_manual;
    call.control(a, 0) = w.length;
    call.control(a, 1) = coded ? w.decades_code : w.intervals;
    call.control(a, 2) = coded ? w.lowest_code : w.lowest;
    call.control(a, 3) = w.step;
  }
  if (drop_extras) {
    for (ExtraAxis& e : s.extra) {
      e.factor = 0.0f;
      e.step = 0.0f;
      e.lowest_code = 0.0f;
      e.decades_code = 0.0f;
      e.linear = false;
      e.antilog = false;
    }
    s.mirror_mode = s.saved_mirror_mode;
    s.overrides.fill(SymbolOverride{});
    s.override_count = 0;
  }
  return LoopOutcome::redraw;
}

}  // namespace graph
