// The Tektronix and PostScript back-ends behind the router: records become
// terminal bytes and print-file lines, opening writes the page header.
#include <gtest/gtest.h>

#include <string>

#include "plot/attributes.hpp"
#include "plot/devices.hpp"
#include "plot/postscript.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "plot/tek_backend.hpp"
#include "plot/tek_driver.hpp"
#include "plot_fixture.hpp"
#include "support/units.hpp"

namespace plot {
namespace {

using plot_test::addr;
using plot_test::rec;

class TekBackendTest : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    // Every byte the Tektronix back-end sends to the terminal is appended to bytes, so tests
    // compare exact byte strings.
    set_tek_byte_sink([this](unsigned char b) { bytes.push_back(static_cast<char>(b)); });
    plot_chan.code = 10001;  // Xterm
  }
  void take(const PlotRecord& r, const TextHeader& h = {}, std::string_view t = {}) {
    backend.take(RoutedRecord{r, h, true, std::span<const char>(t.data(), t.size()), 79});
  }
  TekBackend backend;
  std::string bytes;
};

TEST_F(TekBackendTest, MovesAndDrawsBecomeTerminalVectors) {
  // Each record unit maps to about 0.2273 terminal points, so 1000 gives 227 and 2000 gives 454.
  // The stream opens with a single 0x1d byte, and the draw coming back from outside starts at the
  // last point drawn.
  take(rec(opcode::move, 1000, 1000));
  take(rec(opcode::draw, 2000, 1000));
  take(rec(opcode::draw, 9000, 1000));  // outside: nothing
  take(rec(opcode::draw, 2000, 2000));
  EXPECT_EQ(bytes, "\x1d" + addr(227, 227) + addr(454, 227) + addr(454, 454));
}

TEST_F(TekBackendTest, MarkerStrokesReachTheDriver) {
  // Marker 13, a vertical bar, at (1000, 1000), height 100: from (1000, 958)
  // up to (1000, 1042), then back to the centre.
  take(rec(opcode::marker, 100, 13), TextHeader{0, 1000, 1000});
  // 958 and 1042 scale to 217.8 and 236.9, truncated to 217 and 236. The closing move to the
  // centre sends no bytes and is kept in plot_teksave as 227, 227.
  EXPECT_EQ(bytes, "\x1d" + addr(227, 217) + addr(227, 236));
  EXPECT_EQ(plot_teksave.x, 227);
  EXPECT_EQ(plot_teksave.y, 227);
}

TEST_F(TekBackendTest, EndOfPictureAndLineStyle) {
  plot_linestyle = 0;
  take(rec(opcode::line_style, 9, 0));  // stored, then the Xterm's style 9 mod 7
  EXPECT_EQ(plot_linestyle, 9);
  EXPECT_EQ(bytes, "\x1b\x62");
  bytes.clear();
  take(rec(opcode::end_of_picture));  // initialise, then leave graphics
  EXPECT_EQ(bytes, std::string("\x1b[?38h\x1d\x1b\x0c\x18\x1b\x03"));
}

TEST_F(TekBackendTest, TheNamedInterpreterUsesTheRunsBackend) {
  // status starts at 7 so the test can see tekplot write 0 into it.
  std::int32_t status = 7;
  const PlotRecord m = rec(opcode::move, 600, 600);
  const PlotRecord d = rec(opcode::draw, 1200, 600);
  tekplot(m, TextHeader{}, {}, 0, 0, 1.0f, 1.0f, 0.0f, status);
  tekplot(d, TextHeader{}, {}, 0, 0, 1.0f, 1.0f, 0.0f, status);
  EXPECT_EQ(status, 0);
  // 600 and 1200 record units scale to 136.4 and 272.8, truncated to 136 and 272.
  EXPECT_EQ(bytes, "\x1d" + addr(136, 136) + addr(272, 136));
}

class PostScriptDevice : public plot_test::PlotFixture {};

TEST_F(PostScriptDevice, OpeningWritesTheHeaderAndTheCornerMove) {
  pltdev(211);  // A2 alone
  EXPECT_EQ(lib_[2], 1);
  EXPECT_EQ(lib_[1], 0);
  plot(1.0f, 1.0f, 3);
  plot(2.0f, 1.0f, 2);
  // The calls with codes 999 and 9999 leave lib_[2] cleared, as checked next.
  plot(0.0f, 0.0f, 999);
  plot(0.0f, 0.0f, 9999);
  EXPECT_EQ(lib_[2], 0);
  // Closing the print-file unit flushes what was written, so the read below sees the whole file.
  support::close_unit(support::lu::print_file);
  // plot(1, 1) and plot(2, 1) come out as 600 and 1200 nibs, so one plot unit is 600 record units
  // here. The move to 0, 0 comes first and is written when the device opens.
  EXPECT_EQ(read_file("vect.rpl"),
            "%!-PS-Adobe-\n"
            "gsave\n"
            "/nibs {0.12 mul} def\n"
            "initmatrix\n"
            "4900 nibs 0 nibs translate\n"
            "90 rotate\n"
            "20 0.072 mul setlinewidth\n"
            "1 setlinecap\n"
            "1 setlinejoin\n"
            "gsave\n"
            "    0 nibs     0 nibs moveto\n"
            "  600 nibs   600 nibs moveto\n"
            " 1200 nibs   600 nibs lineto\n"
            "stroke showpage\n"
            "grestore\n"
            "gsave\n");
}

}  // namespace
}  // namespace plot
