// fitstool's test 2 on real files: rows, columns and cuts at an angle
// plotted through the graph driver on the File and PostScript devices.
// Every run is checked byte for byte on the terminal, in the dialogue log
// ("fort.7") and in the save file ("fort.49"); the curve drawn into
// "plot.plt" is decoded and must be an increasing affine image of the
// expected x values and pixel values; Ghostscript renders "vect.rpl".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/device_menu.hpp"
#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::vector<std::string>& device_lines = e2e::device_menu_lines;

// Text mode at the end of every plot (Tektronix alpha mode at 0.0, 5.7).
const std::string alpha_mode =
    "\x1d"
    "9` @\x1f\n";

// The lines the graph driver logs for the four linear axes of a page: the
// x axis at the bottom, the y axes left and right, the x axis at the top.
std::vector<std::string> axes(const std::string& x, const std::string& y) { return {x, y, y, x}; }

// The expected dialogue and the typed answers, built together.
struct Session {
  Dialogue d;
  std::string input;
  bool availability = false;
  bool saoimage = false;

  void ask(const std::string& text, const std::string& keyword, const std::string& answer) {
    d.ask(text, keyword, answer);
    input += answer + "\n";
  }
  void ask_default(const std::string& text, const std::string& keyword, const std::string& echo) {
    d.ask_default(text, keyword, echo);
    input += "\n";
  }
  void start() {
    d.menu();
    ask(" ", "ITEST=", "2");
    if (!availability) {
      d.error("display-plotting_availability.dat was not found");
      d.line("Prompts will include all supported devices");
    }
    d.line("LINEPL_FITS, Version 4U");
  }
  void command(const std::string& answer) {
    d.line("Enter a command:");
    d.line("     R = Plots one or more rows (default)");
    d.line("     C = Plots one or more columns");
    d.line("     A = Plots at any angle (manual input of position)");
    if (saoimage) {
      d.line("    AS = Plots at any angle (SAOimage cursor input;  SAOimage already loaded");
      d.line("     S = Plots at any angle (SAOimage cursor input;  need to load SAOimage");
    }
    if (answer.empty()) {
      ask_default(" ", "COMMAND=", "   ");
    } else {
      ask(" ", "COMMAND=", answer);
    }
  }
  // The file question and what openfits says of a file of one map of one
  // plane.
  void file_of_one_map(const std::string& name, int rows, int columns) {
    ask("Enter the filename:  (<CR> for default)", "FILE=", name);
    d.one_map(rows, columns, "R4 ");
  }
  // The start of a run on "a.fits", one map of one plane, and its summary.
  void begin_one_map(const std::string& answer, int rows, int columns) {
    start();
    command(answer);
    file_of_one_map("a.fits", rows, columns);
    summary({{1, rows, columns}});
  }
  void summary(const std::vector<std::vector<int>>& maps) {  // {map, rows, columns}
    d.line("Reading from the file");
    for (const auto& m : maps) {
      d.line("Map number " + Dialogue::i4(m[0]) + " contains " + Dialogue::i4(m[1]) + " rows of " +
             Dialogue::i4(m[2]) + " pixels in R4  format");
    }
  }
  // The smallest plane count of several maps: on the terminal only.
  void fewest_planes(int planes) {
    d.screen += " The minimum number of planes for any map \n\nin the set is " +
                Dialogue::i4(planes) + "\n";
  }
  void rows(const std::string& answer) { ask("Enter the row numbers:", "ROWS=", answer); }
  void columns(const std::string& answer) { ask("Enter the column numbers:", "COLUMNS=", answer); }
  void column_range(const std::string& answer, int columns) {
    const std::string text = "Enter the start-column and the end-column:  (default = entire range)";
    if (answer.empty()) {
      ask_default(text, "COLUMNS=", "          1\n" + Dialogue::pad(std::to_string(columns), 11));
    } else {
      ask(text, "COLUMNS=", answer);
    }
  }
  void row_range(const std::string& answer, int rows) {
    const std::string text = "Enter the start-row and the end-row:  (default = entire range)";
    if (answer.empty()) {
      ask_default(text, "ROWS=", "          1\n" + Dialogue::pad(std::to_string(rows), 11));
    } else {
      ask(text, "ROWS=", answer);
    }
  }
  void centre(const std::string& answer) {
    d.line("Enter the column and row for the center of the plot:");
    ask("(fractional values allowed)", "CENTER=", answer);
  }
  void parameters(const std::string& answer) {
    ask("Enter the angle (degrees) and the length of the plot (pixels):", "PARAMETERS=", answer);
  }
  void average(const std::string& answer, const std::string& what) {
    const std::string text =
        "Do you want to plot only the average of all the " + what + "?  (default = F)";
    if (answer.empty()) {
      ask_default(text, "PLOT_AVERAGE=", " F");
    } else {
      ask(text, "PLOT_AVERAGE=", answer);
    }
  }
  // The device question answered; the graph driver logs one line for each
  // linear axis it draws; the plot ends in text mode.  The File device
  // asks whether to close the plot file.
  void plot(const std::string& devices, const std::vector<std::string>& axis_lines) {
    for (const auto& l : device_lines) d.line(l);
    ask(" ", "DEVICES=", devices);
    for (const auto& l : axis_lines) d.log += l + "\n";
    d.screen += alpha_mode;
    if (devices.find('F') != std::string::npos) {
      ask_default("Do you want to close the plot file?  (default = Y)", "CLOSE=", " T");
    }
  }
  void more(const std::string& answer) {
    const std::string text = "More plotting with this file and command?  (default = N)";
    if (answer.empty()) {
      ask_default(text, "MORE=", " F");
    } else {
      ask(text, "MORE=", answer);
    }
  }

