// colplot runs, one per input layout, on files numpy wrote: the terminal
// text, "COLPLOT.LOG" and "fort.7" byte for byte, the files left, the plot
// record file record by record and the PostScript page through Ghostscript.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/colplot_e2e_common.hpp"

namespace {

using namespace colplot_e2e;

// Lines of `text` that begin with `op`.
int count_if_lines(const std::string& text, const std::string& op) {
  int n = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, op.size(), op) == 0) ++n;
    at = end + 1;
  }
  return n;
}

const std::string setup_not_found =
    " ERROR:  xyplot_setup.dat was not found\n Simple defaults will be used instead\n";

// The log lines of the four linear axes drawn for one page on F and A.
std::string axis_lines(const std::string& x, const std::string& y) {
  return x + y + y + x;
}

// Record-level checks every plot record file of a finished run passes.
void expect_whole_file(const std::vector<PlotRecord>& recs) {
  ASSERT_GE(recs.size(), 2u);
  EXPECT_EQ(recs.front().op, op_factor);
  EXPECT_EQ(as_float(recs.front().word), 1.0f);
  EXPECT_EQ(recs.back().op, op_end);
  for (const PlotRecord& r : recs) {
    if (r.op == op_marker) {
      EXPECT_TRUE(r.has_header);
    }
  }
}

