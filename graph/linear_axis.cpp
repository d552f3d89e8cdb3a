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
constexpr float number_cell = 0.836f * number_height;
constexpr float label_cell = 0.845f * label_height;
constexpr float label_half_cell = 0.4125f * label_height;
constexpr float exponent_height = 0.07f;
constexpr int pen_width = 20;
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

// The decimals the tick values need (-1: integers).
int decimals_for(float d, float v) {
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
  return k == 0 ? -1 : k;
}

// A scaled value in 32 bits, held within the finite range.
float narrow(double value) {
  constexpr double top = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -top, top));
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
  const int k = decimals_for(narrow(d), narrow(v));
  const int ticks = support::saturate_cast<int>(tick_span);

  if (options[3] != 0) {
    const float q = std::fabs(s1 + s2) / 2.0f;
    float dn = q * tick_length * s1 + (0.5f * number_height + gap) * s2 - 0.5f * number_height;
    float dl = q * tick_length * s1 + (0.5f * label_height + number_height + 2.3f * gap) * s2 -
               0.5f * label_height;
    const bool across = options[2] == 1;
    const bool outward = options[1] == 1;
    float b = 0.0f;
    if (across) {
      b = -0.5f * number_height;
      if (outward) {
        dn = dn + number_cell * (static_cast<float>(k) + 1.8f);
        dl = dl + number_cell * static_cast<float>(k + 1);
      } else {
        dn = dn + number_cell;
        dl = dl - number_cell * static_cast<float>(k + 1);
      }
    }
    plot::colormode(value_colour);

    float w_max = 0.0f;
    if (options[1] == -1 && across) {
      const float fv = narrow(v);
      const float fd = narrow(d);
      const int count = support::saturate_cast<int>(intervals + 1.0f);
      float value = fv;
      for (int i = 0; i < count; ++i, value = value + fd)
        w_max = std::max(w_max, static_cast<float>(digits_of(value, std::fabs(value)) - 1) *
                                    number_cell);
    }

    float w_wide = 0.0f;
    for (int i = 1; i <= ticks; ++i) {
      if (std::fabs(v) < 0.0001) v = 0.0;
      float w = 0.0f;
      if (across) {
        w = static_cast<float>(digits_of(v, std::fabs(v * 1.000001)) - 1) * number_cell;
      } else {
        const int c = digits_of(v, std::fabs(v)) + 1 + k;
        b = (0.3f - static_cast<float>(c)) * 0.5f * number_cell;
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
      if (options[2] == 0)
        plot::number(x, y, number_height, v, angle, k);
      else if (across)
        plot::number(x, y, number_height, v, angle - 90.0f, k);
      v = v + d;
    }

    dl = dl + s2 * w_wide;
    plot::colormode(label_colour);
    const float printed = static_cast<float>(label.printed);
    const float half = label_half_cell * (e == 0 ? printed : printed + 6.0f);
    // The label (with its factor) centred along the axis: its box rises by
    // the label height, or by the raised exponent's top.
    const float rise =
        e == 0 ? label_height : std::max(label_height, 0.8f * label_cell + exponent_height);
    const PlacedLabel placed = place_label(x0, y0, length, h, dl, half, rise);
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