  e2e::RunResult run(std::map<std::string, std::string> files, int status = 0) {
    if (availability) {
      files["display-plotting_availability.dat"] = saoimage ? "SAOimage\n" : "! no display here\n";
    }
    return run_expecting(std::move(files), input, status, d);
  }
};

// An R4 image whose pixel at column c, row r of plane p is 1000 r + c +
// 10000 (p - 1) (+ 100000 m for `m`), with the given cards.
Hdu ramp_image(std::int64_t columns, std::int64_t rows, const std::vector<std::string>& cards,
               bool primary = true, int m = 0, std::int64_t planes = 1) {
  Hdu h = image(-32,
                planes > 1 ? std::vector<std::int64_t>{columns, rows, planes}
                           : std::vector<std::int64_t>{columns, rows},
                primary);
  h.cards = cards;
  std::vector<double> v;
  for (std::int64_t p = 1; p <= planes; ++p) {
    for (std::int64_t r = 1; r <= rows; ++r) {
      for (std::int64_t c = 1; c <= columns; ++c) {
        v.push_back(100000.0 * m + 10000.0 * static_cast<double>(p - 1) + 1000.0 * r + c);
      }
    }
  }
  h.data = encode(-32, v);
  return h;
}

std::string file_of(const std::vector<Hdu>& hdus) { return as_string(file_bytes(hdus)); }

// The curves of one colour in "plot.plt", each a list of points in record
// units, decoded by the test tool.
using Polyline = std::vector<std::pair<double, double>>;
std::vector<Polyline> curves_in(const e2e::RunResult& r, const std::string& colour = "FFFF00") {
  e2e::RunOptions o;
  o.program = "plot_curve_points";
  o.args = {"plot.plt", colour};
  o.files = {{"plot.plt", r.file("plot.plt")}};
  const auto out = e2e::run(o);
  EXPECT_TRUE(out.exited_with(0)) << out.describe();
  std::vector<Polyline> lines(1);
  std::istringstream in(out.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      lines.emplace_back();
      continue;
    }
    double x = 0, y = 0;
    std::istringstream(line) >> x >> y;
    lines.back().emplace_back(x, y);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The drawn points are an increasing affine image of (x, y): each drawn
// coordinate is a + b * value with b > 0, to within one record unit.
void expect_affine(const Polyline& drawn, const std::vector<double>& x,
                   const std::vector<double>& y) {
  ASSERT_EQ(drawn.size(), x.size());
  ASSERT_GE(x.size(), 2U);
  const std::size_t n = x.size() - 1;
  const double bx = (drawn[n].first - drawn[0].first) / (x[n] - x[0]);
  const double by = (drawn[n].second - drawn[0].second) / (y[n] - y[0]);
  EXPECT_GT(bx, 0);
  EXPECT_GT(by, 0);
  for (std::size_t i = 0; i <= n; ++i) {
    EXPECT_NEAR(drawn[i].first, drawn[0].first + bx * (x[i] - x[0]), 1.0) << i;
    EXPECT_NEAR(drawn[i].second, drawn[0].second + by * (y[i] - y[0]), 1.0) << i;
  }
}

// "plot.plt" holds one yellow curve: the affine image of (x, y).
void expect_one_curve(const e2e::RunResult& r, const std::vector<double>& x,
                      const std::vector<double>& y) {
  const auto curves = curves_in(r);
  ASSERT_EQ(curves.size(), 1U);
  expect_affine(curves[0], x, y);
}

std::vector<double> sequence(std::size_t n, double first, double step) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = first + step * static_cast<double>(i);
  return v;
}

bool holds(const std::string& bytes, const std::string& part) {
  return bytes.find(part) != std::string::npos;
}

const std::vector<std::string> wavelength_cards = {
    string_card("CTYPE1", "WAVELENGTH"), real_card("CRPIX1", 1.0),
    real_card("CRVAL1", 4000.0),         real_card("CDELT1", 2.0),
    string_card("BUNIT", "JY"),          string_card("OBJECT", "NGC 1068")};

// Row 10 of a 300 x 50 map, columns 100 to 200: 101 points at the world
// coordinates of those columns.
TEST(FitstoolLinePlots, RowAgainstWorldCoordinates) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.begin_one_map("R", 50, 300);
  s.rows("10");
  s.column_range("100 200", 300);
  s.plot("F", axes("   0   40.0000    ", "   0   20.0000    "));
  s.more("");
  const std::string a = file_of({ramp_image(300, 50, wavelength_cards)});
  const auto r = s.run({{"a.fits", a}});
  EXPECT_EQ(r.file("a.fits"), a);
  expect_one_curve(r, sequence(101, 4001.0 + 2.0 * 99, 2.0), sequence(101, 10100, 1));
  const std::string plt = r.file("plot.plt");
  EXPECT_TRUE(holds(plt, "WAVELENGTH (Angstroms)"));
  EXPECT_TRUE(holds(plt, "JY"));
  EXPECT_TRUE(holds(plt, "NGC 1068"));
}

