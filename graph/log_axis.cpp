#include "graph/log_axis.hpp"

#include <algorithm>
#include <cmath>

#include "graph/axis_layout.hpp"
#include "graph/float_powers.hpp"
#include "graph/scaling.hpp"
#include "plot/attributes.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "support/numbers.hpp"

namespace graph {

namespace {

using namespace axis_layout;

constexpr float base_number_height = 0.12f;
constexpr float tick_length = 0.06f;
constexpr float power_factor = 1.5f;
constexpr float label_half_cell = 0.4125f * label_height;
constexpr float tolerance = 0.0001f;
// How far a value written across the axis may pass its ends.
constexpr float value_overhang = 0.075f;
// No double value spans more decades than this; a walk longer than its
// digits is no axis.
constexpr int max_walk_steps = 9 * 700;

// Whole part of a code (toward zero) and its digit fraction, at least 0.1.
int whole(float c) { return support::saturate_cast<int>(c); }

// Powers of ten in 32 bits, as the axis has always taken them; one beyond
// the normal 32-bit range (an automatic axis over many decades) is taken
// in double, so that the axis and its value per interval stay finite.
double decade_power(int n) {
  const float narrow = powi(10.0f, n);
  return std::isnormal(narrow) ? narrow : powi(10.0, n);
}
double ten_to(float x) {
  const float narrow = std::pow(10.0f, x);
  return std::isnormal(narrow) ? narrow : std::pow(10.0, static_cast<double>(x));
}

// The ceiling of |x| for negative x: the whole decades below 10^0.
int decades_below(float x) {
  const float magnitude = std::fabs(x);
  int k = support::saturate_cast<int>(1.0f + magnitude);
  if (x == std::trunc(x)) k -= 1;
  return k;
}

// The values of an antilog axis from its lowest value to its top, digit by
// digit (or decade by decade), and their positions along the axis.
struct Walk {
  double base;        // 10^INT(lowest code)
  double lowest;      // the axis origin's value
  double top;         // the far end's value
  float per_decade;   // inches
  double log_lowest;

  // visit(value, digit, position) for every value at or above the lowest.
  template <typename Visit>
  void run(bool by_decades, Visit&& visit) const {
    int digit = 1;
    double multiplier = 1.0;
    double value = base;
    for (int steps = 0; steps < max_walk_steps && value <= top + tolerance * value; ++steps) {
      if (value * (1.0 + tolerance) >= lowest)
        visit(value, digit, (std::log10(value) - log_lowest) * per_decade);
      if (by_decades) {
        multiplier *= 10.0;
      } else if (++digit == 10) {
        digit = 1;
        multiplier *= 10.0;
      }
      value = base * digit * multiplier;
    }
  }
};

struct Point {
  float x;
  float y;
};

}  // namespace

float alogdecode(float c) {
  const int n = whole(c);
  const float f = std::max(std::fabs(c - static_cast<float>(n)), 0.1f);
  const float narrow = 10.0f * f * powi(10.0f, n);
  if (std::isnormal(narrow)) return std::log10(narrow);
  return static_cast<float>(std::log10(10.0 * f * decade_power(n)));
}

float alogcode(float x, int mode) {
  const int k = x < 0.0f ? decades_below(x) : 0;
  const float t = x < 0.0f ? x + static_cast<float>(k) : x;
  const int n = whole(t);
  const float r = std::pow(10.0f, t - static_cast<float>(n));
  // A logarithm written to five or six places, or carried in 32 bits, puts a
  // whole digit a little to either side of itself: within the axis tolerance
  // it counts as that digit before it is truncated or raised.
  const float nearest = std::round(r);
  const float whole_digit = std::fabs(r - nearest) <= tolerance * nearest ? nearest : r;
  float digit = r;
  if (mode == 1) digit = static_cast<float>(support::saturate_cast<std::int32_t>(whole_digit));
  if (mode == 2) digit = static_cast<float>(nhint(whole_digit));
  const float c = static_cast<float>(n) + 0.1f * digit;
  return x < 0.0f ? -c - static_cast<float>(k) : c;
}

float alogdeccode(float x, float d, int mode) {
  float t = x < 0.0f ? x + static_cast<float>(decades_below(x)) : x;
  t = t - std::trunc(t);
  return alogcode(t + d, mode);
}

void alogaxis(float x0, float y0, std::string_view label_text, float length, float angle,
              float lowest_code, float decades_code, const AxisOptions& options) {
  const Label label = measure_label(label_text);
  const float s1 = side(options[0]);
  const float s2 = side(options[1]);
  const Heading h = heading(angle);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(length) ||
      !std::isfinite(h.sin) || !std::isfinite(h.cos))
    return;  // nowhere to draw
  const Point origin{x0, y0};
  const Point far{x0 + length * h.cos, y0 + length * h.sin};
  const bool inverted = options[4] == 1;
  const float L = lowest_code;
  const float D = decades_code;

