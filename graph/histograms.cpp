#include "graph/histograms.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/curve_modes.hpp"
#include "graph/frame_geometry.hpp"
#include "plot/attributes.hpp"
#include "plot/coded_messages.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "support/value_lists.hpp"

namespace graph {

PlotScratchBlock plot_scratch_block;
HistogramCarry histogram_carry;

namespace {

constexpr std::int32_t outline_colour = 0x79CDCD;
constexpr float group_share = 0.8f;

// One histogram curve of the list: its columns, scale and the rows that
// make bars (visited rows whose X and Y can be drawn).
struct HistogramCurve {
  bool stacked = true;
  std::int32_t colour = 0;
  std::int32_t fill = 0;
  std::int32_t style = 0;
  std::span<const float> x, y;
  CurveScale scale;
  int first_row = 1;  // rows first_row .. last_row hold the points
  int last_row = 0;
  std::vector<int> bar_rows;

  bool has_point(int row) const {
    if (row < first_row || row > last_row) return false;
    const auto at = static_cast<std::size_t>(row - 1);
    return drawable(x[at]) && drawable(y[at]);
  }
  float x_at(int row) const { return x[static_cast<std::size_t>(row - 1)]; }
  float y_at(int row) const { return y[static_cast<std::size_t>(row - 1)]; }
};

struct Corners {
  float xl, xr, yb, yt;
  float base, top;
};

class HistogramPage {
 public:
  HistogramPage(std::vector<HistogramCurve> curves, const CurveFrame& frame)
      : curves_(std::move(curves)), frame_(frame) {}

  void fill();
  void outline();

 private:
  // The stack below position j (0-based) at a row: the Y of every lower
  // curve that has a point there.
  float base_at(std::size_t j, int row) const {
    float sum = 0.0f;
    for (std::size_t p = 0; p < j; ++p)
      if (curves_[p].has_point(row)) sum += curves_[p].y_at(row);
    return sum;
  }

  // The corners of curve j's bar at a row with half-widths left and right
  // (data units); false when they cannot be placed.
  bool corners(std::size_t j, int row, float left, float right, Corners& c) const {
    const HistogramCurve& curve = curves_[j];
    const float n = static_cast<float>(curves_.size());
    float lw = left;
    float rw = right;
    if (curve.stacked) {
      c.base = base_at(j, row);
      c.top = c.base + curve.y_at(row);
    } else {
      const float w = group_share * left + group_share * right;
      lw = group_share * left - (static_cast<float>(j) / n) * w;
      rw = -group_share * left + (static_cast<float>(j + 1) / n) * w;
      c.base = 0.0f;
      c.top = curve.y_at(row);
    }
    const float offset = curve.x_at(row) - curve.scale.fx;
    c.xl = clamp_x(offset_inches_x(offset - lw, curve.scale, frame_), frame_);
    c.xr = clamp_x(offset_inches_x(offset + rw, curve.scale, frame_), frame_);
    c.yb = clamp_y(to_inches_y(c.base, curve.scale, frame_), frame_);
    c.yt = clamp_y(to_inches_y(c.top, curve.scale, frame_), frame_);
    // A sum beyond 32 bits reaches the frame edge; nothing undefined is drawn.
    return !std::isnan(c.xl) && !std::isnan(c.xr) && !std::isnan(c.yb) && !std::isnan(c.yt);
  }

  // Walks the bars of curve j: visit(index, row, corners) with the half-widths
  // carried from bar to bar (and, for the first, from the last bar worked
  // out before, by this call or an earlier one).
  template <typename Visit>
  void walk_bars(std::size_t j, Visit&& visit) const {
    const HistogramCurve& curve = curves_[j];
    const std::vector<int>& rows = curve.bar_rows;
    float previous_right = 0.0f;
    for (std::size_t idx = 0; idx < rows.size(); ++idx) {
      const int row = rows[idx];
      const float right = idx + 1 < rows.size()
                              ? (curve.x_at(rows[idx + 1]) - curve.x_at(row)) / 2.0f
                              : histogram_carry.half_width;
      const float left = idx == 0 ? right : previous_right;
      Corners c{};
      if (corners(j, row, left, right, c)) visit(idx, row, c);
      histogram_carry.half_width = left;
      previous_right = right;
    }
  }