// The same row on the PostScript device: Ghostscript renders a page that
// is not blank.
TEST(FitstoolLinePlots, RowOnPostScriptRendersWithGhostscript) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.begin_one_map("R", 50, 300);
  s.rows("10");
  s.column_range("", 300);
  s.plot("LPS", axes("   0   100.000    ", "   0   80.0000    "));
  s.more("");
  const auto r = s.run({{"a.fits", file_of({ramp_image(300, 50, wavelength_cards)})}});
  ASSERT_TRUE(r.files.count("vect.rpl")) << r.describe();
  e2e::RunOptions gs;
  gs.program = "/usr/bin/gs";
  gs.args = {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=bbox", "vect.rpl"};
  gs.files = {{"vect.rpl", r.file("vect.rpl")}};
  const auto g = e2e::run(gs);
  ASSERT_TRUE(g.exited_with(0)) << g.describe();
  EXPECT_FALSE(holds(g.out + g.err, "Error")) << g.out << g.err;
  // bbox prints the bounding box of what the page marks: not empty.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const auto at = g.err.find("%%BoundingBox:");
  ASSERT_NE(at, std::string::npos) << g.err;
  ASSERT_EQ(std::sscanf(g.err.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4);
  EXPECT_GT(x1 - x0, 100);
  EXPECT_GT(y1 - y0, 100);
}

// A column of a map whose rows are wavelengths (or their logarithms): the
// x label is the plain CTYPE2 value, the x values the world coordinates of
// the rows.
TEST(FitstoolLinePlots, ColumnAgainstWorldCoordinatesOfTheRows) {
  E2E_REQUIRE("fitstool");
  for (const std::string type : {"WAVELENGTH", "LOG(WAVEL(A))"}) {
    SCOPED_TRACE(type);
    Session s;
    s.begin_one_map("C", 50, 300);
    s.columns("7");
    s.row_range("11 40", 50);
    s.plot("F", axes("   0   4.00000    ", "   0   8000.00    "));
    s.more("");
    const std::vector<std::string> cards = {string_card("CTYPE2", type), real_card("CRPIX2", 1.5),
                                            real_card("CRVAL2", 10.0), real_card("CDELT2", 0.5)};
    const auto r = s.run({{"a.fits", file_of({ramp_image(300, 50, cards)})}});
    expect_one_curve(r, sequence(30, 10.0 + 0.5 * 10, 0.5), sequence(30, 11007, 1000));
    const std::string plt = r.file("plot.plt");
    EXPECT_TRUE(holds(plt, type));
    EXPECT_FALSE(holds(plt, "Angstroms"));
    EXPECT_TRUE(holds(plt, "ADU"));
  }
}

// A cut at an angle through a typed centre: 11 samples along row 50 from
// column 45, plotted against 1.5 .. 11.5.
TEST(FitstoolLinePlots, CutAtAnAngleThroughATypedCentre) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.begin_one_map("A", 100, 100);
  s.centre("50.5 50.5");
  s.parameters("0 10");
  s.plot("F", axes("   0   2.00000    ", "   0   2.00000    "));
  s.more("");
  const auto r = s.run({{"a.fits", file_of({ramp_image(100, 100, {})})}});
  expect_one_curve(r, sequence(11, 1.5, 1), sequence(11, 50045, 1));
  EXPECT_TRUE(holds(r.file("plot.plt"), "Pixel"));
}

// A plot of one point is taken as any other: a row over one column, a
// column over one row, and a cut of length 0, which samples the centre
// pixel alone.  (The y axis steps by 2000 around 3002, by 1000 around
// 2003.)
TEST(FitstoolLinePlots, OnePointPlotsAreTaken) {
  E2E_REQUIRE("fitstool");
  const struct {
    std::string command;
    std::string y_axis;
  } cases[] = {{"R", "   0   2000.00    "}, {"C", "   0   1000.00    "},
               {"A", "   0   1000.00    "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Session s;
    s.begin_one_map(c.command, 4, 5);
    if (c.command == "R") {
      s.rows("3");
      s.column_range("2,2", 5);  // pixel (2, 3): 3002
    } else if (c.command == "C") {
      s.columns("3");
      s.row_range("2,2", 4);  // pixel (3, 2): 2003
    } else {
      s.centre("3.5 2.5");
      s.parameters("0 0");
    }
    s.plot("F", axes("   0   2.00000    ", c.y_axis));
    s.more("");
    s.run({{"a.fits", file_of({ramp_image(5, 4, {})})}});
  }
}

// Three maps: all chosen by default, the smallest plane count shown, two
// rows of each as six curves; then, with "MORE=", the average of three
// columns of one map of three planes (the file is asked once).
TEST(FitstoolLinePlots, SeveralMapsPlanesCurvesAndAverages) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.start();
  s.command("R");
  s.ask("Enter the filename:  (<CR> for default)", "FILE=", "m.fits");
  s.d.line("There are   3 maps in the file");
  s.d.reading(30, 40, "R4 ", 1);
  s.d.line("There are    2 planes in this map");
  s.ask_default("Enter the map numbers:  (default = all)",
                "MAPS=", "          1\n          2\n          3");
  s.fewest_planes(2);
  s.ask("Enter the plane number:  (default =1)", "PLANE=", "2");
  s.summary({{1, 30, 40}, {2, 30, 40}, {3, 30, 40}});
  s.rows("1 2");
  s.column_range("", 40);
  s.average("", "rows");
  s.plot("F", axes("   0   8.00000    ", "   5   50000.0    "));
  s.more("Y");
  s.command("C");
  s.ask("Enter the map numbers:  (default = all)", "MAPS=", "2");
  s.d.line("There are    3 planes in this map");
  s.ask("Enter the plane number:  (default =1)", "PLANE=", "3");
  s.summary({{2, 30, 40}});
  s.columns("5 6 7");
  s.row_range("", 30);
  s.average("T", "columns");
  s.plot("F", axes("   0   5.00000    ", "   0   8000.00    "));
  s.more("N");
  const auto r = s.run({{"m.fits", file_of({empty_primary(), ramp_image(40, 30, {}, false, 1, 2),
                                            ramp_image(40, 30, {}, false, 2, 3),
                                            ramp_image(40, 30, {}, false, 3, 2)})}});
  // The last plot: the average of columns 5, 6 and 7 of map 2.
  expect_one_curve(r, sequence(30, 1.5, 1), sequence(30, 221006, 1000));
}