  const float m_lowest = std::max(std::fabs(L - static_cast<float>(whole(L))), 0.1f);
  const float m_decades = std::max(D - static_cast<float>(whole(D)), 0.1f);
  const float per_decade =
      length / (static_cast<float>(whole(D)) + std::log10(10.0f * m_decades) -
                std::log10(10.0f * m_lowest));
  const double base = decade_power(whole(L));
  const double lowest = ten_to(alogdecode(L));
  const double top = base * 10.0 * m_decades * powi(10.0, whole(D));
  const Walk walk{base, lowest, top, per_decade, std::log10(lowest)};

  const bool usable = std::isfinite(L) && std::isfinite(D) && std::isfinite(per_decade) &&
                      per_decade > 0.0f && std::isfinite(base) && base > 0.0 &&
                      std::isfinite(lowest) && lowest > 0.0 && std::isfinite(top) &&
                      top >= lowest;
  if (!usable) {
    plot::colormode(line_colour);
    plot::plot(origin.x, origin.y, plot::pen::move);
    plot::plot(far.x, far.y, plot::pen::draw);
    return;
  }

  // A point `along` inches along the axis (from the far end when inverted)
  // moved by b along and p across it.
  const auto place = [&](double along, float b, float p) {
    const float a = static_cast<float>(inverted ? length - along : along);
    return Point{origin.x + b * h.cos - p * h.sin + a * h.cos,
                 origin.y + b * h.sin + p * h.cos + a * h.sin};
  };

  const bool across = options[2] == 1;
  // The shift b along the axis of a value written across it: one at the
  // start of the axis reaches no further below it than a little (the
  // corner holds the other axis's values; at the far end even a power of
  // ten with its raised exponent stays within that).
  const auto within_ends = [&](double along, float b) {
    if (!across) return b;
    const float a = static_cast<float>(inverted ? length - along : along);
    return a + b < -value_overhang ? -value_overhang - a : b;
  };
  const bool plain = (options[2] == 0 && D - L <= 4.0f && L >= -1.8f && L + D <= 2.8f &&
                      D <= 2.1f) ||
                     (across && D - L <= 5.0f && L >= -4.0f && L + D <= 4.0f);
  float nh = base_number_height;
  if (plain && !across) {
    if (length < 7.5f) nh = nh * length / 7.5f;
  } else if (plain) {
    const float room = per_decade * (1.0f - std::log10(9.0f));
    for (int i = 0; i < 1000 && room < 1.05f * nh; ++i) nh = nh * 0.99f;
  } else {
    nh = nh * power_factor;
  }
  const float number_cell = 0.836f * nh;

