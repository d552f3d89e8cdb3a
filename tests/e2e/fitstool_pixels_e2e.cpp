// fitstool's row and area tests (1, 3, 5, 6) on real files: the printed
// values in their general-field layouts, the refused rows and ranges, and
// the bytes of every file written (only the pixels asked for change).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
// The test FITS writer is compiled into this suite directly: the suite links
// only the harness.
#include "tests/fits/fits_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
#include "tests/e2e/fitstool_e2e_common.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string row_text = "Enter the row number:  (default = 1)";
const std::string columns_text = "Enter the start column and end column:";
const std::string rows_text = "Enter the start row and end row:";
const std::string value_text = "Enter the value:";
const std::string storage_text = "Does the map storage exist?  (default = Y)";

// A 6 x 4 map of 16-bit integers, BSCALE 0.5, BZERO 100; the pixel of column
// c and row r stores 10 r + c - 20.
Hdu scaled_i2() {
  Hdu h = image(16, {6, 4});
  h.bscale = 0.5;
  h.bzero = 100.0;
  std::vector<double> v;
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 6; ++c) v.push_back(10 * r + c - 20);
  h.data = encode(16, v);
  return h;
}

TEST(FitstoolRowRead, PrintsScaledValuesInTheNarrowField) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = as_string(file_bytes({scaled_i2()}));
  const auto r = run_fitstool({{"a.fits", bytes}}, "1\na.fits\n3\n2,5\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start(1, "a.fits");
  d.one_map(4, 6, "I2 ");
  d.ask(row_text, "IROW=", "3");
  d.ask(columns_text, "COLUMNS=", "2,5");
  d.line("COLUMN       VALUE");
  d.raw("      2       106.0000    ");
  d.raw("      3       106.5000    ");
  d.raw("      4       107.0000    ");
  d.raw("      5       107.5000    ");
  expect_dialogue(r, d);
  EXPECT_EQ(r.file("a.fits"), bytes);
}

TEST(FitstoolRowRead, DoublePrecisionMapsUseTheWideField) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(-64, {3, 2});
  h.data = encode(-64, std::vector<double>{1, 2, 3, 1.0 / 3.0, -2.5e-12, 12345678.9});
  const std::string bytes = as_string(file_bytes({h}));
  const auto r = run_fitstool({{"d.fits", bytes}}, "1\nd.fits\n\n1,3\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start(1, "d.fits");
  d.one_map(2, 3, "R8 ");
  d.ask_default(row_text, "IROW=", echo_int_1);
  d.ask(columns_text, "COLUMNS=", "1,3");
  d.line("COLUMN       VALUE");
  d.raw("      1        1.000000000000000    ");
  d.raw("      2        2.000000000000000    ");
  d.raw("      3        3.000000000000000    ");
  expect_dialogue(r, d);

  const auto r2 = run_fitstool({{"d.fits", bytes}}, "1\nd.fits\n2\n1,3\n");
  ASSERT_TRUE(r2.exited_with(0)) << r2.describe();
  Dialogue d2;
  d2.start(1, "d.fits");
  d2.one_map(2, 3, "R8 ");
  d2.ask(row_text, "IROW=", "2");
  d2.ask(columns_text, "COLUMNS=", "1,3");
  d2.line("COLUMN       VALUE");
  d2.raw("      1       0.3333333333333333    ");
  d2.raw("      2      -0.2500000000000000E-11");
  d2.raw("      3        12345678.90000000    ");
  expect_dialogue(r2, d2);
  EXPECT_EQ(r2.file("d.fits"), bytes);
}

TEST(FitstoolRowRead, EmptyRangesPrintOnlyTheHeading) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = as_string(file_bytes({scaled_i2()}));
  for (const std::string columns : {"5,3", "4"}) {
    const auto r = run_fitstool({{"a.fits", bytes}}, "1\na.fits\n2\n" + columns + "\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    Dialogue d;
    d.start(1, "a.fits");
    d.one_map(4, 6, "I2 ");
    d.ask(row_text, "IROW=", "2");
    d.ask(columns_text, "COLUMNS=", columns);
    d.line("COLUMN       VALUE");
    expect_dialogue(r, d);
  }
}