// The command is asked until it is R, C or A: an empty answer, a lower-case
// letter and the display commands (listed when the availability file names
// SAOimage) show the menu again.  A file with a map of one axis stops the
// test.
TEST(FitstoolLinePlots, CommandsAskedAgainAndAMapOfOneAxisRefused) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.availability = true;
  s.saoimage = true;
  s.start();
  s.command("");
  s.command("r");
  s.command("AS");  // no S has loaded the display yet
  s.d.error("Command AS needs the map loaded on SAOimage: use S first");
  s.command("R");
  s.ask("Enter the filename:  (<CR> for default)", "FILE=", "n.fits");
  s.d.line("There are   2 maps in the file");
  s.d.reading(30, 40, "R4 ", 1);
  s.d.line("There is one plane in this map");
  s.d.error("Sorry, NAXIS must be 2 or 3");
  const std::string n = file_of({empty_primary(), ramp_image(40, 30, {}, false), [] {
                                   Hdu h = image(-32, {12}, false);
                                   return h;
                                 }()});
  const auto r = s.run({{"n.fits", n}}, 1);
  EXPECT_EQ(r.file("n.fits"), n);
}

// The labels from the header: each wavelength name of CTYPE1 gives the
// Angstrom label, its logarithm the log label; spatial frequencies with the
// comment of the step card (or "?") and POWER; "?", "ADU" and a blank title
// without cards; the title from RUN when OBJECT and COMMENT give none.
TEST(FitstoolLinePlots, LabelsFromTheHeader) {
  E2E_REQUIRE("fitstool");
  struct Case {
    std::vector<std::string> cards;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {{string_card("CTYPE1", "WAVELENGTH(A)")}, {"WAVELENGTH (Angstroms)"}, {"WAVELENGTH(A)"}},
      {{string_card("CTYPE1", "WAVEL(A)")}, {"WAVELENGTH (Angstroms)"}, {"WAVEL(A)"}},
      {{string_card("CTYPE1", "LOG(WAVEL(A))")},
       {"log(Wavelength (Angstroms))"},
       {"LOG(WAVEL(A))", "WAVELENGTH"}},
      {{string_card("CTYPE1", "SPATIAL FREQUENCY"), real_card("CDELT1", 1.0, "cycles/pixel"),
        real_card("CRVAL1", 1.5), string_card("BUNIT", "JY")},
       {"SPATIAL FREQUENCY (cycles/pixel)", "POWER"},
       {"JY", "UNDEF"}},
      {{string_card("CTYPE1", "SPATIAL FREQUENCY")}, {"SPATIAL FREQUENCY (?)", "POWER"}, {}},
      {{}, {"?", "ADU"}, {"UNDEF", "PIXEL"}},
      {{string_card("RUN", "run 7"), raw_card("COMMENT a comment card")},
       {"run 7", "ADU"},
       {"UNDEF"}},
      // Every name of a wavelength axis in Angstroms, and its logarithm.
      {{string_card("CTYPE1", "WAVELENGTH(A)")}, {"WAVELENGTH (Angstroms)"}, {"(A)"}},
      {{string_card("CTYPE1", "WAVEL(A)")}, {"WAVELENGTH (Angstroms)"}, {"WAVEL(A)"}},
      {{string_card("CTYPE1", "LOG(WAVEL(A))")}, {"log(Wavelength (Angstroms))"}, {"(A)"}},
      // A blank OBJECT gives no title: RUN's is taken.
      {{string_card("OBJECT", ""), string_card("RUN", "run 8")}, {"run 8"}, {"UNDEF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.present.front());
    Session s;
    s.begin_one_map("R", 3, 20);
    s.rows("2");
    s.column_range("", 20);
    s.plot("F", axes("   0   4.00000    ", "   0   4.00000    "));
    s.more("");
    const auto r = s.run({{"a.fits", file_of({ramp_image(20, 3, c.cards)})}});
    expect_one_curve(r, sequence(20, 1.5, 1), sequence(20, 2001, 1));
    const std::string plt = r.file("plot.plt");
    for (const auto& t : c.present) EXPECT_TRUE(holds(plt, t)) << t;
    for (const auto& t : c.absent) EXPECT_FALSE(holds(plt, t)) << t;
  }
}

// A centre outside the map and a negative length are asked again; a
// vertical cut through a pixel edge then samples its one column from end
// to end.
TEST(FitstoolLinePlots, CentreAndLengthCheckedAndRightAngleCutsStayInTheirColumn) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.begin_one_map("A", 80, 200);
  const std::string outside =
      "The center must lie in the map: column at least 1 and below 201, row at least 1 and "
      "below 81";
  s.centre("0.5 40");
  s.d.error(outside);
  s.centre("201 40");
  s.d.error(outside);
  s.centre("100");
  s.d.error(outside);
  s.centre("100.0 40.0");
  s.parameters("90 -5");
  s.d.error("Enter an angle and a length of 0 or more");
  s.parameters("90 1000");
  s.plot("F", axes("   0   20.0000    ", "   4   20000.0    "));
  s.more("");
  const auto r = s.run({{"a.fits", file_of({ramp_image(200, 80, {})})}});
  expect_one_curve(r, sequence(80, 1.5, 1), sequence(80, 1100, 1000));
}

// A cut longer than a curve holds is cut short to 5795 samples (one of
// 5795 is not), and so is the range of a row longer than that; only the
// plotted part is read.
TEST(FitstoolLinePlots, LongCutsAndRowsAreCutShort) {
  E2E_REQUIRE("fitstool");
  const std::string a = file_of({ramp_image(7000, 3, {})});
  {
    Session s;
    s.begin_one_map("A", 3, 7000);
    s.centre("3500.5 2.5");
    s.parameters("180 10000");
    s.d.line("The cut is cut short to 5795 samples");
    s.plot("F", axes("   0   1000.00    ", "   0   2000.00    "));
    s.more("");
    const auto r = s.run({{"a.fits", a}});
    const auto curves = curves_in(r);
    ASSERT_EQ(curves.size(), 1U);
    // From column 7000 (the far end of the first half) leftwards.
    std::vector<double> y = sequence(5795, 2000 + 7000, -1);
    for (auto& v : y) v = -v;  // decreasing values: compare their negatives
    Polyline flipped = curves[0];
    for (auto& p : flipped) p.second = -p.second;
    expect_affine(flipped, sequence(5795, 1.5, 1), y);
  }
  {
    // 5795 samples exactly: nothing is cut.
    Session s;
    s.begin_one_map("A", 3, 7000);
    s.centre("3500.5 2.5");
    s.parameters("0 5794");
    s.plot("F", axes("   0   1000.00    ", "   0   2000.00    "));
    s.more("");
    const auto r = s.run({{"a.fits", a}});
    expect_one_curve(r, sequence(5795, 1.5, 1), sequence(5795, 2000 + 603, 1));
  }
  {
    Session s;
    s.begin_one_map("R", 3, 7000);
    s.rows("3");
    s.column_range("", 7000);
    s.d.line("Only the first 5795 points of the range are plotted");
    s.plot("F", axes("   0   1000.00    ", "   0   2000.00    "));
    s.more("");
    const auto r = s.run({{"a.fits", a}});
    expect_one_curve(r, sequence(5795, 1.5, 1), sequence(5795, 3001, 1));
  }
}

// Maps, planes, rows and ranges are checked against each selected map's
// own size before anything is read; a table holds no pixels.
TEST(FitstoolLinePlots, SelectionsCheckedAgainstEveryMap) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.start();
  s.command("R");
  s.ask("Enter the filename:  (<CR> for default)", "FILE=", "m.fits");
  s.d.line("There are   3 maps in the file");
  s.d.reading(30, 40, "R4 ", 1);
  s.d.line("There is one plane in this map");
  const std::string text = "Enter the map numbers:  (default = all)";
  s.ask_default(text, "MAPS=", "          1\n          2\n          3");
  s.d.error("Map 3 holds no image pixels");
  s.ask(text, "MAPS=", "4");
  s.d.error("Map numbers must lie between 1 and 3");
  s.ask(text, "MAPS=", "2 1");
  s.fewest_planes(1);
  s.ask("Enter the plane number:  (default =1)", "PLANE=", "2");
  s.d.error("The plane number must lie between 1 and 1");
  s.ask_default("Enter the plane number:  (default =1)", "PLANE=", echo_int_1);
  s.summary({{2, 10, 20}, {1, 30, 40}});
  s.rows("2 11");
  s.d.error("Row numbers must lie between 1 and 10");
  s.rows("10 2");
  const std::string range_error =
      "The start-column and the end-column must lie between 1 and 20, the second not before "
      "the first";
  s.column_range("15 25", 20);
  s.d.error(range_error);
  s.column_range("9 5", 20);
  s.d.error(range_error);
  s.column_range("5 9", 20);
  s.average("T", "rows");
  s.plot("F", axes("   0  0.800000    ", "   0  0.800000    "));
  s.more("");
  const auto r =
      s.run({{"m.fits", file_of({empty_primary(), ramp_image(40, 30, {}, false, 1),
                                 ramp_image(20, 10, {}, false, 2), bintable(8, {"abc", "def"})})}});
  const auto curves = curves_in(r);
  ASSERT_EQ(curves.size(), 1U);
  // Rows 10 and 2 of maps 2 and 1, columns 5 to 9.
  std::vector<double> y(5);
  for (std::size_t i = 0; i < 5; ++i) {
    const double c = 5.0 + static_cast<double>(i);
    y[i] = (200000 + 10000 + c + 200000 + 2000 + c + 100000 + 10000 + c + 100000 + 2000 + c) / 4;
  }
  expect_affine(curves[0], sequence(5, 5.5, 1), y);
}