  if (options[3] != 0) {
    const float q = std::fabs(s1 + s2) / 2.0f;
    const float dn = q * tick_length * 2.0f * s1 + (0.5f * nh + gap) * s2 - 0.5f * nh;
    float dl = q * tick_length * 2.0f * s1 + (0.5f * label_height + nh + 2.3f * gap) * s2 -
               0.5f * label_height;
    const bool outward = options[1] == 1;
    const bool writes = options[2] == 0 || across;
    const float value_angle = across ? angle - 90.0f : angle;
    plot::colormode(value_colour);
    float w_max = 0.0f;
    // How far the ticks and the values written reach across the axis on
    // the label's side.
    float reach = std::max(0.0f, s1 * s2 * 2.0f * tick_length);
    const Heading value_h = heading(value_angle);
    const auto write = [&](const Point& at, float height, double value, int decimals) {
      plot::number(at.x, at.y, height, value, value_angle, decimals);
      const float n = drawn_length(static_cast<int>(plot::number_text(value, decimals).size()));
      reach = std::max(reach, reach_across(TextBox{at.x, at.y, n * height * value_h.cos,
                                                   n * height * value_h.sin,
                                                   -height * value_h.sin, height * value_h.cos},
                                           origin.x, origin.y, h, s2));
    };

    if (plain) {
      walk.run(false, [&](double value, int, double along) {
        const double lg = std::log10(value);
        const int kd = value < 1.0 ? support::saturate_cast<int>(std::fabs(lg)) + 1 : -1;
        const int c = kd == -1 ? support::saturate_cast<int>(lg) + 1 : kd + 2;
        const auto fc = static_cast<float>(c);
        float b = 0.0f;
        float p = dn;
        float w = 0.0f;
        if (across) {
          b = -0.5f * nh;
          p = outward ? dn + number_cell * (fc - 0.2f) : dn + number_cell;
          w = number_cell * (fc - 1.2f);
        } else {
          b = (0.3f - fc) * 0.5f * number_cell;
        }
        w_max = std::max(w_max, w);
        const Point at = place(along, within_ends(along, b), p);
        if (writes) write(at, nh, value, kd);
      });
    } else {
      const float small = nh / power_factor;
      const float b = across ? -0.5f * nh : (0.3f - 2.0f) * 0.5f * number_cell;
      const float p0 = !across ? dn : outward ? dn + number_cell * 0.8f : dn + number_cell;
      const float w = across ? 2.0f * (0.838f * nh) : 0.0f;
      walk.run(true, [&](double value, int, double along) {
        w_max = std::max(w_max, w);
        const float p = outward ? p0 + w : p0;
        const float cell = 0.836f * small;
        const Point at = place(along, within_ends(along, b), p);
        if (!writes) return;
        write(at, small, 10.0, -1);
        const Point ex =
            across ? Point{at.x + (2.2f * h.sin + 0.8f * h.cos) * cell,
                           at.y + (-2.2f * h.cos + 0.8f * h.sin) * cell}
                   : Point{at.x + (2.2f * h.cos - 0.8f * h.sin) * cell,
                           at.y + (2.2f * h.sin + 0.8f * h.cos) * cell};
        write(ex, 0.7f * small, support::nint<int>(std::log10(value)), -1);
      });
    }

    dl = dl + s2 * w_max;
    plot::colormode(label_colour);
    const PlacedLabel placed = place_label(
        origin.x, origin.y, length, h, dl, label_half_cell * static_cast<float>(label.printed),
        drawn_length(label.printed) * label_height, label_height,
        descent(std::string_view(label.chars.data(), static_cast<std::size_t>(label.end))) *
            label_height,
        s2 * reach);
    plot::symbol(placed.x, placed.y, label_height * placed.k, label.chars, angle, label.end);
  }

  // Line and ticks.
  plot::colormode(line_colour);
  const float vx = tick_length * s1 * -h.sin;
  const float vy = tick_length * s1 * h.cos;
  const Point start = inverted ? far : origin;
  plot::plot(start.x, start.y, plot::pen::move);
  Point last = start;
  bool first = true;
  walk.run(false, [&](double value, int digit, double along) {
    (void)value;
    const auto a = static_cast<float>(along);
    const Point t = inverted ? Point{far.x - a * h.cos, far.y - a * h.sin}
                             : Point{origin.x + a * h.cos, origin.y + a * h.sin};
    // The line reaches every tick; the first one only when the lowest
    // value lies beyond the origin (a code between digits).
    if (!first || std::fabs(a) >= 0.5f / 600.0f) plot::plot(t.x, t.y, plot::pen::draw);
    first = false;
    const float reach = digit == 1 ? 2.0f : 1.0f;
    plot::plot(t.x + reach * vx, t.y + reach * vy, plot::pen::draw);
    plot::plot(t.x, t.y, plot::pen::move);
    last = t;
  });
  const float dx = last.x - start.x;
  const float dy = last.y - start.y;
  if (std::sqrt(dx * dx + dy * dy) < length) {
    const Point end = inverted ? origin : far;
    plot::plot(end.x, end.y, plot::pen::draw);
  }
}

}  // namespace graph
