// fitstool's row and area tests (1, 3, 5, 6) on real files: the printed
// values in their general-field layouts, the refused rows, ranges and
// values, and the bytes of every file written (only the pixels asked for
// change), which fitsverify accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/e2e/fitstool_e2e_common.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string row_text = "Enter the row number:  (default = 1)";
const std::string columns_text = "Enter the start column and end column:";
const std::string rows_text = "Enter the start row and end row:";
const std::string value_text = "Enter the value:";
const std::string complex_plane_text =
    "Enter the plane number (real = 1, imaginary =2):  (default = 1)";

// One question of a pixel test: its answer ("" takes the default 1 of
// "IROW="), and the error that refuses it ("" when it is taken).
struct Answer {
  std::string keyword;
  std::string typed;
  std::string refusal;
};

std::string text_of(const std::string& keyword) {
  if (keyword == "IROW=") return row_text;
  if (keyword == "COLUMNS=") return columns_text;
  if (keyword == "ROWS=") return rows_text;
  return value_text;
}

// The questions in the log and the answers on standard input.
std::string answer_all(Dialogue& d, const std::vector<Answer>& answers) {
  std::string input;
  for (const auto& a : answers) {
    if (a.typed.empty()) {
      d.ask_default(text_of(a.keyword), a.keyword, echo_int_1);
    } else {
      d.ask(text_of(a.keyword), a.keyword, a.typed);
    }
    if (!a.refusal.empty()) d.error(a.refusal);
    input += a.typed + "\n";
  }
  return input;
}

// The answers that precede the file name: the test number, and for tests 5
// and 6 an empty line at "IOFL=" (the file exists).
std::string opening_input(int test, const std::string& name) {
  return std::to_string(test) + "\n" + (test == 5 || test == 6 ? "\n" : "") + name + "\n";
}

// A one-map image of the given stored values.
struct Image {
  int bitpix = -32;
  std::vector<std::int64_t> axes;
  std::optional<double> bscale;
  std::optional<double> bzero;
  std::vector<std::string> cards;

  std::string bytes(const std::vector<double>& stored) const {
    Hdu h = image(bitpix, axes);
    h.bscale = bscale;
    h.bzero = bzero;
    h.cards = cards;
    h.data = encode(bitpix, stored);
    return as_string(file_bytes({h}));
  }
  int columns() const { return static_cast<int>(axes[0]); }
  int rows() const { return axes.size() > 1 ? static_cast<int>(axes[1]) : 1; }
};

// A 6 x 4 map of 16-bit integers, BSCALE 0.5, BZERO 100; the pixel of column
// c and row r stores 10 r + c - 20.
const Image scaled_i2{16, {6, 4}, 0.5, 100.0, {}};
std::vector<double> scaled_i2_values() {
  std::vector<double> v;
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 6; ++c) v.push_back(10 * r + c - 20);
  return v;
}

// One run of a pixel test on a file of one map: the whole dialogue and
// listing are checked; afterwards the file holds the stored values it had
// with `change` applied (none for the reading tests), and passes fitsverify.
struct PixelCase {
  const char* what;
  int test;
  Image map;
  std::vector<double> stored;
  std::string code;
  int plane;  // 0: a map of one plane; 1 or 2: a complex map, the plane chosen
  std::vector<Answer> answers;
  std::vector<std::string> printed;  // lines after the questions
  std::function<void(std::vector<double>&)> change = {};  // on the stored values
};

void check_run(const PixelCase& c) {
  SCOPED_TRACE(c.what);
  Dialogue d;
  d.start(c.test, "p.fits");
  std::string input = opening_input(c.test, "p.fits");
  if (c.plane == 0) {
    d.one_map(c.map.rows(), c.map.columns(), c.code);
  } else {
    d.line("There is one map in the file");
    d.reading(c.map.rows(), c.map.columns(), c.code, 1);
    d.line("There are    2 planes in this map");
    d.ask(complex_plane_text, "PLANE=", std::to_string(c.plane));
    input += std::to_string(c.plane) + "\n";
  }
  input += answer_all(d, c.answers);
  for (const auto& line : c.printed) d.raw(line);
  const auto r = run_expecting({{"p.fits", c.map.bytes(c.stored)}}, input, 0, d);
  std::vector<double> after = c.stored;
  if (c.change) c.change(after);
  EXPECT_EQ(r.file("p.fits"), c.map.bytes(after));
  EXPECT_TRUE(verified_in(r, "p.fits"));
}