// A map whose BSCALE is 0 (its stored integers have no values) is refused
// at MAPS= and the question asked again.
TEST(FitstoolLinePlots, AMapWithBscaleZeroIsRefusedAndAskedAgain) {
  E2E_REQUIRE("fitstool");
  Hdu zero = with_data(image(16, {20, 10}, false), ramp(200));
  zero.bscale = 0.0;
  const auto r = run_fitstool(
      {{"m.fits", file_of({empty_primary(), zero, ramp_image(20, 10, {}, false, 2)})}},
      "2\nR\nm.fits\n\n");
  const std::string text = " Enter the map numbers:  (default = all)\n MAPS=";
  EXPECT_TRUE(fitstool_e2e::has(r.out, text + "          1\n          2\n ERROR:  BSCALE of map 1 is "
                                        "0: its stored integers have no values, so its pixels "
                                        "cannot be used\n" + text))
      << r.out;
}

// More curves than a plot holds are refused before anything is read, and
// their average is plotted.  The refused plot was not made: the run ends
// with status 1.
TEST(FitstoolLinePlots, MoreThanAThousandCurvesOnlyAsTheirAverage) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.begin_one_map("R", 1100, 4);
  s.rows("1:1001");
  s.column_range("", 4);
  s.average("", "rows");
  s.d.error(
      "1001 curves are more than the 1000 a plot can hold: choose fewer, or plot only the "
      "average");
  s.more("Y");
  s.command("R");
  s.summary({{1, 1100, 4}});
  s.rows("1:1001");
  s.column_range("", 4);
  s.average("T", "rows");
  s.plot("F", axes("   0  0.500000    ", "   0  0.400000    "));
  s.more("");
  const auto r = s.run({{"a.fits", file_of({ramp_image(4, 1100, {})})}}, 1);
  const auto curves = curves_in(r);
  ASSERT_EQ(curves.size(), 1U);
  // The average as summed in single precision, row by row.
  std::vector<double> y;
  for (int c = 1; c <= 4; ++c) {
    float sum = 0.0F;
    for (int row = 1; row <= 1001; ++row) sum = sum + static_cast<float>(1000 * row + c);
    y.push_back(sum / 1001.0F);
  }
  expect_affine(curves[0], sequence(4, 1.5, 1), y);
}

