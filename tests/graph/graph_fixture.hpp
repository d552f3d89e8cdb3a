// A graph page under test: the plot layer's fresh-state fixture, a record
// tap, and the arguments of one xyplot call built curve by curve.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graph/xyplot.hpp"
#include "support/value_lists.hpp"
#include "tests/plot/plot_fixture.hpp"

namespace graph_test {

// The arguments of one xyplot call.  Column length ndim; control words of
// both axes automatic (row n-3 = 0) unless a test sets them.
struct CallArgs {
  int ndim = 0;
  std::vector<float> x, y;
  std::vector<std::int32_t> npts, style, inc, mode, ish, icolor;
  std::array<bool, 2> invert{false, false};
  std::int32_t prompt = 0;
  std::int32_t inter = 0;
  std::string xlabel = "X", ylabel = "Y", title = "Untitled";
  std::string devs = "F";
  std::int32_t keep = 0;

  explicit CallArgs(int rows) : ndim(rows) {}

  int nplot() const { return static_cast<int>(npts.size()); }

  // A curve of the given points (x, y pairs).
  CallArgs& curve(const std::vector<std::pair<float, float>>& points, std::int32_t m = 0,
                  std::int32_t colour = 0xFF0000, std::int32_t sh = 0) {
    const std::size_t base = x.size();
    x.resize(base + static_cast<std::size_t>(ndim), 0.0f);
    y.resize(base + static_cast<std::size_t>(ndim), 0.0f);
    for (std::size_t i = 0; i < points.size(); ++i) {
      x[base + i] = points[i].first;
      y[base + i] = points[i].second;
    }
    npts.push_back(static_cast<std::int32_t>(points.size()));
    style.push_back(0);
    inc.push_back(1);
    mode.push_back(m);
    ish.push_back(sh);
    icolor.push_back(colour);
    return *this;
  }

  // Control word k (0: row n-3 .. 3: row n) of column 1 of X or Y.
  float& xcontrol(int k) { return x[static_cast<std::size_t>(ndim - 4 + k)]; }
  float& ycontrol(int k) { return y[static_cast<std::size_t>(ndim - 4 + k)]; }
  float xat(int row, int col) const {
    return x[static_cast<std::size_t>((col - 1) * ndim + row - 1)];
  }
  float yat(int row, int col) const {
    return y[static_cast<std::size_t>((col - 1) * ndim + row - 1)];
  }

  void call() {
    graph::xyplot(x, y, ndim, nplot(), npts, style, inc, mode, ish, invert, icolor, prompt, inter,
                  xlabel, ylabel, title, devs, keep);
  }
};

class GraphPage : public plot_test::PlotFixture {
 protected:
  // Records of one call, each as the router saw it.
  std::vector<plot_test::Captured> run(CallArgs& args) {
    plot_test::RecordTap tap;
    args.call();
    return tap.records;
  }
};

// Records with the given base opcode.
inline std::vector<plot_test::Captured> only(const std::vector<plot_test::Captured>& all,
                                             std::uint8_t op) {
  std::vector<plot_test::Captured> out;
  for (const auto& r : all) {
    if (r.record.base_opcode() == op) out.push_back(r);
  }
  return out;
}

}  // namespace graph_test