// A 4 x 1 map of 16-bit integers in tenths from 3 (BSCALE 0.1, BZERO 3)
// whose BLANK is -32768: an undefined pixel, then -3273.7, 3 and 3279.7.
const Image blank_i2{16, {4, 1}, 0.1, 3.0, {int_card("BLANK", -32768)}};
const std::vector<double> blank_i2_values{-32768, -32767, 0, 32767};
// Unsigned 16-bit integers (BZERO 32768) whose BLANK is stored -32768: the
// value 0 marks an undefined pixel.
const Image blank_u16{16, {3, 1}, {}, 32768.0, {int_card("BLANK", -32768)}};

// An undefined value in a general field of the given width.
std::string undefined(std::size_t width) { return std::string(width - 3, ' ') + "NaN"; }

TEST(FitstoolPixelRead, PrintsTheValuesAskedFor) {
  E2E_REQUIRE("fitstool");
  const Image r8{-64, {3, 2}, {}, {}, {}};
  const std::vector<double> r8_values{1, 2, 3, 1.0 / 3.0, -2.5e-12, 12345678.9};
  const std::string heading = " COLUMN       VALUE";
  const PixelCase cases[] = {
      {"scaled 16-bit integers, narrow field",
       1, scaled_i2, scaled_i2_values(), "I2 ", 0,
       {{"IROW=", "3", ""}, {"COLUMNS=", "2,5", ""}},
       {heading, "      2       106.0000    ", "      3       106.5000    ",
        "      4       107.0000    ", "      5       107.5000    "}},
      {"64-bit values, wide field, default row",
       1, r8, r8_values, "R8 ", 0,
       {{"IROW=", "", ""}, {"COLUMNS=", "1,3", ""}},
       {heading, "      1        1.000000000000000    ", "      2        2.000000000000000    ",
        "      3        3.000000000000000    "}},
      {"64-bit values in both notations",
       1, r8, r8_values, "R8 ", 0,
       {{"IROW=", "2", ""}, {"COLUMNS=", "1,3", ""}},
       {heading, "      1       0.3333333333333333    ", "      2      -0.2500000000000000E-11",
        "      3        12345678.90000000    "}},
      {"columns that list nothing are asked again",
       1, scaled_i2, scaled_i2_values(), "I2 ", 0,
       {{"IROW=", "2", ""},
        {"COLUMNS=", "5,3", "The end column cannot lie before the start column"},
        {"COLUMNS=", "3 -6", "The end column cannot lie before the start column"},
        {"COLUMNS=", "5,4", "The end column cannot lie before the start column"},
        {"COLUMNS=", "4", "Enter two numbers: the start column and the end column"},
        {"COLUMNS=", "5:1", "Enter two numbers: the start column and the end column"},
        {"COLUMNS=", "4,4", ""}},
       {heading, "      4       102.0000    "}},
      {"rows and columns outside the map are asked again",
       1, scaled_i2, scaled_i2_values(), "I2 ", 0,
       {{"IROW=", "9", "The row number must lie between 1 and 4"},
        {"IROW=", "0", "The row number must lie between 1 and 4"},
        {"IROW=", "4", ""},
        {"COLUMNS=", "0,3", "Columns must lie between 1 and 6"},
        {"COLUMNS=", "2,7", "Columns must lie between 1 and 6"},
        {"COLUMNS=", "6,6", ""}},
       {heading, "      6       113.0000    "}},
      // 123456749 rounds to 0.1234567E+09; as a 32-bit float (123456752)
      // it would round up: 32-bit integers are read as 64-bit values.
      {"32-bit integers keep their digits",
       1, Image{32, {2, 1}, {}, {}, {}}, {2147483647, -123456749}, "I4 ", 0,
       {{"IROW=", "", ""}, {"COLUMNS=", "1,2", ""}},
       {heading, "      1      0.2147484E+10", "      2     -0.1234567E+09"}},
      {"an area row by row, the file's own numbers",
       3, scaled_i2, scaled_i2_values(), "I2 ", 0,
       {{"COLUMNS=", "5,6", ""}, {"ROWS=", "3:4", ""}},
       {" ROW =    3", " COLUMN =    5    VALUE =    107.5000    ",
        " COLUMN =    6    VALUE =    108.0000    ", " ROW =    4",
        " COLUMN =    5    VALUE =    112.5000    ", " COLUMN =    6    VALUE =    113.0000    "}},
      // Two columns of three rows of a 4 x 3 map of 0 .. 11: each row's
      // own pixels, in an area of more rows than columns.
      {"an area of two columns and three rows",
       3, Image{16, {4, 3}, {}, {}, {}}, ramp(12), "I2 ", 0,
       {{"COLUMNS=", "1,2", ""}, {"ROWS=", "1,3", ""}},
       {" ROW =    1", " COLUMN =    1    VALUE =   0.0000000    ",
        " COLUMN =    2    VALUE =    1.000000    ", " ROW =    2",
        " COLUMN =    1    VALUE =    4.000000    ", " COLUMN =    2    VALUE =    5.000000    ",
        " ROW =    3", " COLUMN =    1    VALUE =    8.000000    ",
        " COLUMN =    2    VALUE =    9.000000    "}},
      {"an empty row range prints nothing; rows outside are refused",
       3, scaled_i2, scaled_i2_values(), "I2 ", 0,
       {{"COLUMNS=", "1,2", ""}, {"ROWS=", "2,5", "Rows must lie between 1 and 4"},
        {"ROWS=", "3,2", ""}},
       {}},
      {"an empty column range prints the row lines only",
       3, scaled_i2, scaled_i2_values(), "I2 ", 0,
       {{"COLUMNS=", "2,1", ""}, {"ROWS=", "1,2", ""}},
       {" ROW =    1", " ROW =    2"}},
      // Undefined pixels: NaN of a floating-point map, BLANK of an integer
      // one, printed alike; the pixel next to BLANK is a value.
      {"a NaN pixel of 32-bit floating point",
       1, Image{-32, {2, 1}, {}, {}, {}}, {std::nan(""), -1.5}, "R4 ", 0,
       {{"IROW=", "", ""}, {"COLUMNS=", "1,2", ""}},
       {heading, "      1    " + undefined(15), "      2      -1.500000    "}},
      {"a BLANK pixel of scaled 16-bit integers",
       1, blank_i2, blank_i2_values, "I2 ", 0,
       {{"IROW=", "", ""}, {"COLUMNS=", "1,4", ""}},
       {heading, "      1    " + undefined(15), "      2      -3273.700    ",
        "      3       3.000000    ", "      4       3279.700    "}},
      {"a BLANK pixel of 32-bit integers",
       1, Image{32, {3, 1}, {}, {}, {int_card("BLANK", -2147483647 - 1)}},
       {-2147483648.0, -2147483647, 16777217}, "I4 ", 0,
       {{"IROW=", "", ""}, {"COLUMNS=", "1,3", ""}},
       {heading, "      1    " + undefined(15), "      2     -0.2147484E+10",
        "      3      0.1677722E+08"}},
      {"a BLANK pixel of bytes in an area",
       3, Image{8, {2, 2}, {}, {}, {int_card("BLANK", 255)}}, {255, 254, 0, 255}, "I1 ", 0,
       {{"COLUMNS=", "1,2", ""}, {"ROWS=", "1,2", ""}},
       {" ROW =    1", " COLUMN =    1    VALUE = " + undefined(15),
        " COLUMN =    2    VALUE =    254.0000    ", " ROW =    2",
        " COLUMN =    1    VALUE =   0.0000000    ", " COLUMN =    2    VALUE = " + undefined(15)}},
      {"BLANK pixels of unsigned 16-bit integers in an area",
       3, blank_u16, {-32768, -32767, 32767}, "I2 ", 0,
       {{"COLUMNS=", "1,3", ""}, {"ROWS=", "1,1", ""}},
       {" ROW =    1", " COLUMN =    1    VALUE = " + undefined(15),
        " COLUMN =    2    VALUE =    1.000000    ",
        " COLUMN =    3    VALUE =    65535.00    "}},
  };
  for (const auto& c : cases) check_run(c);
}