// A thousand curves, the most a plot holds, are plotted each on its own:
// seven colours in turn, the first, yellow, for rows 1, 8, 15, ...
TEST(FitstoolLinePlots, AThousandCurvesArePlotted) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.begin_one_map("R", 1000, 4);
  s.rows("1:1000");
  s.column_range("", 4);
  s.average("", "rows");
  s.plot("F", axes("   0  0.500000    ", "   6   400000.    "));
  s.more("");
  const auto r = s.run({{"a.fits", file_of({ramp_image(4, 1000, {})})}});
  EXPECT_EQ(curves_in(r).size(), 143U);
}

// An axis step of 0 would put every point on one x: a warning, and the
// pixel centres.  Blank (NaN) pixels break the curve, in averages too.
TEST(FitstoolLinePlots, ZeroStepFallsBackToPixelCentresAndBlankPixelsAreNotDrawn) {
  E2E_REQUIRE("fitstool");
  Hdu h = ramp_image(12, 3, {string_card("CTYPE1", "WAVELENGTH"), real_card("CDELT1", 0.0)});
  std::vector<double> v;
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 12; ++c) v.push_back(r == 2 && c == 6 ? std::nan("") : 1000.0 * r + c);
  }
  h.data = encode(-32, v);
  const std::string a = file_of({h});
  for (const bool average : {false, true}) {
    SCOPED_TRACE(average);
    Session s;
    s.begin_one_map("R", 3, 12);
    s.rows(average ? "1 2" : "2");
    s.column_range("", 12);
    s.d.raw(
        " WARNING!  The world coordinates of axis 1 are unusable (step 0 or not finite): "
        "pixel centres are plotted");
    s.d.raw(" Execution continues");
    if (average) s.average("T", "rows");
    s.plot("F", axes("   0   2.00000    ", "   0   4.00000    "));
    s.more("");
    const auto r = s.run({{"a.fits", a}});
    // Every point but column 6, against the pixel centres.
    Polyline drawn;
    for (const auto& c : curves_in(r)) drawn.insert(drawn.end(), c.begin(), c.end());
    const double base = average ? 1500 : 2000;
    std::vector<double> x, y;
    for (int c = 1; c <= 12; ++c) {
      if (c == 6) continue;
      x.push_back(c + 0.5);
      y.push_back(base + c);
    }
    expect_affine(drawn, x, y);
  }
}

// A file that cannot be opened ends the test without a plot (status 1).
TEST(FitstoolLinePlots, AFileThatCannotBeOpenedEndsTheTest) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.start();
  s.command("R");
  s.ask("Enter the filename:  (<CR> for default)", "FILE=", "none.fits");
  s.d.error("The chosen file does not exist");
  const auto r = s.run({}, 1);
  EXPECT_TRUE(other_files(r).empty());
}

// Several maps and command A: one map and its plane are asked for, and the
// cut goes through that plane.
TEST(FitstoolLinePlots, CutAtAnAngleThroughTheChosenMapAndPlane) {
  E2E_REQUIRE("fitstool");
  Session s;
  s.start();
  s.command("A");
  s.ask("Enter the filename:  (<CR> for default)", "FILE=", "m.fits");
  s.d.line("There are   2 maps in the file");
  s.d.reading(30, 40, "R4 ", 1);
  s.d.line("There is one plane in this map");
  s.ask("Enter the map number:  (default = 1)", "MAP=", "3");
  s.d.error("The map number must lie between 1 and 2");
  s.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  s.ask("Enter the plane number:  (default =1)", "PLANE=", "3");
  s.summary({{2, 20, 10}});
  s.centre("5.5 10.5");
  s.parameters("0 4");
  s.plot("F", axes("   0  0.800000    ", "   0  0.800000    "));
  s.more("");
  const auto r = s.run({{"m.fits", file_of({empty_primary(), ramp_image(40, 30, {}, false, 1),
                                            ramp_image(10, 20, {}, false, 2, 3)})}});
  // Columns 3 to 7 of row 10 of plane 3 of map 2.
  expect_one_curve(r, sequence(5, 1.5, 1), sequence(5, 200000 + 20000 + 10003, 1));
}

