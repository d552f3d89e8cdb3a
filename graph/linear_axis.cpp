#include "graph/linear_axis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "graph/axis_layout.hpp"
#include "graph/float_powers.hpp"
#include "plot/attributes.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/numbers.hpp"
#include "support/units.hpp"

namespace graph {

namespace {

using namespace axis_layout;

constexpr float number_height = 0.11f;
constexpr float tick_length = 0.07f;
constexpr float label_cell = 0.845f * label_height;
constexpr float label_half_cell = 0.4125f * label_height;
constexpr float exponent_height = 0.07f;
constexpr int pen_width = 20;
// A label is not made smaller than this beside its values before they are
// made smaller too, down to this.
constexpr float smallest_label = 0.5f;
constexpr float smallest_values = 0.3f;
// More ticks than this are no scale anyone can read: the line alone.
constexpr float max_ticks = 10000.0f;

// Digits before the point of a value (1 below 0.1), one more when
// negative; `measured` is the magnitude whose logarithm counts.
int digits_of(double value, double measured) {
  // (a value beyond every float still counts a bounded number of digits)
  const int m = std::fabs(value) > 0.1
                    ? std::min(support::saturate_cast<int>(std::log10(measured)), 400) + 1
                    : 1;
  return value < 0.0 ? m + 1 : m;
}

// A scaled value in 32 bits, held within the finite range.
float narrow(double value) {
  constexpr double top = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -top, top));
}

// Whether `x`, a 32-bit value, is a number of `n` decimals to within its
// own precision (four units of its last place: the rounding of the few
// operations that made it).
bool has_decimals(double x, int n) {
  if (x == 0.0) return true;
  const double s = powi(10.0, n);
  const double unit = 4.0 * std::ldexp(1.0, std::ilogb(x) - 23);
  return std::fabs(x * s - std::round(x * s)) <= s * unit;
}

// Most decimals a tick value is ever written with: with a step of at
// least 0.001 (the power of ten sees to it), five already put every value
// within a hundredth of a step.
constexpr int most_decimals = 6;

// The decimals the tick values need (-1: integers): those that write the
// first value and the step whole, up to three by their fractions.  Past
// three, only while the values are not yet whole and rounding to the
// decimals so far would still move a value by more than a hundredth of a
// step: an automatic scale can start an axis at a tenth of its step (its
// second rounding), and that value is written as it is, not rounded to a
// tick that is not there.  A first value within a hundredth of a step of 0
// counts as 0.
int decimals_for(double step, double first_value) {
  const float d = narrow(step);
  const float v = narrow(first_value);
  const float f1 = std::fabs(d - std::round(d));
  const float f2 = std::fabs(v - std::round(v));
  int k = 0;
  float scale = 1.0f;
  for (int i = 0; i < 3; ++i, scale *= 10.0f) {
    const float g1 = scale * f1;
    const float g2 = scale * f2;
    if (std::fabs(g1 - std::round(g1)) > 0.00001f * std::fabs(d) ||
        std::fabs(g2 - std::round(g2)) > 0.00001f * std::fabs(v))
      ++k;
  }
  if (k == 0) return -1;
  if (k < 3) return k;
  const double first = std::fabs(first_value) < 0.01 * std::fabs(step) ? 0.0 : first_value;
  while (k < most_decimals && !(has_decimals(first, k) && has_decimals(step, k)) &&
         0.5 * powi(10.0, -k) > 0.01 * std::fabs(step))
    ++k;
  return k;
}

// The text of a tick value: as `number` writes it; past three decimals in
// fixed form whatever its size (`number` would give a value below 0.001 an
// exponent, too wide for its field with so many decimals).
std::string tick_text(double v, int k) {
  if (k <= 3) return plot::number_text(v, k);
  const std::string field = support::format_f(v, 11, k);
  return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

// Whether a tick value is written 0: up to three decimals when below
// 0.0001; past three, when it rounds to 0 at the decimals written (what is
// left of a sum of steps that crosses 0).
bool written_as_zero(double v, int k) {
  return std::fabs(v) < (k <= 3 ? 0.0001 : 0.5 * powi(10.0, -k));
}

void log_power_line(int e, double a) {
  support::write_dialogue_line(support::lu::log,
                               support::format_i(e, 4) + support::format_g(a, 14, 6));
}

}  // namespace