// Rows and columns outside the map are refused before anything is read.
TEST(FitstoolRowRead, RowsAndColumnsOutsideTheMapAreAskedAgain) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = as_string(file_bytes({scaled_i2()}));
  const auto r = run_fitstool({{"a.fits", bytes}}, "1\na.fits\n9\n0\n4\n0,3\n2,7\n6,6\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start(1, "a.fits");
  d.one_map(4, 6, "I2 ");
  d.ask(row_text, "IROW=", "9");
  d.error("The row number must lie between 1 and 4");
  d.ask(row_text, "IROW=", "0");
  d.error("The row number must lie between 1 and 4");
  d.ask(row_text, "IROW=", "4");
  d.ask(columns_text, "COLUMNS=", "0,3");
  d.error("Columns must lie between 1 and 6");
  d.ask(columns_text, "COLUMNS=", "2,7");
  d.error("Columns must lie between 1 and 6");
  d.ask(columns_text, "COLUMNS=", "6,6");
  d.line("COLUMN       VALUE");
  d.raw("      6       113.0000    ");
  expect_dialogue(r, d);
}

// The imaginary plane of a complex map in a file of several maps; row and
// column numbers are the file's own.
TEST(FitstoolAreaRead, ListsRowByRowOnTheChosenPlane) {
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
  const auto r = run_fitstool({{"c.fits", bytes}}, "3\nc.fits\n2\n2\n2,3\n2:3\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start(3, "c.fits");
  d.line("There are   2 maps in the file");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  d.reading(3, 3, "C8 ", 2);
  d.line("There are    2 planes in this map");
  d.ask("Enter the plane number (real = 1, imaginary =2):  (default = 1)", "PLANE=", "2");
  d.ask(columns_text, "COLUMNS=", "2,3");
  d.ask(rows_text, "ROWS=", "2:3");
  d.raw(" ROW =    2");
  d.raw(" COLUMN =    2    VALUE =   -22.00000    ");
  d.raw(" COLUMN =    3    VALUE =   -23.00000    ");
  d.raw(" ROW =    3");
  d.raw(" COLUMN =    2    VALUE =   -32.00000    ");
  d.raw(" COLUMN =    3    VALUE =   -33.00000    ");
  expect_dialogue(r, d);
  EXPECT_EQ(r.file("c.fits"), bytes);
}

TEST(FitstoolAreaRead, AnEmptyRowRangePrintsNothingAndRowsOutsideAreRefused) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = as_string(file_bytes({scaled_i2()}));
  const auto r = run_fitstool({{"a.fits", bytes}}, "3\na.fits\n1,2\n2,5\n3,2\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start(3, "a.fits");
  d.one_map(4, 6, "I2 ");
  d.ask(columns_text, "COLUMNS=", "1,2");
  d.ask(rows_text, "ROWS=", "2,5");
  d.error("Rows must lie between 1 and 4");
  d.ask(rows_text, "ROWS=", "3,2");
  expect_dialogue(r, d);
}

// 32-bit integers above 2^24 with BZERO: the changed pixels hold exactly the
// value typed, every other byte of the file stays as it was.
TEST(FitstoolRowWrite, WritesOnlyTheChosenPixelsOfALargeIntegerMap) {
  E2E_REQUIRE("fitstool");
  auto make = [](std::vector<double> stored) {
    Hdu h = image(32, {5, 2});
    h.bscale = 1.0;
    h.bzero = 3.0;
    h.data = encode(32, stored);
    return as_string(file_bytes({h}));
  };
  std::vector<double> stored;
  for (int i = 0; i < 10; ++i) stored.push_back(16777217 + 2 * i);
  const std::string before = make(stored);
  const auto r = run_fitstool({{"i.fits", before}}, "5\n\ni.fits\n2\n2,3\n33554433\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.menu();
  d.itest(5);
  d.ask_default(storage_text, "IOFL=", echo_true);
  d.file("i.fits");
  d.one_map(2, 5, "I4 ");
  d.ask(row_text, "IROW=", "2");
  d.ask(columns_text, "COLUMNS=", "2,3");
  d.ask(value_text, "VALUE=", "33554433");
  expect_dialogue(r, d);
  stored[6] = stored[7] = 33554430;
  EXPECT_EQ(r.file("i.fits"), make(stored));
  EXPECT_TRUE(verified_in(r, "i.fits"));
}

// A scaled map whose stored values a read and write-back through 32-bit
// values would not keep: the untouched pixels keep their bytes.
TEST(FitstoolRowWrite, UntouchedPixelsOfAScaledMapKeepTheirBytes) {
  E2E_REQUIRE("fitstool");
  auto make = [](std::vector<double> stored) {
    Hdu h = image(16, {4, 1});
    h.bscale = 0.01;
    h.bzero = 1234567.0;
    h.data = encode(16, stored);
    return as_string(file_bytes({h}));
  };
  // 32-bit values near 1234567 are 0.125 apart: 12 stored steps.
  std::vector<double> stored{-32767, -12345, 1, 32765};
  const std::string before = make(stored);
  const auto r = run_fitstool({{"s.fits", before}}, "5\ny\ns.fits\n1\n3,3\n1234600\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  stored[2] = 3300;
  EXPECT_EQ(r.file("s.fits"), make(stored));
  // An empty range writes nothing.
  const auto r2 = run_fitstool({{"s.fits", before}}, "5\ny\ns.fits\n1\n2,1\n1234600\n");
  ASSERT_TRUE(r2.exited_with(0)) << r2.describe();
  EXPECT_EQ(r2.file("s.fits"), before);
}

// A value that the map's integers cannot hold after BSCALE and BZERO would
// be stored as the nearest limit: it is refused and asked again.
TEST(FitstoolRowWrite, ValuesTheMapCannotHoldAreAskedAgain) {
  E2E_REQUIRE("fitstool");
  auto make = [](std::vector<double> stored) {
    Hdu h = image(8, {3, 2});
    h.bscale = -2.0;
    h.bzero = 0.5;
    h.data = encode(8, stored);
    return as_string(file_bytes({h}));
  };
  std::vector<double> stored{1, 2, 3, 4, 5, 6};
  const auto r = run_fitstool({{"b.fits", make(stored)}}, "5\n\nb.fits\n2\n2,3\n7\n-600\n-3.5\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.menu();
  d.itest(5);
  d.ask_default(storage_text, "IOFL=", echo_true);
  d.file("b.fits");
  d.one_map(2, 3, "I1 ");
  d.ask(row_text, "IROW=", "2");
  d.ask(columns_text, "COLUMNS=", "2,3");
  for (const std::string v : {"7", "-600"}) {
    d.ask(value_text, "VALUE=", v);
    d.error("The value must lie between -509.5 and 0.5 for this map");
  }
  d.ask(value_text, "VALUE=", "-3.5");
  expect_dialogue(r, d);
  stored[4] = stored[5] = 2;
  EXPECT_EQ(r.file("b.fits"), make(stored));
  EXPECT_TRUE(verified_in(r, "b.fits"));
}

TEST(FitstoolRowWrite, AFileThatCannotBeOpenedStopsTheTest) {
  E2E_REQUIRE("fitstool");
  const auto r = run_fitstool({}, "5\n\nnone.fits\n1\n1,2\n5\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.menu();
  d.itest(5);
  d.ask_default(storage_text, "IOFL=", echo_true);
  d.file("none.fits");
  d.error("The chosen file does not exist");
  expect_dialogue(r, d);
  EXPECT_TRUE(other_files(r).empty());

  // Test 6 likewise, on a file that is not a FITS file.
  const std::string text = "1 2 3\n";
  const auto r6 = run_fitstool({{"t.dat", text}}, "6\n\nt.dat\n1,2\n1,2\n5\n");
  ASSERT_TRUE(r6.exited_with(0)) << r6.describe();
  EXPECT_EQ(r6.out.find("COLUMNS="), std::string::npos) << r6.out;
  EXPECT_EQ(r6.file("t.dat"), text);
}

// A new file: openfits creates it (zero data), then the row is written.
TEST(FitstoolRowWrite, CreatesANewFileAndWritesTheRow) {
  E2E_REQUIRE("fitstool");
  const auto r = run_fitstool({}, "5\nn\nnew.fits\n1\n3\n2\nR4\n1\n2\n2:3\n1.5\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  ASSERT_TRUE(r.files.count("new.fits")) << r.describe();
  const std::string bytes = r.file("new.fits");
  ASSERT_EQ(bytes.size(), 2 * record_size) << r.describe();
  EXPECT_TRUE(verified_in(r, "new.fits"));
  const auto data = decode(-32, as_bytes(bytes.substr(record_size, 24)));
  EXPECT_EQ(data, (std::vector<double>{0, 0, 0, 0, 1.5, 1.5}));
  EXPECT_NE(r.file("fort.49").find(" VALUE=1.5\n"), std::string::npos);
}

// 64-bit maps keep the typed value to the last bit.
TEST(FitstoolAreaWrite, DoublePrecisionOnTheImaginaryPlane) {
  E2E_REQUIRE("fitstool");
  auto make = [](std::vector<double> v) {
    Hdu h = image(-64, {2, 2, 2});
    h.cards = {string_card("CTYPE3", "COMPLEX")};
    h.data = encode(-64, v);
    return as_string(file_bytes({h}));
  };
  std::vector<double> v{1, 2, 3, 4, -1, -2, -3, -4};
  const auto r = run_fitstool({{"z.fits", make(v)}}, "6\n\nz.fits\n2\n1,1\n1,2\n0.1\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  v[4] = v[6] = 0.1;
  EXPECT_EQ(r.file("z.fits"), make(v));
  EXPECT_TRUE(verified_in(r, "z.fits"));

  const auto r1 = run_fitstool({{"z.fits", make(v)}}, "1\nz.fits\n2\n2\n1,2\n");
  ASSERT_TRUE(r1.exited_with(0)) << r1.describe();
  EXPECT_NE(r1.out.find(" COLUMN       VALUE\n"
                        "      1       0.1000000000000000    \n"
                        "      2       -4.000000000000000    \n"),
            std::string::npos)
      << r1.out;
}

// 32-bit integers are read through 64-bit values: nothing is lost before
// the value is brought to 7 digits.
TEST(FitstoolRowRead, LargeIntegersKeepTheirDigits) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(32, {2, 1});
  // 123456749 rounds to 0.1234567E+09; as a 32-bit float (123456752) it
  // would round up.
  h.data = encode(32, std::vector<double>{2147483647, -123456749});
  const auto r = run_fitstool({{"i.fits", as_string(file_bytes({h}))}}, "1\ni.fits\n\n1,2\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.file("fort.7").find(" COLUMN       VALUE\n"
                                  "      1      0.2147484E+10\n"
                                  "      2     -0.1234567E+09\n"),
            std::string::npos)
      << r.file("fort.7");
}

TEST(FitstoolAreaWrite, SetsTheRectangleOnly) {
  E2E_REQUIRE("fitstool");
  auto make = [](std::vector<double> v) {
    Hdu h = image(-32, {4, 3});
    h.data = encode(-32, v);
    return as_string(file_bytes({h}));
  };
  std::vector<double> v{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::string before = make(v);
  const auto r = run_fitstool({{"r.fits", before}}, "6\n\nr.fits\n2,3\n2,4\n2,3\n-7.25\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.menu();
  d.itest(6);
  d.ask_default(storage_text, "IOFL=", echo_true);
  d.file("r.fits");
  d.one_map(3, 4, "R4 ");
  d.ask(columns_text, "COLUMNS=", "2,3");
  d.ask(rows_text, "ROWS=", "2,4");
  d.error("Rows must lie between 1 and 3");
  d.ask(rows_text, "ROWS=", "2,3");
  d.ask(value_text, "VALUE=", "-7.25");
  expect_dialogue(r, d);
  v[5] = v[6] = v[9] = v[10] = -7.25;
  EXPECT_EQ(r.file("r.fits"), make(v));
  EXPECT_TRUE(verified_in(r, "r.fits"));

  // An empty column range writes nothing.
  const auto r2 = run_fitstool({{"r.fits", before}}, "6\n\nr.fits\n3,2\n1,3\n5\n");
  ASSERT_TRUE(r2.exited_with(0)) << r2.describe();
  EXPECT_EQ(r2.file("r.fits"), before);
}

// A map wider than 4096 pixels: the buffers follow the map.
TEST(FitstoolAreaWrite, MapsWiderThan4096Pixels) {
  E2E_REQUIRE("fitstool");
  constexpr int width = 5000;
  auto make = [](std::vector<double> v) {
    Hdu h = image(8, {width, 3});
    h.data = encode(8, v);
    return as_string(file_bytes({h}));
  };
  std::vector<double> v(3 * width);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i % 200);
  const std::string before = make(v);
  const auto r = run_fitstool({{"w.fits", before}}, "6\n\nw.fits\n4090,5000\n2,3\n9\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  for (int row = 2; row <= 3; ++row)
    for (int c = 4090; c <= width; ++c) v[static_cast<std::size_t>((row - 1) * width + c - 1)] = 9;
  const std::string after = make(v);
  EXPECT_EQ(r.file("w.fits"), after);
  EXPECT_TRUE(verified_in(r, "w.fits"));

  const auto r1 = run_fitstool({{"w.fits", after}}, "1\nw.fits\n3\n4088,5000\n");
  ASSERT_TRUE(r1.exited_with(0)) << r1.describe();
  const std::string listing = r1.file("fort.7");
  EXPECT_NE(listing.find("   4088       87.00000    \n   4089       88.00000    \n"
                         "   4090       9.000000    \n"),
            std::string::npos);
  EXPECT_NE(listing.find("   5000       9.000000    \n"), std::string::npos);
}

}  // namespace