// ---------------------------------------------------------------------------
// Undefined pixels, lengths beyond the map and plot files that fail.

// An I2 map of 12 x 3 with BLANK -32768, BSCALE 0.1 and BZERO 3: stored
// 100 + c in row 1, 2000 c - 12000 in row 2, except column 6 of row 2
// (BLANK) and column 7 of row 2 (-32767, a defined value next to BLANK);
// every pixel of row 3 holds BLANK.
std::string blank_i2_map() {
  Hdu h = image(16, {12, 3});
  h.bscale = 0.1;
  h.bzero = 3.0;
  h.cards = {"BLANK   =               -32768"};
  std::vector<double> v;
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 12; ++c) {
      double stored = r == 1 ? 100.0 + c : 2000.0 * c - 12000.0;
      if (r == 3 || (r == 2 && c == 6)) stored = -32768;
      if (r == 2 && c == 7) stored = -32767;
      v.push_back(stored);
    }
  }
  return file_of({with_data(h, v)});
}

double i2_value(int r, int c) {
  if (r == 2 && c == 7) return 0.1 * -32767 + 3.0;
  return 0.1 * (r == 1 ? 100.0 + c : 2000.0 * c - 12000.0) + 3.0;
}

e2e::RunResult run_test2(const std::map<std::string, std::string>& files, const std::string& input) {
  return run_fitstool(files, "2\n" + input);
}

// A primary header that holds an image, followed by a table: map 0 is that
// image, offered after a line that says so at "MAPS=" (whose default "all",
// 0 and 1, holds the table and is refused) and at "MAP=".
TEST(FitstoolLinePlots, MapZeroIsThePrimaryImageWhereExtensionsFollow) {
  E2E_REQUIRE("fitstool");
  Hdu primary = ramp_image(40, 30, {});
  primary.extend = true;
  const std::string m = file_of({primary, bintable(8, {"abc", "def"})});
  const std::string opening = " There is one map in the file\n Reading from the file\n"
                              " There is one plane in this map\n"
                              " Map 0 is the primary header's image\n";
  const std::string maps_text = " Enter the map numbers:  (default = all)\n MAPS=";
  const auto rows = run_test2({{"m.fits", m}}, "R\nm.fits\n\n2\n0\n\n5\n\nF\n\n\n");
  ASSERT_TRUE(rows.exited_with(0)) << rows.describe();
  EXPECT_TRUE(fitstool_e2e::has(rows.out, opening + maps_text + "          0\n          1\n"
                                          " ERROR:  Map 1 holds no image pixels\n" + maps_text +
                                          " ERROR:  Map numbers must lie between 0 and 1\n" +
                                          maps_text + " There are    1 planes in this map\n"))
      << rows.out;
  EXPECT_TRUE(fitstool_e2e::has(
      rows.out, " Map number    0 contains   30 rows of   40 pixels in R4  format\n"));
  // Row 5 of map 0, its 40 columns.
  expect_one_curve(rows, sequence(40, 1.5, 1), sequence(40, 5001, 1));

  const std::string map_text = " Enter the map number:  (default = 1)\n MAP=";
  const auto cut = run_test2({{"m.fits", m}}, "A\nm.fits\n2\n1\n0\n20.5 5.5\n0 10\nF\n\n\n");
  ASSERT_TRUE(cut.exited_with(0)) << cut.describe();
  EXPECT_TRUE(fitstool_e2e::has(cut.out, opening + map_text +
                                             " ERROR:  The map number must lie between 0 and 1\n" +
                                             map_text + " ERROR:  Map 1 holds no image pixels\n" +
                                             map_text + " Reading from the file\n"))
      << cut.out;
  // Columns 15 to 25 of row 5 of map 0.
  expect_one_curve(cut, sequence(11, 1.5, 1), sequence(11, 5015, 1));
}