TEST(ColplotLayouts, OneFileWithAbscissaAndOrdinateColumns) {
  E2E_REQUIRE("colplot");
  Files files = numpy_files(
      "x = np.array([0, 5, 10, 15, 20.0]); y = np.array([1, 2, 3, 4, 5.0])\n"
      "np.savetxt('d.txt', np.c_[x, y], fmt='%.8g', header='x y')\n");
  ASSERT_EQ(files.at("d.txt"), "# x y\n0 1\n5 2\n10 3\n15 4\n20 5\n");
  const e2e::RunResult r = colplot(files, "1\nd.txt\n1\n1\n2\n\nF A\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();

  const std::string opening =
      " Open the file containing the abscissa and ordinate data for one or\n more plots.\n";
  EXPECT_EQ(r.out, layout_menu + opening + name_question + header_question + "LINES_HEADER_1=" +
                       echoed("# x y") + count_report(2, 5) + abscissa_question +
                       ordinate_question + setup_question + default_setup_echo() +
                       setup_not_found + no_availability_file + device_question);

  std::string menu_in_log = layout_menu + "1\n";
  EXPECT_EQ(r.file("fort.7"), menu_in_log);
  EXPECT_EQ(r.file("COLPLOT.LOG"),
            "    COLPLOT.LOG    " + today() + "\n" + opening +
                " Enter the file name:\n FILE=d.txt\n"
                " How many lines are in the header?  (default = 1)\n LINES_HEADER_1=1\n" +
                echoed("# x y") + count_report(2, 5) +
                " Enter the column(s) to be plotted as abscissa values:\n COLUMNS_ABSCISSA=1\n"
                " Enter the column(s) to be plotted as ordinate values:\n COLUMNS_ORDINATE=2\n"
                " Open the setup file:  (default = xyplot_setup.dat)\n SETUP_FILE=\n" +
                default_setup_echo() + setup_not_found + no_availability_file +
                device_question + "F A\n" +
                axis_lines("   0   4.00000    \n", "   0  0.800000    \n"));
  EXPECT_EQ(names(r), (std::vector<std::string>{"COLPLOT.LOG", "d.txt", "fort.7", "plot.plt",
                                                "vect.rpl"}));

  // The scale 0, 4 a tick of 1 inch (600 units) puts x = 5 at 750; y from
  // 1 by 0.8 a tick.
  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  expect_whole_file(recs);
  EXPECT_EQ(markers(recs), (std::vector<Point>{{0, 0}, {750, 750}, {1500, 1500}, {2250, 2250},
                                               {3000, 3000}}));
  const auto first_marker =
      std::find_if(recs.begin(), recs.end(), [](const PlotRecord& x) { return x.op == op_marker; });
  ASSERT_NE(first_marker, recs.end());
  EXPECT_EQ(first_marker->a, 84) << "the driver's 0.14 inch";
  EXPECT_EQ(first_marker->b, 3) << "symbol 3";
  const auto colour = std::find_if(std::make_reverse_iterator(first_marker), recs.rend(),
                                   [](const PlotRecord& x) { return x.op == op_colour; });
  ASSERT_NE(colour, recs.rend());
  EXPECT_EQ(colour->word, 0xFF0000u) << "red";

  ASSERT_TRUE(std::filesystem::exists(ghostscript)) << "Ghostscript is not installed";
  const Raster g = render(r.file("vect.rpl"));
  ASSERT_GT(g.h, 0);
  // The page origin is 1.0 inch right and 0.6 inch above the device's.
  for (const Point p : markers(recs)) {
    EXPECT_TRUE(g.inked_near(600 + p.x, 360 + p.y)) << p.x << " " << p.y;
  }
  // Inside the frame, away from the curve: blank.
  for (const Point p : std::vector<Point>{{3000, 600}, {600, 2400}, {2400, 300}}) {
    EXPECT_FALSE(g.inked_near(600 + p.x, 360 + p.y, 6)) << p.x << " " << p.y;
  }
}

TEST(ColplotLayouts, AbscissaFileAndOrdinateFile) {
  E2E_REQUIRE("colplot");
  // numpy's default "%.18e": 24-character words whose exponent matters.
  Files files = numpy_files(
      "np.savetxt('x.txt', np.arange(1, 11) * 1000.0, header='abscissa')\n"
      "np.savetxt('y.txt', np.c_[np.zeros(7), np.arange(7) * 0.5], header='ordinate')\n");
  files["y.txt"].replace(0, 1, "\x1b[2J");  // an escape sequence in its header
  const e2e::RunResult r = colplot(files, "2\nx.txt\n\n1\ny.txt\n1\n2\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();

  const std::string x_header = "# abscissa";
  const std::string y_header = " [2J ordinate";
  EXPECT_EQ(r.out,
            layout_menu +
                " Open the file containing the abscissa data for one or more plots.\n" +
                name_question + header_question + "LINES_HEADER_1=          1\n" + echoed(x_header) +
                count_report(1, 10) + abscissa_question + " Open the file for the ordinate\n" +
                name_question + header_question + "LINES_HEADER_2=" + echoed(y_header) +
                ordinate_question + setup_question + default_setup_echo() + setup_not_found +
                no_availability_file + device_question);
  const std::string log = r.file("COLPLOT.LOG");
  EXPECT_NE(log.find(echoed(y_header) + count_report(2, 7) + " in the file for the ordinate\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  // The abscissa read whole (exponent and all): 1000 a tick.
  EXPECT_NE(log.find("DEVICES=F\n   0   1000.00    \n"), std::string::npos) << log;
  EXPECT_EQ(names(r), (std::vector<std::string>{"COLPLOT.LOG", "fort.7", "plot.plt", "x.txt",
                                                "y.txt"}));
  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  expect_whole_file(recs);
  EXPECT_EQ(markers(recs).size(), 7u) << "the shorter file's 7 lines";
}

TEST(ColplotLayouts, SeveralFilesWithTheirOwnColumns) {
  E2E_REQUIRE("colplot");
  Files files = numpy_files(
      "t = np.arange(5.0)\n"
      "np.savetxt('a.txt', np.c_[t, t, 2 * t], fmt='%.8g', header='t a b')\n"
      "u = np.arange(8.0)\n"
      "np.savetxt('b.txt', np.c_[u, 8 - u], fmt='%.8g', header='u c')\n");
  files["xyplot_setup.dat"] =
      "LINE TYPE\n-1\n-1\n0\nCOLOR\n255\n65280\n16711680\nTITLE\nThree curves\n";
  const e2e::RunResult r =
      colplot(files, "3\na.txt\n1\n1 1\n2 3\nb.txt\n1\n1\n2\n0\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();

  const std::string more =
      " Enter the name of the input file for an additional plot;\n"
      " enter 0 to continue:\n FILE=";
  EXPECT_EQ(r.out,
            layout_menu +
                " Open the file containing the abscissa and ordinate data for the first plot.\n" +
                name_question + header_question + "LINES_HEADER=" + echoed("# t a b") +
                count_report(3, 5) + abscissa_question + ordinate_question + more +
                header_question + "LINES_HEADER=" + echoed("# u c") + count_report(2, 8) +
                abscissa_question + ordinate_question + more + setup_question +
                default_setup_echo() + no_availability_file + device_question);
  EXPECT_EQ(names(r), (std::vector<std::string>{"COLPLOT.LOG", "a.txt", "b.txt", "fort.7",
                                                "plot.plt", "xyplot_setup.dat"}));

  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  expect_whole_file(recs);
  EXPECT_EQ(markers(recs).size(), 10u) << "curves 1 and 2 of 5 points each";
  // Curve 3 (line type 0): a move and 7 draws; the colours in curve order.
  std::vector<std::uint32_t> colours;
  for (const PlotRecord& x : recs) {
    if (x.op == op_colour && (x.word == 255 || x.word == 65280 || x.word == 0xFF0000)) {
      colours.push_back(x.word);
    }
  }
  const std::vector<std::uint32_t> in_order{255u, 65280u, 0xFF0000u};
  EXPECT_NE(std::search(colours.begin(), colours.end(), in_order.begin(), in_order.end()),
            colours.end());
  const auto polyline = std::adjacent_find(
      recs.begin(), recs.end(), [](const PlotRecord& from, const PlotRecord& to) {
        return from.op == op_move && from.a == 0 && from.b == 2400 && to.op == op_draw &&
               to.a == 300;
      });
  ASSERT_GE(std::distance(polyline, recs.end()), 8) << "no move to (0, 8)";
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(polyline[k].op, op_draw);
    EXPECT_EQ(polyline[k].a, 300 * k) << "x = " << k;
    EXPECT_EQ(polyline[k].b, 2400 - 300 * k);
  }
  const auto title = std::find_if(recs.begin(), recs.end(), [](const PlotRecord& x) {
    return x.op == 4 && x.chars == "Three curves";
  });
  EXPECT_NE(title, recs.end());
}

// INVERT Y = YES in the setup file, INVERT X left out: the Y axis runs
// downwards, the X axis (and its tick values) still from left to right.
TEST(ColplotLayouts, OnlyTheYAxisInverted) {
  E2E_REQUIRE("colplot");
  const Files files = {{"d.txt", "x y\n1 10\n2 20\n3 30\n4 40\n"},
                       {"xyplot_setup.dat", "INVERT Y\nYES\n"}};
  const e2e::RunResult r = colplot(files, "1\nd.txt\n1\n1\n2\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  // The tick values of an axis, in the order drawn, up to its label.
  const auto values_up_to = [&](std::size_t from, const std::string& label) {
    std::vector<PlotRecord> values;
    for (std::size_t k = from; k < recs.size() && recs[k].chars != label; ++k) {
      if (recs[k].op == 4) values.push_back(recs[k]);
    }
    return values;
  };
  const std::vector<PlotRecord> x_values = values_up_to(0, "X Label");
  ASSERT_GE(x_values.size(), 4u);
  for (std::size_t k = 1; k < x_values.size(); ++k) {
    EXPECT_GT(std::stod(x_values[k].chars), std::stod(x_values[k - 1].chars));
    EXPECT_GT(x_values[k].hx, x_values[k - 1].hx) << x_values[k].chars;
  }
  const auto x_label = std::find_if(recs.begin(), recs.end(),
                                    [](const PlotRecord& x) { return x.chars == "X Label"; });
  ASSERT_NE(x_label, recs.end());
  const std::vector<PlotRecord> y_values =
      values_up_to(static_cast<std::size_t>(x_label - recs.begin()) + 1, "Y Label");
  ASSERT_GE(y_values.size(), 4u);
  for (std::size_t k = 1; k < y_values.size(); ++k) {
    EXPECT_GT(std::stod(y_values[k].chars), std::stod(y_values[k - 1].chars));
    EXPECT_LT(y_values[k].hy, y_values[k - 1].hy) << y_values[k].chars;
  }
  // The points: X to the right, Y downwards.
  const std::vector<Point> points = markers(recs);
  ASSERT_EQ(points.size(), 4u);
  for (std::size_t k = 1; k < points.size(); ++k) {
    EXPECT_GT(points[k].x, points[k - 1].x);
    EXPECT_LT(points[k].y, points[k - 1].y);
  }
}

// The reading cases: numbers with D exponents and bare points, tabs, a word
// of 25 characters, a line of more than 64 words, CRLF ends, a short row, a
// blank line and a blank last line.
TEST(ColplotLayouts, ReadingCases) {
  E2E_REQUIRE("colplot");
  std::string wide;
  for (int i = 1; i <= 70; ++i) wide += std::to_string(i) + " ";
  const Files files = {{"r.txt",
                        "head\r\n"
                        "1 2.5 -3e2\r\n"
                        "2d1\t.5\t7\r\n"
                        "1.00000000000000000000001 4 5\r\n" +
                            wide + "\r\n"
                            "9\r\n"
                            "\r\n"
                            "\n"}};
  const e2e::RunResult r = colplot(files, "1\nr.txt\n1\n1\n3\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(count_report(64, 7)), std::string::npos) << r.out;
  const std::vector<PlotRecord> recs = plot_records(r.file("plot.plt"));
  expect_whole_file(recs);
  // Four rows hold both columns; the short row and the blank lines are
  // points not drawn.
  EXPECT_EQ(markers(recs).size(), 4u);
  // x from 1 to 20, y from -300 to 7: the scale's first values.
  const std::string log = r.file("COLPLOT.LOG");
  EXPECT_NE(log.find("DEVICES=F\n   0   4.00000    \n   0   80.0000    \n"), std::string::npos)
      << log;
}

// On an Xterm the plot goes to the terminal as a Tektronix stream, which
// tek2plot decodes, and the terminal is left in its text window.
TEST(ColplotLayouts, XtermStream) {
  E2E_REQUIRE("colplot");
  const char* const tek2plot = "/usr/bin/tek2plot";
  ASSERT_TRUE(std::filesystem::exists(tek2plot)) << "tek2plot is not installed";
  const e2e::RunResult r = colplot({{"d.txt", "h\n1 2\n3 4\n"}}, "1\nd.txt\n1\n1\n2\n\nX\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(r.out.size() >= 3 && r.out.compare(r.out.size() - 3, 3, "\x18\x1b\x03") == 0)
      << e2e::visible(r.out.substr(r.out.size() > 40 ? r.out.size() - 40 : 0));
  const std::size_t start = r.out.find(" DEVICES=");
  ASSERT_NE(start, std::string::npos);
  // Blank text lines written in graphics mode would read as addresses.
  std::string stream;
  for (std::size_t i = start + 9; i < r.out.size(); ++i) {
    if (r.out.compare(i, 2, " \n") == 0) {
      ++i;
      continue;
    }
    stream += r.out[i];
  }
  e2e::RunOptions o;
  o.program = tek2plot;
  o.files = {{"tek.out", stream}};
  o.args = {"-T", "meta", "-O", "tek.out"};
  const e2e::RunResult decoded = e2e::run(o);
  ASSERT_TRUE(decoded.exited_with(0)) << decoded.describe();
  // The frame and the markers: many strokes.
  EXPECT_GT(count_if_lines(decoded.out, ")"), 50);
  EXPECT_EQ(names(r), (std::vector<std::string>{"COLPLOT.LOG", "d.txt", "fort.7"}));
}

// The menu again on a layout that does not exist, the default layout,
// column ranges, and the count report of files with 0 and 12 data lines.
TEST(ColplotLayouts, DialogueCases) {
  E2E_REQUIRE("colplot");
  const Files files = {{"e.txt", "h\n1 2 3 4 5 6\n2 3 4 5 6 7\n"}};
  const e2e::RunResult r = colplot(files, "4\n\ne.txt\n\n1:3\n4:6\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // An empty answer takes layout 1, its default shown.
  EXPECT_EQ(r.out.rfind(layout_menu + layout_menu + "          1\n Open the file containing the "
                                                   "abscissa and ordinate data for one or\n",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.file("fort.7").find(" CHOICE=4\n"), std::string::npos);
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 6u) << "curves 1-3 of 2 points";

  std::string twelve = "h\n";
  for (int i = 0; i < 12; ++i) twelve += std::to_string(i) + " " + std::to_string(i * i) + "\n";
  for (const auto& [data, report] :
       {std::pair{std::string("h\n"), count_report(0, 0)}, {twelve, count_report(2, 12)}}) {
    const e2e::RunResult run = colplot({{"d.txt", data}}, "1\nd.txt\n1\n1\n2\n\nF\n");
    // A file without data lines is reported, then nothing can be plotted.
    ASSERT_TRUE(run.exited_with(data == "h\n" ? 1 : 0)) << run.describe();
    EXPECT_NE(run.out.find(report), std::string::npos) << run.out;
  }
}

}  // namespace
