// The graph drawing tests: a fresh plot layer in an empty folder (the plot
// layer's own fixture) with every record the routines send captured and
// written out as short readable lines, positions in 1/600 inch:
//   "M x y" move, "D x y" draw, "O x y" new origin, "C rrggbb" colour,
//   "W n" pen width, "V n" line style, "F n" fill style, "N" new pen,
//   "P9" fill request, "P18", "T x y h a 'text'" text ("T+" continues),
//   "S x y h a n" marker n ("SJ" joined).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graph/error_bars.hpp"
#include "graph/histograms.hpp"
#include "plot/record.hpp"
#include "support/units.hpp"
#include "tests/plot/plot_fixture.hpp"

namespace graph_test {

inline std::string describe(const plot_test::Captured& c) {
  namespace op = plot::opcode;
  const plot::PlotRecord& r = c.record;
  char buffer[160];
  const int w1 = r.word1();
  const int w2 = r.word2();
  switch (r.base_opcode()) {
    case op::move: std::snprintf(buffer, sizeof buffer, "M %d %d", w1, w2); break;
    case op::draw: std::snprintf(buffer, sizeof buffer, "D %d %d", w1, w2); break;
    case op::origin: std::snprintf(buffer, sizeof buffer, "O %d %d", w1, w2); break;
    case op::colour: std::snprintf(buffer, sizeof buffer, "C %06x", r.int_value()); break;
    case op::pen_width: std::snprintf(buffer, sizeof buffer, "W %d", w1); break;
    case op::line_style: std::snprintf(buffer, sizeof buffer, "V %d", w1); break;
    case op::fill_style: std::snprintf(buffer, sizeof buffer, "F %d", w1); break;
    case op::new_pen: return "N";
    case op::pen9: return "P9";
    case op::pen18: return "P18";
    case op::end_of_page: return "E";
    case op::text:
      if (r.continues())
        std::snprintf(buffer, sizeof buffer, "T+ %d %d '%s'", w1, c.header.angle, c.text.c_str());
      else
        std::snprintf(buffer, sizeof buffer, "T %d %d %d %d '%s'", c.header.x, c.header.y, w1,
                      c.header.angle, c.text.c_str());
      break;
    case op::marker:
    case op::marker_joined:
      std::snprintf(buffer, sizeof buffer, "%s %d %d %d %d %d",
                    r.base_opcode() == op::marker ? "S" : "SJ", c.header.x, c.header.y, w1,
                    c.header.angle, w2);
      break;
    default: std::snprintf(buffer, sizeof buffer, "op%d %d %d", r.base_opcode(), w1, w2); break;
  }
  return buffer;
}

class DrawTest : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    graph::errorbar_carry = {};
    graph::histogram_carry = {};
    tap_ = std::make_unique<plot_test::RecordTap>();
  }
  void TearDown() override {
    tap_.reset();
    PlotFixture::TearDown();
  }

  // The records since the last call, described.
  std::vector<std::string> drawn() {
    std::vector<std::string> lines;
    for (const auto& c : tap_->records) lines.push_back(describe(c));
    tap_->records.clear();
    return lines;
  }
  // Only the lines that start with one of the given kinds ("M", "D", ...).
  std::vector<std::string> drawn_only(const std::vector<std::string>& kinds) {
    std::vector<std::string> kept;
    for (const auto& line : drawn()) {
      const std::string kind = line.substr(0, line.find(' '));
      for (const auto& k : kinds)
        if (kind == k) kept.push_back(line);
    }
    return kept;
  }
  // The dialogue log as written so far.
  std::string log() {
    support::flush_unit(support::lu::log);
    return read_file("fort.7");
  }

 private:
  std::unique_ptr<plot_test::RecordTap> tap_;
};

}  // namespace graph_test