void axis(float x0, float y0, std::string_view label_text, float length, float angle, float first,
          float step, float intervals, float lead_in, const AxisOptions& options) {
  plot::penmode(pen_width);
  const float s1 = side(options[0]);
  const float s2 = side(options[1]);
  const Label label = measure_label(label_text);

  // Power of ten of the values.
  const double a = std::fabs(static_cast<double>(step));
  int e = 0;
  if (std::isfinite(a) && a != 0.0 && !(a >= 0.00099999 && a < 10000.0))
    e = support::nint<int>(std::log10(a));
  log_power_line(e, a);

  const Heading h = heading(angle);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(length) ||
      !std::isfinite(h.sin) || !std::isfinite(h.cos))
    return;  // nowhere to draw
  const float far_x = x0 + length * h.cos;
  const float far_y = y0 + length * h.sin;
  const bool inverted = options[4] == 1;

  const float tick_span = intervals - lead_in + 1.0f;
  const bool scale_usable = std::isfinite(intervals) && intervals > 0.0f &&
                            std::isfinite(lead_in) && std::isfinite(first) && a > 0.0 &&
                            std::isfinite(a) && std::isfinite(tick_span) &&
                            tick_span < max_ticks;
  if (!scale_usable) {
    plot::colormode(line_colour);
    plot::plot(x0, y0, plot::pen::move);
    plot::plot(far_x, far_y, plot::pen::draw);
    return;
  }

  double v = static_cast<double>(first) * powi(10.0, -e);
  double d = static_cast<double>(step) * powi(10.0, -e);
  if (e != 0) {
    if (std::fabs(d) * support::saturate_cast<int>(length) >= 10.0) {
      ++e;
      v *= 0.1;
      d *= 0.1;
    }
    while (std::fabs(d) < 0.001) {
      --e;
      v *= 10.0;
      d *= 10.0;
    }
  }

  const float u = length / intervals;
  const float dx0 = (lead_in * u) * h.cos;
  const float dy0 = (lead_in * u) * h.sin;
  const int k = decimals_for(d, v);
  const int ticks = support::saturate_cast<int>(tick_span);

  if (options[3] != 0) {
    const float q = std::fabs(s1 + s2) / 2.0f;
    const bool across = options[2] == 1;
    const bool outward = options[1] == 1;
    const float value_angle = across ? angle - 90.0f : angle;
    const Heading value_h = heading(value_angle);

    // The tick values at `size` times their height, drawn or only
    // measured: the label's distance from the axis, and how far the ticks
    // and the values reach across the axis on the label's side.
    struct Values {
      float dl = 0.0f;
      float reach = 0.0f;
    };
    const auto values = [&](float size, bool draw) {
      const float nh = number_height * size;
      const float cell = 0.836f * nh;
      float dn = q * tick_length * s1 + (0.5f * nh + gap) * s2 - 0.5f * nh;
      float dl = q * tick_length * s1 + (0.5f * label_height + nh + 2.3f * gap) * s2 -
                 0.5f * label_height;
      float b = 0.0f;
      if (across) {
        b = -0.5f * nh;
        if (outward) {
          dn = dn + cell * (static_cast<float>(k) + 1.8f);
          dl = dl + cell * static_cast<float>(k + 1);
        } else {
          dn = dn + cell;
          dl = dl - cell * static_cast<float>(k + 1);
        }
      }

      float w_max = 0.0f;
      if (options[1] == -1 && across) {
        const float fv = narrow(v);
        const float fd = narrow(d);
        const int count = support::saturate_cast<int>(intervals + 1.0f);
        float value = fv;
        for (int i = 0; i < count; ++i, value = value + fd)
          w_max = std::max(w_max, static_cast<float>(digits_of(value, std::fabs(value)) - 1) * cell);
      }

      float reach = std::max(0.0f, s1 * s2 * tick_length);
      float w_wide = 0.0f;
      double value = v;
      for (int i = 1; i <= ticks; ++i) {
        if (written_as_zero(value, k)) value = 0.0;
        float w = 0.0f;
        if (across) {
          w = static_cast<float>(digits_of(value, std::fabs(value * 1.000001)) - 1) * cell;
        } else {
          const int c = digits_of(value, std::fabs(value)) + 1 + k;
          b = (0.3f - static_cast<float>(c)) * 0.5f * cell;
        }
        w_wide = std::max(w_wide, w);
        const float p = outward ? dn + w : across ? dn - (w_max - w) : dn;
        const float t = static_cast<float>(i - 1) * u;
        float x = 0.0f;
        float y = 0.0f;
        if (!inverted) {
          x = x0 + dx0 + b * h.cos - p * h.sin + t * h.cos;
          y = y0 + dy0 + p * h.cos + b * h.sin + t * h.sin;
        } else {
          x = x0 - dx0 + b * h.cos - p * h.sin + length * h.cos - t * h.cos;
          y = y0 - dy0 + p * h.cos + b * h.sin + length * h.sin - t * h.sin;
        }
        if (options[2] == 0 || across) {
          const std::string text = tick_text(value, k);
          if (draw && k <= 3)
            plot::number(x, y, nh, value, value_angle, k);
          else if (draw)
            plot::symbol(x, y, nh, text, value_angle, static_cast<int>(text.size()));
          const float n = drawn_length(static_cast<int>(text.size())) * nh;
          reach = std::max(reach, reach_across(TextBox{x, y, n * value_h.cos, n * value_h.sin,
                                                       -nh * value_h.sin, nh * value_h.cos},
                                               x0, y0, h, s2));
        }
        value = value + d;
      }
      return Values{dl + s2 * w_wide, reach};
    };

    const float printed = static_cast<float>(label.printed);
    const float half = label_half_cell * (e == 0 ? printed : printed + 6.0f);
    // The label (with its factor) centred along the axis: its box rises by
    // the label height, or by the raised exponent's top.
    const float rise =
        e == 0 ? label_height : std::max(label_height, 0.8f * label_cell + exponent_height);
    const float extent =
        e == 0 ? drawn_length(label.printed) * label_height
               : (printed + 5.0f) * label_cell +
                     drawn_length(static_cast<int>(plot::number_text(std::abs(e), -1).size())) *
                         exponent_height;
    const float depth =
        descent(std::string_view(label.chars.data(), static_cast<std::size_t>(label.end))) *
        label_height;
    const auto place = [&](const Values& laid) {
      return place_label(x0, y0, length, h, laid.dl, half, extent, rise, depth, s2 * laid.reach);
    };

    // Values too wide to leave the label room at half its size are made
    // smaller with it, as much as that gains (down to 0.3 of their size).
    float size = 1.0f;
    PlacedLabel placed = place(values(size, false));
    if (placed.k < smallest_label) {
      const float best = std::min(smallest_label, place(values(smallest_values, false)).k);
      if (placed.k < best) {
        float fits = smallest_values;
        float over = 1.0f;
        for (int i = 0; i < 16; ++i) {
          const float mid = 0.5f * (fits + over);
          (place(values(mid, false)).k >= best ? fits : over) = mid;
        }
        size = fits;
      }
    }
    plot::colormode(value_colour);
    const Values laid = values(size, true);
    placed = place(laid);
    plot::colormode(label_colour);
    const float xl = placed.x;
    const float yl = placed.y;
    const float k = placed.k;
    plot::symbol(xl, yl, label_height * k, label.chars, angle, label.end);
    if (e != 0) {
      plot::symbol(999.0f, 999.0f, label_height * k,
                   std::string_view(e > 0 ? " / 10" : " * 10"), angle, 5);
      const float ex = xl + ((printed + 5.0f) * h.cos - 0.8f * h.sin) * label_cell * k;
      const float ey = yl + ((printed + 5.0f) * h.sin + 0.8f * h.cos) * label_cell * k;
      plot::number(ex, ey, exponent_height * k, std::abs(e), angle, -1);
    }
  }

  // Line and ticks.
  plot::colormode(line_colour);
  const float tx = tick_length * s1 * -h.sin;
  const float ty = tick_length * s1 * h.cos;
  if (lead_in > 0.0f) {
    if (!inverted) {
      plot::plot(x0, y0, plot::pen::move);
      plot::plot(x0 + dx0, y0 + dy0, plot::pen::draw);
    } else {
      plot::plot(far_x, far_y, plot::pen::move);
      plot::plot(far_x - dx0, far_y - dy0, plot::pen::draw);
    }
  }
  const float t1x = inverted ? far_x - dx0 : x0 + dx0;
  const float t1y = inverted ? far_y - dy0 : y0 + dy0;
  plot::plot(t1x + tx, t1y + ty, plot::pen::move);
  plot::plot(t1x, t1y, plot::pen::draw);
  float last_x = t1x;
  float last_y = t1y;
  const float along = inverted ? -1.0f : 1.0f;
  for (int i = 2; i <= ticks; ++i) {
    const float t = static_cast<float>(i - 1) * u;
    last_x = t1x + along * (t * h.cos);
    last_y = t1y + along * (t * h.sin);
    plot::plot(last_x, last_y, plot::pen::draw);
    plot::plot(last_x + tx, last_y + ty, plot::pen::draw);
    plot::plot(last_x, last_y, plot::pen::move);
  }
  const float from_x = inverted ? far_x : x0;
  const float from_y = inverted ? far_y : y0;
  const float dx = last_x - from_x;
  const float dy = last_y - from_y;
  if (std::sqrt(dx * dx + dy * dy) < length) {
    if (!inverted)
      plot::plot(far_x, far_y, plot::pen::draw);
    else
      plot::plot(x0, y0, plot::pen::draw);
  }
}

void issubsup(std::string_view text, int n, std::int32_t& lowered, std::int32_t& raised) {
  lowered = 0;
  raised = 0;
  enum class Level { normal, lowered, raised } level = Level::normal;
  const auto count = static_cast<std::size_t>(std::clamp<long>(n, 0, static_cast<long>(text.size())));
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\v')
      level = level == Level::normal    ? Level::lowered
              : level == Level::lowered ? Level::raised
                                        : Level::normal;
    // Something printed follows: the next character is no shift or space
    // code (a text that ends here prints nothing more).
    if (i + 1 >= text.size()) continue;
    const char next = text[i + 1];
    if (next == '\b' || next == '\t' || next == '\n') continue;
    if (level == Level::lowered) lowered = 1;
    if (level == Level::raised) raised = 1;
  }
}

}  // namespace graph