// The imaginary plane of a complex map in a file of several maps.
TEST(FitstoolPixelRead, AreaOfTheChosenPlaneOfTheChosenMap) {
  E2E_REQUIRE("fitstool");
  Hdu a = image(16, {4, 3}, false);
  Hdu c = image(-32, {3, 3, 2}, false);
  c.cards = {string_card("CTYPE3", "COMPLEX")};
  std::vector<double> v;
  for (int p = 1; p <= 2; ++p)
    for (int r = 1; r <= 3; ++r)
      for (int col = 1; col <= 3; ++col) v.push_back(p == 1 ? col + 10 * r : -(col + 10 * r));
  c.data = encode(-32, v);
  const std::string bytes = as_string(file_bytes({empty_primary(), a, c}));
  Dialogue d;
  d.start(3, "c.fits");
  d.line("There are   2 maps in the file");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  d.reading(3, 3, "C8 ", 2);
  d.line("There are    2 planes in this map");
  d.ask(complex_plane_text, "PLANE=", "2");
  d.ask(columns_text, "COLUMNS=", "2,3");
  d.ask(rows_text, "ROWS=", "2:3");
  d.raw(" ROW =    2");
  d.raw(" COLUMN =    2    VALUE =   -22.00000    ");
  d.raw(" COLUMN =    3    VALUE =   -23.00000    ");
  d.raw(" ROW =    3");
  d.raw(" COLUMN =    2    VALUE =   -32.00000    ");
  d.raw(" COLUMN =    3    VALUE =   -33.00000    ");
  const auto r = run_expecting({{"c.fits", bytes}}, "3\nc.fits\n2\n2\n2,3\n2:3\n", 0, d);
  EXPECT_EQ(r.file("c.fits"), bytes);
}