// BLANK pixels of an integer map are left out of rows, columns and cuts
// at an angle, as NaN pixels are; the value next to BLANK is drawn.
TEST(FitstoolLinePlots, BlankPixelsOfIntegerMapsAreNotDrawn) {
  E2E_REQUIRE("fitstool");
  const std::string a = blank_i2_map();
  struct Case {
    std::string input;
    std::vector<double> x, y;
  };
  const Case cases[] = {
      // Row 2, every column but 6.
      {"R\na.fits\n2\n\nF\n\n\n",
       {1.5, 2.5, 3.5, 4.5, 5.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5},
       {i2_value(2, 1), i2_value(2, 2), i2_value(2, 3), i2_value(2, 4), i2_value(2, 5),
        i2_value(2, 7), i2_value(2, 8), i2_value(2, 9), i2_value(2, 10), i2_value(2, 11),
        i2_value(2, 12)}},
      // Column 6, rows 1 to 3: row 1 only is defined, with row 1 of column 5.
      {"C\na.fits\n5 6\n1 2\n\nF\n\n\n", {}, {}},
      // A cut along row 2 from column 4 to column 8.
      {"A\na.fits\n6.5 2.5\n0 4\nF\n\n\n", {1.5, 2.5, 4.5, 5.5},
       {i2_value(2, 4), i2_value(2, 5), i2_value(2, 7), i2_value(2, 8)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = run_test2({{"a.fits", a}}, c.input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    Polyline drawn;
    const auto curves = curves_in(r);
    if (c.x.empty()) {
      // Two curves of two rows: column 5 whole (yellow), column 6 only at
      // row 1 (magenta, a lone point draws no line).
      ASSERT_EQ(curves.size(), 1U);
      EXPECT_EQ(curves[0].size(), 2U);
      EXPECT_TRUE(curves_in(r, "FF00FF").empty() || curves_in(r, "FF00FF")[0].size() <= 1U);
      continue;
    }
    for (const auto& l : curves) drawn.insert(drawn.end(), l.begin(), l.end());
    expect_affine(drawn, c.x, c.y);
  }
}

// A row, a column range or a cut whose pixels are all undefined: nothing
// to plot is said, no device is asked for and the run ends with status 1.
TEST(FitstoolLinePlots, AllUndefinedPixelsGiveNothingToPlot) {
  E2E_REQUIRE("fitstool");
  std::vector<double> nan_row(12 * 3, 1.0);
  for (int c = 0; c < 12; ++c) nan_row[static_cast<std::size_t>(24 + c)] = std::nan("");
  const std::string r4 = file_of({with_data(image(-32, {12, 3}), nan_row)});
  const std::string i2 = blank_i2_map();
  const struct {
    std::string file, input;
  } cases[] = {
      {i2, "R\na.fits\n3\n\n\n"},
      {i2, "R\na.fits\n3\n2 6\n\n"},
      {i2, "R\na.fits\n3 3\n\nT\n\n"},
      {i2, "C\na.fits\n6\n2 3\n\n"},
      {i2, "A\na.fits\n6.5 3.5\n0 4\n\n"},
      {r4, "R\na.fits\n3\n\n\n"},
      {r4, "A\na.fits\n6.5 3.5\n0 100\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = run_test2({{"a.fits", c.file}}, c.input);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_TRUE(holds(r.out, " ERROR:  The chosen pixels are all undefined: there is nothing to "
                             "plot\n More plotting with this file and command?"))
        << r.out;
    EXPECT_FALSE(holds(r.out, "DEVICES=")) << r.out;
    EXPECT_FALSE(holds(r.out, "END OF INPUT")) << r.out;
    EXPECT_EQ(other_files(r), std::vector<std::string>{"a.fits"});
  }
}

// A cut far longer than the map (1E30 pixels) runs across the map, as one
// just longer than the map does.
TEST(FitstoolLinePlots, ACutFarLongerThanTheMapRunsAcrossIt) {
  E2E_REQUIRE("fitstool");
  const std::string a = file_of({ramp_image(12, 5, {})});
  for (const std::string length : {"30", "1E30", "3E38"}) {
    SCOPED_TRACE(length);
    const auto r = run_test2({{"a.fits", a}}, "A\na.fits\n6.5 2.5\n0 " + length + "\nF\n\n\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    expect_one_curve(r, sequence(12, 1.5, 1), sequence(12, 2001, 1));
  }
}

// A plot file that cannot be written: no question about closing it, and
// the run ends with status 1 (the terminal's plot is still made).
TEST(FitstoolLinePlots, APlotFileThatCannotBeWrittenEndsWithStatusOne) {
  E2E_REQUIRE("fitstool");
  const std::string a = file_of({ramp_image(12, 5, {})});
  const struct {
    std::string folder, devices, error;
  } cases[] = {
      {"plot.plt", "F", " ERROR:  Cannot open plot.plt: Is a directory\n"},
      {"vect.rpl", "LPS", " ERROR:  Cannot open vect.rpl: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    const auto r =
        run_test2({{"a.fits", a}, {c.folder + "/keep", "x"}}, "R\na.fits\n2\n\n" + c.devices + "\n\n");
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_TRUE(holds(r.out, c.error)) << r.out;
    EXPECT_FALSE(holds(r.out, "CLOSE=")) << r.out;
    EXPECT_TRUE(holds(r.out, " More plotting with this file and command?")) << r.out;
    EXPECT_FALSE(holds(r.out, "END OF INPUT")) << r.out;
  }
}

// A map of two rows still asks which rows (only a map of one row plots its
// only row unasked).
TEST(FitstoolLinePlots, AMapOfTwoRowsAsksForTheRows) {
  E2E_REQUIRE("fitstool");
  const auto r = run_test2({{"a.fits", file_of({ramp_image(5, 2, {})})}}, "R\na.fits\n2\n\nF\n\n\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(holds(r.out, " Enter the row numbers:\n ROWS= Enter the start-column")) << r.out;
  expect_one_curve(r, sequence(5, 1.5, 1), sequence(5, 2001, 1));
  const auto one = run_test2({{"a.fits", file_of({ramp_image(5, 1, {})})}}, "R\na.fits\n\nF\n\n\n");
  ASSERT_TRUE(one.exited_with(0)) << one.describe();
  EXPECT_FALSE(holds(one.out, "ROWS=")) << one.out;
  expect_one_curve(one, sequence(5, 1.5, 1), sequence(5, 1001, 1));
}

}  // namespace
