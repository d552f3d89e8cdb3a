#include "graph/curves.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graph/frame_geometry.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "support/value_lists.hpp"

namespace graph {

namespace {

// The rows of a curve that can be read: points 1 .. count, within both
// columns and before the two scale rows.  `valid` is false when the
// columns cannot hold their scale at rows nn - 1 and nn.
struct CurveRows {
  bool valid = false;
  int count = 0;
  int step = 1;
};

CurveRows curve_rows(std::span<const float> x, std::span<const float> y, int nn, int npts,
                     int inc) {
  CurveRows rows;
  if (nn < 2 || static_cast<std::size_t>(nn) > x.size() ||
      static_cast<std::size_t>(nn) > y.size())
    return rows;
  rows.valid = true;
  rows.count = std::clamp(npts, 0, nn - 2);
  // A step past the last point visits nothing more: kept within the rows
  // so that no row number overflows.
  rows.step = std::clamp(inc, 1, std::max(rows.count, 1));
  return rows;
}

// Draws one curve; code_of(i) gives the symbol code word of point i.
template <typename CodeOf>
void draw_curve(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
                const CurveFrame& frame, std::int32_t mode, float height, CodeOf&& code_of) {
  const CurveRows rows = curve_rows(x, y, nn, npts, inc);
  if (!rows.valid) return;
  const CurveScale scale = curve_scale(x, y, nn, frame);
  const auto at = [&](int i) { return static_cast<std::size_t>(i - 1); };
  // A point's position in inches, or nothing when it cannot be drawn.
  struct Position {
    bool ok;
    float x;
    float y;
  };
  const auto position = [&](int i) {
    const float xv = x[at(i)];
    const float yv = y[at(i)];
    if (!drawable(xv) || !drawable(yv)) return Position{false, 0.0f, 0.0f};
    const float px = to_inches_x(xv, scale, frame);
    const float py = to_inches_y(yv, scale, frame);
    return Position{std::isfinite(px) && std::isfinite(py), px, py};
  };

  // The first drawable point: the pen goes there, onto the frame.
  int i = 1;
  while (i <= rows.count && !position(i).ok) i += rows.step;
  if (i > rows.count) return;  // nothing to draw
  const Position start = position(i);
  plot::plot(clamp_x(start.x, frame), clamp_y(start.y, frame), plot::pen::move);

  if (mode == 0) {
    bool inside = true;
    for (int j = 1 + rows.step; j <= rows.count; j += rows.step) {
      const float xv = x[at(j)];
      const float yv = y[at(j)];
      if (xv == support::end_marker || yv == support::end_marker) continue;
      const Position p = position(j);
      if (!p.ok) {  // not a number: the line breaks as at a point outside
        inside = false;
        continue;
      }
      if (inside_frame(p.x, p.y, frame)) {
        if (inside) {
          plot::plot(p.x, p.y, plot::pen::draw);
        } else {
          plot::plot(clamp_x(p.x, frame), clamp_y(p.y, frame), plot::pen::move);
          inside = true;
        }
      } else {
        plot::plot(clamp_x(p.x, frame), clamp_y(p.y, frame), plot::pen::move);
        inside = false;
      }
    }
    return;
  }

  const int joining = mode > 0 ? -2 : -1;
  const std::int64_t every = std::llabs(static_cast<std::int64_t>(mode));
  std::int64_t counter = 0;
  for (int j = 1; j <= rows.count; j += rows.step) {
    const Position p = position(j);
    if (!p.ok || !inside_frame(p.x, p.y, frame)) continue;
    if (++counter < every) continue;
    counter = 0;
    const std::int32_t code = code_of(j);
    const auto character = static_cast<char>((code >> 8) & 0xFF);
    if (character == 0) {
      const std::array<char, 1> marker{static_cast<char>(code & 0xFF)};
      plot::symbol(p.x, p.y, height, marker, 0.0f, joining);
    } else {
      const std::array<char, 1> text{character};
      plot::symbol(p.x - 0.2857f * height, p.y - 0.5f * height, height, text, 0.0f, 1);
    }
  }
}

}  // namespace

void line(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
          const CurveFrame& frame, std::int32_t mode, std::int32_t ish, float height) {
  draw_curve(x, y, nn, npts, inc, frame, mode, height, [ish](int) { return ish; });
}

void line_symbl(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
                const CurveFrame& frame, std::int32_t mode, std::int32_t ish, float height,
                std::span<const SymbolOverride> table, int kplot) {
  std::vector<std::int32_t> work(static_cast<std::size_t>(std::max(nn, 0)));
  line_symbl2(x, y, nn, npts, inc, frame, mode, ish, height, work, table, kplot);
}

void line_symbl2(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
                 const CurveFrame& frame, std::int32_t mode, std::int32_t ish, float height,
                 std::span<std::int32_t> work, std::span<const SymbolOverride> table,
                 int kplot) {
  const std::size_t codes = std::min(work.size(), static_cast<std::size_t>(std::max(nn, 0)));
  if (mode != 0) {
    std::fill_n(work.begin(), codes, ish);
    const std::size_t entries =
        std::min(table.size(), static_cast<std::size_t>(symbol_override_entries));
    for (std::size_t e = 0; e < entries && table[e].curve != 0; ++e) {
      const SymbolOverride& o = table[e];
      if (o.curve != kplot) continue;
      // Points first .. first + count - 1, clipped to 1 .. codes.
      const std::int64_t from = std::max<std::int64_t>(o.first, 1);
      const std::int64_t to = std::min<std::int64_t>(
          static_cast<std::int64_t>(o.first) + o.count - 1, static_cast<std::int64_t>(codes));
      for (std::int64_t j = from; j <= to; ++j) work[static_cast<std::size_t>(j - 1)] = o.code;
    }
  }
  draw_curve(x, y, nn, npts, inc, frame, mode, height, [&](int i) {
    const auto index = static_cast<std::size_t>(i - 1);
    return index < codes ? work[index] : ish;
  });
}

}  // namespace graph