const std::string blank_refusal =
    "The value would be stored as BLANK, the mark of an undefined pixel, in this map";

TEST(FitstoolPixelWrite, ChangesOnlyThePixelsAskedFor) {
  E2E_REQUIRE("fitstool");
  const PixelCase cases[] = {
      // 32-bit integers above 2^24 with BZERO: through 32-bit floating
      // point the value typed and the pixels around it would change.
      {"32-bit integers above 2^24",
       5, Image{32, {5, 2}, 1.0, 3.0, {}}, ramp(10, 16777217, 2), "I4 ", 0,
       {{"IROW=", "2", ""}, {"COLUMNS=", "2,3", ""}, {"VALUE=", "33554433", ""}},
       {}, [](std::vector<double>& v) { v[6] = v[7] = 33554430; }},
      // Values near 1234567 are 0.125 apart as 32-bit floating point, 12
      // stored steps: a read and write-back of the row would move them.
      {"a scaled map whose values 32-bit floating point cannot keep",
       5, Image{16, {4, 1}, 0.01, 1234567.0, {}}, {-32767, -12345, 1, 32765}, "I2 ", 0,
       {{"IROW=", "1", ""}, {"COLUMNS=", "3,3", ""}, {"VALUE=", "1234600", ""}},
       {}, [](std::vector<double>& v) { v[2] = 3300; }},
      {"an empty column range writes nothing",
       5, Image{16, {4, 1}, 0.01, 1234567.0, {}}, {-32767, -12345, 1, 32765}, "I2 ", 0,
       {{"IROW=", "1", ""}, {"COLUMNS=", "2,1", ""}, {"VALUE=", "1234600", ""}},
       {}, {}},
      // Beyond the byte range after BSCALE -2 and BZERO 0.5 a value would be
      // stored as the nearest limit.
      {"values the map's integers cannot hold are asked again",
       5, Image{8, {3, 2}, -2.0, 0.5, {}}, {1, 2, 3, 4, 5, 6}, "I1 ", 0,
       {{"IROW=", "2", ""}, {"COLUMNS=", "2,3", ""},
        {"VALUE=", "7", "The value must lie between -509.5 and 0.5 for this map"},
        {"VALUE=", "-600", "The value must lie between -509.5 and 0.5 for this map"},
        {"VALUE=", "-3.5", ""}},
       {}, [](std::vector<double>& v) { v[4] = v[5] = 2; }},
      {"values beyond the range of 32-bit pixels after BSCALE are asked again",
       6, Image{-32, {2, 1}, 1e-30, {}, {}}, {1, 2}, "R4 ", 0,
       {{"COLUMNS=", "1,1", ""}, {"ROWS=", "1,1", ""},
        {"VALUE=", "1E10",
         "The value is too large for the 32-bit floating-point pixels of this map"},
        {"VALUE=", "0", ""}},
       {}, [](std::vector<double>& v) { v[0] = 0; }},
      {"values beyond the range of 64-bit pixels after BSCALE are asked again",
       6, Image{-64, {2, 1}, 1e-300, {}, {}}, {1, 2}, "R8 ", 0,
       {{"COLUMNS=", "2,2", ""}, {"ROWS=", "1,1", ""},
        {"VALUE=", "1E10", "The value is too large for the pixels of this map"},
        {"VALUE=", "0", ""}},
       {}, [](std::vector<double>& v) { v[1] = 0; }},
      {"a rectangle of 32-bit floating point, rows outside refused",
       6, Image{-32, {4, 3}, {}, {}, {}}, ramp(12, 1, 1), "R4 ", 0,
       {{"COLUMNS=", "2,3", ""}, {"ROWS=", "2,4", "Rows must lie between 1 and 3"},
        {"ROWS=", "2,3", ""}, {"VALUE=", "-7.25", ""}},
       {}, [](std::vector<double>& v) { v[5] = v[6] = v[9] = v[10] = -7.25; }},
      {"an empty column range of an area writes nothing",
       6, Image{-32, {4, 3}, {}, {}, {}}, ramp(12, 1, 1), "R4 ", 0,
       {{"COLUMNS=", "3,2", ""}, {"ROWS=", "1,3", ""}, {"VALUE=", "5", ""}},
       {}, {}},
      // A value stored as BLANK would make the pixel undefined: refused,
      // also when it only rounds to BLANK.
      {"a value on BLANK of scaled 16-bit integers is asked again",
       5, blank_i2, blank_i2_values, "I2 ", 0,
       {{"IROW=", "", ""}, {"COLUMNS=", "3,4", ""},
        {"VALUE=", "-3273.8", blank_refusal},
        {"VALUE=", "-3273.78", blank_refusal},
        {"VALUE=", "-3273.7", ""}},
       {}, [](std::vector<double>& v) { v[2] = v[3] = -32767; }},
      {"a value on BLANK of unsigned 16-bit integers is asked again",
       6, blank_u16, {-32768, 0, 32767}, "I2 ", 0,
       {{"COLUMNS=", "2,3", ""}, {"ROWS=", "1,1", ""},
        {"VALUE=", "0", blank_refusal},
        {"VALUE=", "0.5", blank_refusal},
        {"VALUE=", "0.6", ""}},
       {}, [](std::vector<double>& v) { v[1] = v[2] = -32767; }},
      {"a value on BLANK of 32-bit integers is asked again",
       6, Image{32, {2, 1}, {}, {}, {int_card("BLANK", 7)}}, {1, 2}, "I4 ", 0,
       {{"COLUMNS=", "1,1", ""}, {"ROWS=", "1,1", ""},
        {"VALUE=", "7", blank_refusal},
        {"VALUE=", "8", ""}},
       {}, [](std::vector<double>& v) { v[0] = 8; }},
      {"64-bit values to the last bit, on the imaginary plane",
       6, Image{-64, {2, 2, 2}, {}, {}, {string_card("CTYPE3", "COMPLEX")}},
       {1, 2, 3, 4, -1, -2, -3, -4}, "C16", 2,
       {{"COLUMNS=", "1,1", ""}, {"ROWS=", "1,2", ""}, {"VALUE=", "0.1", ""}},
       {}, [](std::vector<double>& v) { v[4] = v[6] = 0.1; }},
  };
  for (const auto& c : cases) check_run(c);
}