  std::vector<HistogramCurve> curves_;
  CurveFrame frame_;
};

void HistogramPage::fill() {
  for (std::size_t j = 0; j < curves_.size(); ++j) {
    const HistogramCurve& curve = curves_[j];
    plot::colormode(curve.colour);
    if (curve.colour != 0) {
      walk_bars(j, [&](std::size_t, int, const Corners& c) {
        if (c.yt == c.yb) return;
        plot::plot(c.xl, c.yb, plot::pen::move);
        plot::fillmode(curve.fill);
        plot::plot(0.0f, 0.0f, plot::pen::fill_next);
        plot::plot(c.xr, c.yt, plot::pen::draw);
      });
    }
    plot::plot(0.0f, 0.0f, plot::pen::blank_line);
  }
}

void HistogramPage::outline() {
  const bool inverted = frame_.invert_y;
  // "Above" on the page: higher y, or lower when the Y axis runs downwards.
  const auto above = [inverted](float a, float b) { return inverted ? a < b : a > b; };
  for (std::size_t j = 0; j < curves_.size(); ++j) {
    const HistogramCurve& curve = curves_[j];
    plot::newpen();
    plot::vectmode(curve.style & 0xFF);
    plot::penmode((curve.style >> 8) & 0xFF);
    if (curve.colour == 0) continue;
    plot::colormode(outline_colour);
    float previous_top = clamp_y(0.0f, frame_);
    const std::vector<int>& rows = curve.bar_rows;
    const bool last_curve = j + 1 == curves_.size();
    walk_bars(j, [&](std::size_t idx, int row, const Corners& c) {
      const float start = curve.stacked ? (above(previous_top, c.yb) ? previous_top : c.yb) : c.yb;
      plot::plot(c.xl, start, plot::pen::move);
      plot::plot(c.xl, c.yt, above(c.yt, start) ? plot::pen::draw : plot::pen::move);
      plot::plot(c.xr, c.yt, plot::pen::draw);
      float end = 0.0f;
      int pen = plot::pen::draw;
      if (curve.stacked) {
        end = idx + 1 == rows.size() ? c.base : std::max(c.base, base_at(j, rows[idx + 1]));
        pen = end < c.top ? plot::pen::draw : plot::pen::move;
      } else if (!last_curve) {
        const HistogramCurve& neighbour = curves_[j + 1];
        end = neighbour.has_point(row) ? std::min(c.top, neighbour.y_at(row)) : 0.0f;
      }
      const float e = clamp_y(to_inches_y(end, curve.scale, frame_), frame_);
      if (!std::isnan(e)) plot::plot(c.xr, e, pen);
      previous_top = c.yt;
    });
  }
}

}  // namespace

void histogram(std::span<const float> x, std::span<const float> y, int nn, int nplot, int ifirst,
               std::span<const std::int32_t> npts, std::span<const std::int32_t> style,
               std::span<const std::int32_t> inc, std::span<const std::int32_t> mode,
               std::span<const std::int32_t> ish, std::span<const std::int32_t> icolor,
               const CurveFrame& frame) {
  if (nn < 2) return;
  const auto column = static_cast<std::size_t>(nn);
  // Curves the arrays and every per-curve word hold.
  const auto held = std::min({static_cast<std::size_t>(std::max(nplot, 0)), x.size() / column,
                              y.size() / column, npts.size(), style.size(), inc.size(),
                              mode.size(), ish.size(), icolor.size()});
  for (std::size_t k = 0; k < held; ++k) {
    if (is_histogram_mode(mode[k]) && npts[k] < 1) {
      plot::prtmsg(plot::msg_plot_2a, 15);
      return;
    }
  }

  auto& list = plot_scratch_block.list;
  list.fill(support::int_end_marker);
  std::vector<HistogramCurve> curves;
  for (std::size_t k = 0; k < held && curves.size() < list.size(); ++k) {
    if (!is_histogram_mode(mode[k])) continue;
    list[curves.size()] = static_cast<std::int32_t>(k + 1);
    HistogramCurve c;
    c.stacked = mode[k] == mode_stacked;
    c.colour = icolor[k];
    c.fill = ish[k];
    c.style = style[k];
    c.x = x.subspan(k * column, column);
    c.y = y.subspan(k * column, column);
    c.scale = curve_scale(c.x, c.y, nn, frame);
    c.first_row = std::max(ifirst, 1);
    c.last_row = static_cast<int>(std::min<std::int64_t>(
        static_cast<std::int64_t>(ifirst) + npts[k] - 1, static_cast<std::int64_t>(nn) - 2));
    const int step = std::clamp(inc[k], 1, std::max(nn, 1));  // no row number overflows
    if (places_points(c.scale)) {
      for (int row = c.first_row; row <= c.last_row; row += step)
        if (c.has_point(row)) c.bar_rows.push_back(row);
    }
    curves.push_back(std::move(c));
  }

  HistogramPage page(std::move(curves), frame);
  page.fill();
  page.outline();
}

}  // namespace graph
