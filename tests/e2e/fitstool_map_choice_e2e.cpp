// The map of a file test, on a file whose primary header holds no image and
// whose extensions follow (an image and a binary table): the row and area
// tests (1, 3, 5, 6) take at "MAP=" only the maps whose pixels they move,
// refusing map 0, the table and maps that do not exist before any other
// question; the header tests (12 to 16) take any map, a table's too,
// without an error about pixels they do not need.  (Where the primary
// header holds an image, map 0 is that image: fitstool_primary_image_e2e.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string map_text = "Enter the map number:  (default = 1)";

// A primary header without data, an IMAGE extension (R4, 2 x 2) and a
// binary table: maps 1 and 2, map 0 the primary header.
std::vector<Hdu> three_hdus() {
  const Hdu primary = empty_primary();
  Hdu second = image(-32, {2, 2}, false);
  const std::vector<double> values = {0.5, 1.5, 2.5, 3.5};
  second.data = encode(-32, values);
  Hdu table = bintable(8, {"abcdefgh", "ijklmnop"});
  table.cards.push_back(string_card("EXTNAME", "ROWS"));
  return {primary, second, table};
}

// "MAP=" answered 0, 2 (the table), 3 and -1, each refused, then 1.
void refused_maps(Dialogue& d) {
  d.line("There are   2 maps in the file");
  d.ask(map_text, "MAP=", "0");
  d.error("Map 0 is the primary header: choose a map from 1 to 2");
  d.ask(map_text, "MAP=", "2");
  d.error("Map 2 is not an image: its pixels cannot be read or written");
  for (const std::string wrong : {"3", "-1"}) {
    d.ask(map_text, "MAP=", wrong);
    d.error("Requested map does not exist");
  }
  d.ask(map_text, "MAP=", "1");
  d.reading(2, 2, "R4 ", 1);
  d.line("There is one plane in this map");
}
const std::string refused_input = "0\n2\n3\n-1\n1\n";

TEST(FitstoolMapChoice, ReadingARowRefusesMapsWithoutItsPixels) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = file_of(three_hdus());
  Dialogue d;
  d.start(1, "m.fits");
  refused_maps(d);
  d.ask("Enter the row number:  (default = 1)", "IROW=", "2");
  d.ask("Enter the start column and end column:", "COLUMNS=", "1 2");
  d.line("COLUMN       VALUE");
  d.raw("      1       2.500000    ");
  d.raw("      2       3.500000    ");
  const auto r = run_expecting({{"m.fits", bytes}}, "1\nm.fits\n" + refused_input + "2\n1 2\n",
                               0, d);
  EXPECT_EQ(r.file("m.fits"), bytes);
}

// Tests 3, 5 and 6 refuse the same maps before their own questions, then
// work on map 1 only.
TEST(FitstoolMapChoice, AreasAndWritesRefuseMapsWithoutTheirPixels) {
  E2E_REQUIRE("fitstool");
  const auto hdus = three_hdus();
  const std::string bytes = file_of(hdus);
  struct Case {
    int test;
    std::string answers;          // after the map
    std::vector<double> stored;   // map 1 afterwards
  };
  const Case cases[] = {
      {3, "1 2\n2 2\n", {0.5, 1.5, 2.5, 3.5}},
      {5, "2\n1 1\n9\n", {0.5, 1.5, 9, 3.5}},
      {6, "2 2\n1 2\n-4\n", {0.5, -4, 2.5, -4}},
  };
  for (const auto& c : cases) {
    const std::string opening =
        std::to_string(c.test) + "\n" + (c.test == 3 ? "" : "\n") + "m.fits\n";
    const auto r = run_fitstool({{"m.fits", bytes}}, opening + refused_input + c.answers);
    ASSERT_TRUE(r.exited_with(0)) << c.test << r.describe();
    Dialogue d;
    refused_maps(d);
    EXPECT_TRUE(has(r.out, d.screen)) << c.test << r.out;
    // Nothing of the test was asked before the map was settled.
    EXPECT_LT(r.out.find("Requested map does not exist"), r.out.find("COLUMNS=")) << c.test;
    if (c.test == 3) {
      EXPECT_TRUE(has(r.out, " ROW =    2\n COLUMN =    1    VALUE =    2.500000    \n"
                             " COLUMN =    2    VALUE =    3.500000    \n"))
          << r.out;
    }
    auto expected = hdus;
    expected[1].data = encode(-32, c.stored);
    EXPECT_EQ(r.file("m.fits"), file_of(expected)) << c.test;
    EXPECT_TRUE(verified_in(r, "m.fits"));
  }
}

// The header tests take map 0, an image and the table alike, and say
// nothing of pixels: test 13 on the table adds its card and ends with
// status 0.
TEST(FitstoolMapChoice, HeaderTestsOnATableSayNothingOfPixels) {
  E2E_REQUIRE("fitstool");
  const auto hdus = three_hdus();
  const std::string bytes = file_of(hdus);
  Dialogue d;
  d.start(13, "m.fits");
  d.line("There are   2 maps in the file");
  d.ask(map_text, "MAP=", "2");
  d.line("Reading from the file");
  d.line("There is one plane in this map");
  d.line("Enter a keyword choice:");
  d.line("     C = COMMENT (default)");
  d.line("     H = HISTORY");
  d.ask(" ", "KEYWORD_CHOICE=", "H");
  d.ask_default("Do you want to create/duplicate (T = default) or replace (F) a keycard?",
                "DUPLICATE=", echo_true);
  d.ask("Enter the text (up to 72 characters):", "STRING=", "sorted by name");
  const auto r = run_expecting({{"m.fits", bytes}}, "13\nm.fits\n2\nH\n\nsorted by name\n", 0, d);
  auto expected = hdus;
  expected[2].cards.push_back(raw_card("HISTORY sorted by name"));
  EXPECT_EQ(r.file("m.fits"), file_of(expected));
  EXPECT_TRUE(verified_in(r, "m.fits"));
  expect_astropy_change(bytes, r.file("m.fits"), 2, "add('HISTORY', 'sorted by name', '')");

  // Tests 12, 14 and 16 on the table; 14 on map 0.
  struct Case {
    std::string input;
    int hdu;
    std::string change;  // "" for the listing
  };
  const Case cases[] = {
      {"12\nm.fits\n2\n", 2, ""},
      {"14\nm.fits\n2\nAUTHOR\n\nAnn\nwho\n", 2, "add('AUTHOR', 'Ann', 'who')"},
      {"16\nm.fits\n2\nEXTNAME\n", 2, "drop('EXTNAME')"},
      {"14\nm.fits\n0\nAUTHOR\n\nAnn\nwho\n", 0, "add('AUTHOR', 'Ann', 'who')"},
  };
  for (const auto& c : cases) {
    const auto run = run_fitstool({{"m.fits", bytes}}, c.input);
    ASSERT_TRUE(run.exited_with(0)) << c.input << run.describe();
    EXPECT_FALSE(has(run.out, "ERROR")) << c.input << run.out;
    EXPECT_TRUE(verified_in(run, "m.fits"));
    if (c.change.empty()) {
      EXPECT_EQ(run.file("m.fits"), bytes);
      EXPECT_TRUE(has(run.out, "EXTNAME = 'ROWS    '"));
    } else {
      expect_astropy_change(bytes, run.file("m.fits"), c.hdu, c.change);
    }
  }
}

}  // namespace
