#include "graph/scaling.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "graph/curve_modes.hpp"
#include "graph/float_powers.hpp"
#include "support/numbers.hpp"
#include "support/value_lists.hpp"

namespace graph {

namespace {

constexpr std::array<float, 7> step_table{1.0f, 2.0f, 4.0f, 5.0f, 8.0f, 10.0f, 20.0f};

// A value that counts for the scale: neither the end marker nor NaN or
// infinite.
bool counts(float v) noexcept { return v != support::end_marker && std::isfinite(v); }

// The limits of the drawn values of one axis.
struct Limits {
  float smallest = 1.0e37f;
  float largest = -1.0e37f;

  void take(float v) noexcept {
    if (v < smallest) smallest = v;
    if (v > largest) largest = v;
  }
};

// Column access bounded by the span: rows from 1; a row the span does not
// hold reads as the end marker.
class Columns {
 public:
  Columns(std::span<const float> data, int ndim) : data_(data), ndim_(std::max(ndim, 0)) {}

  float at(int curve, int row) const noexcept {
    const auto index = static_cast<std::size_t>(curve - 1) * static_cast<std::size_t>(ndim_) +
                       static_cast<std::size_t>(row - 1);
    return index < data_.size() ? data_[index] : support::end_marker;
  }
  bool has_column(int curve) const noexcept {
    return ndim_ > 0 &&
           static_cast<std::size_t>(curve) * static_cast<std::size_t>(ndim_) <= data_.size();
  }
  // The point rows of a curve: at most ndim - 2 (the last two rows of
  // every column take the scale).
  int rows(std::int32_t npts) const noexcept { return std::clamp(npts, 0, std::max(ndim_ - 2, 0)); }