// Tests 5 and 6 stop, as tests 1 and 3 do, when the file cannot be opened.
TEST(FitstoolPixelWrite, AFileThatCannotBeOpenedStopsTheTest) {
  E2E_REQUIRE("fitstool");
  struct Case {
    int test;
    std::map<std::string, std::string> files;
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {5, {}, "none.fits", "The chosen file does not exist"},
      {6, {{"t.dat", "1 2 3\n"}}, "t.dat", "The file is not a FITS file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    Dialogue d;
    d.start(c.test, c.name);
    d.error(c.error);
    const auto r = run_expecting(c.files, opening_input(c.test, c.name) + "1\n1,2\n1,2\n5\n", 1, d);
    EXPECT_EQ(other_files(r).size(), c.files.size());
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(r.file(name), bytes);
  }
}

// A new file: openfits creates it (zero data), then the row is written.
TEST(FitstoolPixelWrite, CreatesANewFileAndWritesTheRow) {
  E2E_REQUIRE("fitstool");
  Dialogue d;
  d.menu();
  d.itest(5);
  d.ask("Does the map storage exist?  (default = Y)", "IOFL=", "n");
  d.file("new.fits");
  d.line("Creating new file");
  d.ask("Enter the number of maps desired in the new file:  (default = 1)", "NUMBER_OF_MAPS=",
        "1");
  d.ask("Enter the number of columns for the new file:", "NUMBER_OF_COLUMNS=", "3");
  d.ask("Enter the number of rows for the new file:", "NUMBER_OF_ROWS=", "2");
  for (const char* l : {"Enter the data format to use:", "     I1 = Unsigned 8-bit integer",
                        "     I2 = 16-bit twos-complement binary integer",
                        "     I4 = 32-bit twos-complement binary integer",
                        "     R4 = IEEE single precision floating point (default)",
                        "     R8 = IEEE double precision floating point",
                        "     C8 = Complex - real and imaginary are R4",
                        "    C16 = Complex - real and imaginary are R8"}) {
    d.line(l);
  }
  d.ask(" ", "DATA_FORMAT=", "R4");
  d.ask("Enter the number of planes for the new file (default = 1):", "NUMBER_OF_PLANES=", "1");
  d.ask(row_text, "IROW=", "2");
  d.ask(columns_text, "COLUMNS=", "2:3");
  d.ask(value_text, "VALUE=", "1.5");
  const auto r =
      run_expecting({}, "5\nn\nnew.fits\n1\n3\n2\nR4\n1\n2\n2:3\n1.5\n", 0, d);

  const auto blank_comment = [](const std::string& keyword, const std::string& value) {
    return raw_card((keyword + "        ").substr(0, 8) + "= " +
                    std::string(20 - value.size(), ' ') + value + " / ");
  };
  Bytes expected = records_of_cards({
      raw_card("SIMPLE  =                    T / Standard FITS file"),
      blank_comment("BITPIX", "-32"),
      blank_comment("NAXIS", "3"),
      blank_comment("NAXIS1", "3"),
      blank_comment("NAXIS2", "2"),
      blank_comment("NAXIS3", "1"),
      end_card(),
  });
  Bytes data = encode(-32, std::vector<double>{0, 0, 0, 0, 1.5, 1.5});
  data.resize(record_size);
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(r.file("new.fits"), as_string(expected));
  EXPECT_TRUE(verified_in(r, "new.fits"));
}

// A map wider than 4096 pixels: the buffers follow the map.
TEST(FitstoolPixelWrite, MapsWiderThan4096Pixels) {
  E2E_REQUIRE("fitstool");
  constexpr int width = 5000;
  const Image wide{8, {width, 3}, {}, {}, {}};
  std::vector<double> v(3 * width);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i % 200);
  const auto r = run_fitstool({{"w.fits", wide.bytes(v)}}, "6\n\nw.fits\n4090,5000\n2,3\n9\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  for (int row = 2; row <= 3; ++row)
    for (int c = 4090; c <= width; ++c) v[static_cast<std::size_t>((row - 1) * width + c - 1)] = 9;
  const std::string after = wide.bytes(v);
  EXPECT_EQ(r.file("w.fits"), after);
  EXPECT_TRUE(verified_in(r, "w.fits"));

  const auto r1 = run_fitstool({{"w.fits", after}}, "1\nw.fits\n3\n4088,5000\n");
  ASSERT_TRUE(r1.exited_with(0)) << r1.describe();
  // Row 3 stores (column - 1) modulo 200 left of column 4090, 9 from there.
  std::string listing =
      " COLUMN       VALUE\n   4088       87.00000    \n   4089       88.00000    \n";
  for (int c = 4090; c <= width; ++c) listing += "   " + Dialogue::i4(c) + "       9.000000    \n";
  const std::string log = r1.file("fort.7");
  ASSERT_GE(log.size(), listing.size());
  EXPECT_EQ(log.substr(log.size() - listing.size()), listing);
  EXPECT_TRUE(r1.out.ends_with(listing));
}

}  // namespace
