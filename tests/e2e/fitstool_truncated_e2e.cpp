// fitstool on a file cut short inside its data: every path names it the
// same way ("The file ends before the data of map 1"), tests 1 and 3 say
// from which pixel on those asked for are missing and list the pixels the
// file holds, and nothing writes into the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string truncated = " ERROR:  The file ends before the data of map 1\n";

// A 10 x 5 image of 16-bit integers 1 .. 50, cut after its 24th pixel: rows
// 1 and 2 whole, columns 1-4 of row 3.
std::string cut_image() {
  Hdu h = image(16, {10, 5});
  h.data = encode(16, ramp(50, 1));
  const std::string whole = as_string(file_bytes({h}));
  return whole.substr(0, 2880 + 24 * 2);
}

// The listing line of test 1 for one column, as the program prints it.
std::string row_line(int column, int value) {
  return "   " + Dialogue::i4(column) + "       " + std::to_string(value) + ".00000    \n";
}

// The listing line of test 3 for one column.
std::string area_line(int column, int value) {
  return " COLUMN =" + Dialogue::pad(std::to_string(column), 5) + "    VALUE =    " +
         std::to_string(value) + ".00000    \n";
}

TEST(FitstoolTruncated, ReadingARowCutShortListsWhatIsThere) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = cut_image();
  const auto r = run_fitstool({{"t.fits", bytes}}, "1\nt.fits\n3\n1,10\n");
  EXPECT_TRUE(has(r.out, truncated)) << r.describe();
  const std::string values = " COLUMN       VALUE\n" + row_line(1, 21) + row_line(2, 22) +
                             row_line(3, 23) + row_line(4, 24);
  EXPECT_TRUE(has(r.out, " ERROR:  The file ends before the data of map 1: the pixels asked for "
                         "are missing from column 5 of row 3 on\n"))
      << r.out;
  EXPECT_TRUE(r.out.ends_with(values)) << r.out;
  EXPECT_FALSE(has(r.out, "not a FITS file"));
  EXPECT_EQ(r.file("t.fits"), bytes);

  // A row wholly beyond the end: the heading only, after the message.
  const auto beyond = run_fitstool({{"t.fits", bytes}}, "1\nt.fits\n4\n2,3\n");
  EXPECT_TRUE(has(beyond.out, "are missing from column 2 of row 4 on\n")) << beyond.out;
  EXPECT_TRUE(beyond.out.ends_with("missing from column 2 of row 4 on\n COLUMN       VALUE\n"))
      << beyond.out;
}

TEST(FitstoolTruncated, ReadingAnAreaCutShortListsWhatIsThere) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = cut_image();
  const auto r = run_fitstool({{"t.fits", bytes}}, "3\nt.fits\n2,6\n2,4\n");
  std::string expected =
      " ERROR:  The file ends before the data of map 1: the pixels asked for are missing from "
      "column 5 of row 3 on\n ROW =    2\n";
  for (int c = 2; c <= 6; ++c) expected += area_line(c, 10 + c);
  expected += " ROW =    3\n";
  for (int c = 2; c <= 4; ++c) expected += area_line(c, 20 + c);
  EXPECT_TRUE(r.out.ends_with(expected)) << r.out;
  EXPECT_EQ(r.file("t.fits"), bytes);
}

// Writing: into the pixels that are missing (test 5 on the existing map),
// and adding a map (test 6 with new map storage).  Both name the file as
// the reading tests do and leave it as it was.
TEST(FitstoolTruncated, WritesAreRefusedByTheSameName) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = cut_image();
  const auto row = run_fitstool({{"t.fits", bytes}}, "5\n\nt.fits\n4\n1,10\n7\n");
  EXPECT_TRUE(has(row.out, truncated)) << row.describe();
  EXPECT_TRUE(has(row.out, " ERROR:  The file ends before the data of map 1: these pixels were "
                           "not written in WRFITSXY\n"))
      << row.out;
  EXPECT_EQ(row.file("t.fits"), bytes);

  const auto added = run_fitstool({{"t.fits", bytes}}, "6\nN\nt.fits\n2\n\n\n\n\n");
  EXPECT_TRUE(has(added.out, truncated)) << added.describe();
  EXPECT_TRUE(has(added.out, " ERROR:  The file ends before the data of map 1; the file was not "
                             "changed\n"))
      << added.out;
  for (const auto& r : {&row, &added}) {
    EXPECT_FALSE(has(r->out, "not a FITS file")) << r->out;
    EXPECT_FALSE(has(r->out, "does not end with")) << r->out;
  }
  EXPECT_EQ(added.file("t.fits"), bytes);
}

}  // namespace