 private:
  std::span<const float> data_;
  int ndim_;
};

std::int32_t word(std::span<const std::int32_t> words, int curve) noexcept {
  const auto index = static_cast<std::size_t>(curve - 1);
  return index < words.size() ? words[index] : 0;
}

template <typename Real>
struct Scale {
  Real first;
  Real step;
};

// Rounded first value and step for `intervals` intervals over
// smallest..largest, in the arithmetic of Real.
template <typename Real>
Scale<Real> round_scale(Real smallest, Real largest, Real intervals) {
  Real s = (largest - smallest) / intervals;
  if (!(s > Real{0})) s = std::fabs((smallest + smallest) / intervals) + Real{1};
  const Real lg = std::log10(s) + Real{1000};
  const Real p = powi(Real{10}, support::saturate_cast<int>(lg) - 1000);
  const Real n = s / p - Real(0.01);

  std::size_t i = 0;
  while (i + 1 < step_table.size() && Real(step_table[i]) < n) ++i;
  const Real o = smallest < Real{0} ? Real(-0.99) : Real(0.01);
  const Real reach = intervals + Real(0.01);

  // The whole intervals left above the data are shared, the lower half going
  // below; a first value that has left the sign of the data becomes 0.
  const auto settle = [&](Real first, Real step) {
    first = first - step * std::trunc((intervals + (first - largest) / step) * Real(0.5));
    if ((smallest / p) * (first / p) <= Real{0}) first = Real{0};
    return Scale<Real>{first, step};
  };
  const auto covers = [&](const Scale<Real>& sc) {
    return sc.first <= smallest && sc.first + intervals * sc.step >= largest;
  };

  // The two roundings of each step.  The slack lets a candidate through
  // whose last interval ends just short of the largest value, and the
  // rounding offsets can put the first value just above the smallest: such
  // a candidate is passed over for the next one.
  const std::size_t start = i;
  for (;; ++i) {
    const Real step = Real(step_table[i]) * p;
    Real first = step * std::trunc(smallest / step + o);
    if (first + reach * step >= largest) {
      const Scale<Real> sc = settle(first, step);
      if (covers(sc)) return sc;
    }
    first = std::trunc(smallest / p + o) * p;
    if (first + reach * step >= largest) {
      const Scale<Real> sc = settle(first, step);
      if (covers(sc)) return sc;
    }
    if (i + 1 == step_table.size()) break;
  }
  // No rounding of the table's steps holds the data (a count near 1, or
  // values the arithmetic cannot place finely): the first value rounded
  // down to a whole power, and the steps of the table and their tenfold
  // multiples until the axis reaches the largest value.
  Real first = std::floor(smallest / p) * p;
  if (first > smallest) first -= p;
  Real decade = p;
  std::size_t e = start;
  if (e >= 5) {  // 10 and 20 are 1 and 2 of the next decade
    decade *= Real{10};
    e -= 5;
  }
  for (;;) {
    const Real step = Real(step_table[e]) * decade;
    // A power of ten below the smallest value of Real is 0: no step grows
    // from it.
    if (!std::isfinite(step) || !(step > Real{0})) break;
    const Scale<Real> sc = settle(first, step);
    if (covers(sc)) return sc;
    if (++e == 5) {
      e = 0;
      decade *= Real{10};
    }
  }
  return settle(first, Real(step_table.back()) * p);
}

// A scale of double precision as 32-bit words.  When its first or last value
// lies beyond the finite floats (data near the float limit), the axis
// starts at the smallest value, a tenth of the power of ten of its step
// below, and the step is rounded up to two digits; should that still not
// fit, the step is the bare span: every value of the data stays on the axis.
Scale<float> within_floats(const Scale<double>& wide, float smallest, float largest,
                           float intervals) {
  constexpr double top = std::numeric_limits<float>::max();
  const auto fits = [&](double first, double step) {
    return first >= -top && first <= top && step > 0.0 && step <= top &&
           first + static_cast<double>(intervals) * step <= top;
  };
  if (fits(wide.first, wide.step))
    return {static_cast<float>(wide.first), static_cast<float>(wide.step)};
  const double span = (static_cast<double>(largest) - smallest) / intervals;
  if (std::isfinite(span) && span > 0.0) {
    const double tenth = std::pow(10.0, std::floor(std::log10(span)) - 1.0);
    const double step = std::ceil(span / tenth) * tenth;
    const double first = std::floor(smallest / tenth) * tenth;
    if (fits(first, step)) return {static_cast<float>(first), static_cast<float>(step)};
    const float bare = std::nextafter(static_cast<float>(span), std::numeric_limits<float>::max());
    if (std::isfinite(bare)) return {smallest, bare};
  }
  return {static_cast<float>(std::clamp(wide.first, -top, top)),
          static_cast<float>(std::clamp(wide.step, -top, top))};
}

}  // namespace

void scale_axis(std::span<float> data, int ndim, int nplot, std::span<const std::int32_t> npts,
                float intervals, int inc, std::span<const std::int32_t> mode,
                std::span<const std::int32_t> ish, std::span<const std::int32_t> icolor,
                int axis_flag) {
  (void)inc;  // every point counts for the scale, whatever is drawn
  const Columns columns(data, ndim);
  const int curves = std::min<int>(nplot, static_cast<int>(npts.size()));
  const bool ordinate = axis_flag != 0;
  if (!(intervals >= 1.0f) || !std::isfinite(intervals)) intervals = 1.0f;

  Limits limits;
  for (int k = 1; k <= curves && columns.has_column(k); ++k) {
    const std::int32_t m = word(mode, k);
    const bool drawn = word(icolor, k) != 0;
    const int rows = columns.rows(word(npts, k));
    if (m == mode_error_bars && k < curves && columns.has_column(k + 1)) {
      // Column k + 1 belongs to the bars, drawn or not.
      const bool increments = (word(ish, k) & 255) >= 100;
      if (drawn) {
        const int both = std::min(rows, columns.rows(word(npts, k + 1)));
        for (int j = 1; j <= both; ++j) {
          const float c = columns.at(k, j);
          if (!counts(c)) continue;
          const float e = columns.at(k + 1, j);
          if (!increments || e == 0.0f || c == e || !counts(e)) {
            limits.take(c);
          } else {
            const float low = c - e;
            const float high = c + e;
            if (low < limits.smallest && std::isfinite(low)) limits.smallest = low;
            if (high > limits.largest && std::isfinite(high)) limits.largest = high;
          }
        }
      }
      // With increments (or undrawn) the extents column is done; the other
      // ends of absolute bars are scanned as a curve of their own.
      if (increments || !drawn) ++k;
      continue;
    }
    if (m == mode_stacked && ordinate) continue;
    if (!drawn) continue;
    for (int j = 1; j <= rows; ++j) {
      const float v = columns.at(k, j);
      if (counts(v)) limits.take(v);
    }
  }

  if (ordinate) {
    int longest = 0;
    for (int k = 1; k <= curves && columns.has_column(k); ++k)
      if (word(mode, k) == mode_stacked && word(icolor, k) != 0)
        longest = std::max(longest, columns.rows(word(npts, k)));
    if (longest > 0) {
      Limits stack;
      for (int j = 1; j <= longest; ++j) {
        float height = 0.0f;
        for (int k = 1; k <= curves && columns.has_column(k); ++k) {
          if (word(mode, k) != mode_stacked || word(icolor, k) == 0) continue;
          if (columns.rows(word(npts, k)) < j) continue;
          const float v = columns.at(k, j);
          if (counts(v)) height += v;
        }
        if (std::isfinite(height)) stack.take(height);
      }
      limits.smallest = std::min(limits.smallest, stack.smallest);
      const float top = 1.01f * stack.largest;
      limits.largest = std::max(limits.largest, std::isfinite(top) ? top : stack.largest);
    }
  }

  Scale<float> scale = round_scale(limits.smallest, limits.largest, intervals);
  const float span = (limits.largest - limits.smallest) / intervals;
  if (!std::isfinite(span) || !std::isfinite(scale.first) || !std::isfinite(scale.step) ||
      !(scale.step > 0.0f)) {
    // A span beyond 32-bit range, or one so small that its power of ten is
    // below the smallest float: the same rounding in double precision,
    // brought back inside the finite floats.
    const auto wide = round_scale<double>(limits.smallest, limits.largest, intervals);
    scale = within_floats(wide, limits.smallest, limits.largest, intervals);
  }
  const auto last = static_cast<std::size_t>(std::max(ndim, 0));
  if (last >= 2 && last <= data.size()) {
    data[last - 2] = scale.first;
    data[last - 1] = scale.step;
  }
}

IntervalCount decode_intervals(float code) {
  const auto n = support::saturate_cast<std::int32_t>(code);
  // The fraction of the code itself: a count beyond the 32-bit range (whose
  // whole part saturates) has none.
  const float fraction = std::isfinite(code) ? code - std::trunc(code) : 0.0f;
  const auto q = support::nint<std::int32_t>(fraction * 10000.0f);
  const std::int32_t aa = q / 100;
  const std::int32_t bb = q - 100 * aa;
  const float lead = static_cast<float>(aa) / 100.0f;
  return {static_cast<float>(n) + lead + static_cast<float>(bb) / 100.0f, lead};
}

std::int32_t nhint(float x) {
  const auto m = support::saturate_cast<std::int32_t>(x + 1.0f);
  const float gap = static_cast<float>(m) - x;
  // Beyond the 32-bit range the result saturates like the conversions.
  const std::int64_t ceiling =
      std::int64_t{m} - std::int64_t{support::saturate_cast<std::int32_t>(gap)};
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      ceiling, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace graph
