// fitstool's choice of input maps: a map whose header declares more data
// than the file holds (or than any size can count) is refused at once,
// before any output is asked for; the default "all" takes every image map
// and leaves tables out with a note.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

// A header declaring 2147483647 x 2147483647 x 3 doubles, and one record of
// data: the product of the sizes does not fit in 64 bits.
std::string huge_declared() {
  Hdu h = image(-64, {2147483647, 2147483647, 3});
  const auto cards = header_cards(h);
  return as_string(records_of_cards(cards)) + std::string(2880, '\0');
}

// A map of 4 x 3 R4 pixels that declares 4 x 300 and holds one record.
std::string short_data() {
  Hdu h = image(-32, {4, 300});
  const auto cards = header_cards(h);
  return as_string(records_of_cards(cards)) + std::string(2880, '\0');
}

struct RefusedCase {
  const char* name;
  std::string file;
  std::string input;  // after the test number
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MapDataNotInFile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MapDataNotInFile, RefusedBeforeAnyOutputIsAskedFor) {
  E2E_REQUIRE("fitstool");
  const RefusedCase& c = GetParam();
  const auto r = run_fitstool({{"in.fits", c.file}}, c.input + "out.fits\n1\n1\n1\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(has(r.out, " ERROR:  " + c.error + "\n")) << r.out;
  EXPECT_FALSE(has(r.out, "FILE_OUT=")) << r.out;
  EXPECT_FALSE(has(r.out, "would be too large")) << r.out;
  EXPECT_FALSE(has(r.out, "END OF INPUT")) << r.out;
  EXPECT_EQ(r.file("in.fits"), c.file);
  EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
}

const std::string not_held = "The file does not hold the data of map 1 that its header declares";

INSTANTIATE_TEST_SUITE_P(
    Fitstool, MapDataNotInFile,
    ::testing::Values(
        RefusedCase{"turn_huge", huge_declared(), "7\n1\nin.fits\n", not_held},
        RefusedCase{"crop_huge", huge_declared(), "9\nin.fits\n", not_held},
        RefusedCase{"planes_huge", huge_declared(), "11\nin.fits\n", not_held},
        RefusedCase{"arithmetic_huge", huge_declared(), "8\nin.fits\n1\n",
                    "The chosen map holds no image pixels that can be read"},
        RefusedCase{"turn_short", short_data(), "7\n1\nin.fits\n", not_held},
        RefusedCase{"planes_short", short_data(), "11\nin.fits\n", not_held}),
    [](const auto& info) { return std::string(info.param.name); });

// Two images around a binary table.
std::string images_around_a_table() {
  return file_of({empty_primary(), with_data(image(-32, {2, 2}, false), {1, 2, 3, 4}),
                  bintable(4, {"abcd", "efgh"}),
                  with_data(image(-32, {2, 2}, false), {5, 6, 7, 8})});
}

const std::string table_note = " Map 2 is not an image: all leaves it out\n";

// Test 10: "all" copies the two images and leaves the table out.
TEST(FitstoolMapChoice, AllCopiesEveryImageMapAndLeavesTablesOut) {
  E2E_REQUIRE("fitstool");
  const std::string in = images_around_a_table();
  const auto r = run_fitstool({{"in.fits", in}}, "10\nin.fits\n\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(has(r.out, table_note + " Enter the input map numbers:  (default = all)\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, " Writing map    1\n Writing map    3\n")) << r.out;
  EXPECT_FALSE(has(r.out, "Writing map    2")) << r.out;
  EXPECT_TRUE(has(r.file("fort.49"), " MAPS_IN=\n          1\n          3\n")) << r.file("fort.49");
  EXPECT_TRUE(verified_in(r, "out.fits"));
  expect_python({{"out.fits", r.file("out.fits")}},
                "assert len(fits.open('out.fits')) == 3\n"
                "same(data('out.fits', 1).ravel(), np.array([1, 2, 3, 4], '>f4'), 'first')\n"
                "same(data('out.fits', 2).ravel(), np.array([5, 6, 7, 8], '>f4'), 'second')\n");
}

// Test 11: "all" stacks the two images as planes; the table is not
// refused.
TEST(FitstoolMapChoice, AllStacksEveryImageMapAsPlanes) {
  E2E_REQUIRE("fitstool");
  const std::string in = images_around_a_table();
  const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n\nN\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(has(r.out, table_note)) << r.out;
  EXPECT_FALSE(has(r.out, "ERROR")) << r.out;
  EXPECT_TRUE(verified_in(r, "out.fits"));
  expect_python({{"out.fits", r.file("out.fits")}},
                "same(data('out.fits', 0).ravel(), np.array([1, 2, 3, 4, 5, 6, 7, 8], '>f4'), "
                "'planes')\n");
}

// A file whose only extensions are tables has no map for "all".
TEST(FitstoolMapChoice, AFileOfTablesHasNoMapForAll) {
  E2E_REQUIRE("fitstool");
  const std::string in =
      file_of({empty_primary(), bintable(4, {"abcd"}), bintable(4, {"efgh"})});
  const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(has(r.out, " ERROR:  The file holds no image map\n")) << r.out;
  EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
}

}  // namespace
