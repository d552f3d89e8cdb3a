// fitstool's start-up as a user meets it: the menu, the test number, the
// file of the file tests, the map rule and the tests that later versions
// add.  Terminal text, "fort.7", "fort.49" and every file checked byte for
// byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.hpp"
// The test FITS writer is compiled into this suite directly: the suite links
// only the harness.
#include "tests/fits/fits_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
#include "tests/e2e/fitstool_e2e_common.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

std::string small_image() {
  Hdu h = image(16, {4, 3});
  std::vector<double> v(12);
  for (int i = 0; i < 12; ++i) v[static_cast<std::size_t>(i)] = i + 1;
  h.data = encode(16, v);
  return as_string(file_bytes({h}));
}

// Two images, the second of four axes.
std::string four_axis_file() {
  Hdu a = image(16, {4, 3}, false);
  Hdu b = image(-32, {2, 2, 2, 2}, false);
  b.cards = {string_card("OBJECT", "cube")};
  return as_string(file_bytes({empty_primary(), a, b}));
}

TEST(FitstoolStartup, EmptyAnswerRunsTestOneAndStopsForAMissingFile) {
  E2E_REQUIRE("fitstool");
  const auto r = run_fitstool({}, "\nnosuch.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.menu();
  d.ask_default(" ", "ITEST=", echo_int_1);
  d.file("nosuch.fits");
  d.error("The chosen file does not exist");
  expect_dialogue(r, d);
  EXPECT_TRUE(other_files(r).empty());
}

TEST(FitstoolStartup, QuitStopsAtOnce) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = small_image();
  const auto r = run_fitstool({{"a.fits", bytes}}, "17\na.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.menu();
  d.itest(17);
  expect_dialogue(r, d);
  EXPECT_EQ(r.file("a.fits"), bytes);
}

TEST(FitstoolStartup, NumbersOutsideTheMenuRunNothing) {
  E2E_REQUIRE("fitstool");
  for (const int n : {0, 18, -3}) {
    const auto r = run_fitstool({}, std::to_string(n) + "\nx.fits\n");
    ASSERT_TRUE(r.exited_with(0)) << n << r.describe();
    Dialogue d;
    d.menu();
    d.itest(n);
    expect_dialogue(r, d);
    EXPECT_TRUE(other_files(r).empty()) << n;
  }
}

TEST(FitstoolStartup, EndOfInputAtTheTestNumberIsFatal) {
  E2E_REQUIRE("fitstool");
  const auto r = run_fitstool({}, "");
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  Dialogue d;
  d.menu();
  d.ask_eof(" ", "ITEST=");
  expect_dialogue(r, d);
}

TEST(FitstoolStartup, EndOfInputAtAFileQuestionIsFatalAndLeavesTheFile) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = small_image();
  const auto r = run_fitstool({{"a.fits", bytes}}, "5\n\na.fits\n1\n");
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  Dialogue d;
  d.menu();
  d.itest(5);
  d.ask_default("Does the map storage exist?  (default = Y)", "IOFL=", echo_true);
  d.file("a.fits");
  d.one_map(3, 4, "I2 ");
  d.ask("Enter the row number:  (default = 1)", "IROW=", "1");
  d.ask_eof("Enter the start column and end column:", "COLUMNS=");
  expect_dialogue(r, d);
  EXPECT_EQ(r.file("a.fits"), bytes);
}

// Maps of the file must have 1 to 3 axes, except for the header listing.
TEST(FitstoolStartup, AMapOfFourAxesStopsTheEditsButNotTheListing) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = four_axis_file();
  for (const int test : {1, 3, 13, 14, 15, 16}) {
    const auto r = run_fitstool({{"c.fits", bytes}}, std::to_string(test) + "\nc.fits\n1\n\n");
    ASSERT_TRUE(r.exited_with(1)) << test << r.describe();
    Dialogue d;
    d.start(test, "c.fits");
    d.line("There are   2 maps in the file");
    d.ask("Enter the map number:  (default = 1)", "MAP=", "1");
    d.reading(3, 4, "I2 ", 1);
    d.line("There is one plane in this map");
    d.fatal("Sorry, NAXIS must be 1, 2, or 3!");
    expect_dialogue(r, d);
    EXPECT_EQ(r.file("c.fits"), bytes) << test;
    EXPECT_TRUE(verified_in(r, "c.fits"));
  }

  // Test 12 lists the header of map 2 all the same: the primary header
  // first, since the file has several maps.
  const auto r = run_fitstool({{"c.fits", bytes}}, "12\nc.fits\n2\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start(12, "c.fits");
  d.line("There are   2 maps in the file");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  d.reading(2, 2, "R4 ", 2);
  d.line("There are    2 planes in this map");
  d.line("*** Primary Header ***");
  const Hdu primary = empty_primary();
  for (const auto& card : header_cards(primary)) {
    if (card != end_card()) d.line(card);
  }
  d.line(raw_card("That's all"));
  const auto primary_count = static_cast<int>(header_cards(primary).size());
  d.raw(" There are " + Dialogue::i4(primary_count) +
        " keycards, including the END keycard, in the primary header");
  d.raw(" Of these, " + Dialogue::i4(primary_count) + " are nonblank");
  d.line("*** Map Header ***");
  Hdu cube = image(-32, {2, 2, 2, 2}, false);
  cube.cards = {string_card("OBJECT", "cube")};
  for (const auto& card : header_cards(cube)) {
    if (card != end_card()) d.line(card);
  }
  d.line(raw_card("That's all"));
  const auto cube_count = static_cast<int>(header_cards(cube).size());
  d.raw(" There are " + Dialogue::i4(cube_count) +
        " keycards, including the END keycard, in the map header");
  d.raw(" Of these, " + Dialogue::i4(cube_count) + " are nonblank");
  expect_dialogue(r, d);
  EXPECT_EQ(r.file("c.fits"), bytes);
}

// Tests 2 and 4 read the device availability file first.
TEST(FitstoolStartup, PlotAndDisplayTestsReadTheAvailabilityFile) {
  E2E_REQUIRE("fitstool");
  for (const int test : {2, 4}) {
    {
      const auto r = run_fitstool({}, std::to_string(test) + "\n");
      ASSERT_TRUE(r.exited_with(1)) << r.describe();
      Dialogue d;
      d.menu();
      d.itest(test);
      d.error("display-plotting_availability.dat was not found");
      d.line("Prompts will include all supported devices");
      d.fatal("Test " + std::to_string(test) + " is not available yet");
      expect_dialogue(r, d);
      EXPECT_TRUE(other_files(r).empty());
    }
    {
      const std::string devices = "! devices of this site\nSAOimage\nTektronix 4010\n";
      const auto r = run_fitstool({{"display-plotting_availability.dat", devices}},
                                  std::to_string(test) + "\n");
      ASSERT_TRUE(r.exited_with(1)) << r.describe();
      Dialogue d;
      d.menu();
      d.itest(test);
      d.fatal("Test " + std::to_string(test) + " is not available yet");
      expect_dialogue(r, d);
      EXPECT_EQ(r.file("display-plotting_availability.dat"), devices);
    }
  }
}

TEST(FitstoolStartup, LaterTestsSayTheyAreNotAvailable) {
  E2E_REQUIRE("fitstool");
  for (const int test : {7, 8, 9, 10, 11}) {
    const std::string bytes = small_image();
    const auto r = run_fitstool({{"a.fits", bytes}}, std::to_string(test) + "\na.fits\n");
    ASSERT_TRUE(r.exited_with(1)) << r.describe();
    Dialogue d;
    d.menu();
    d.itest(test);
    d.fatal("Test " + std::to_string(test) + " is not available yet");
    expect_dialogue(r, d);
    EXPECT_EQ(r.file("a.fits"), bytes);
    EXPECT_EQ(other_files(r), std::vector<std::string>{"a.fits"});
  }
}

// A refused test number is asked again.
TEST(FitstoolStartup, AnUnreadableTestNumberIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  const auto r = run_fitstool({}, "abc\n17\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ITEST="), r.out.rfind(" ITEST=")) << r.out;
  EXPECT_EQ(r.file("fort.49").substr(r.file("fort.49").size() - 10), " ITEST=17\n");
}

// The example image of examples/ and the first run its README shows.
TEST(FitstoolExample, TheReadmeFirstRunWorksOnTheExampleImage) {
  E2E_REQUIRE("fitstool");
  const auto example = std::filesystem::path(__FILE__).parent_path() / "../../examples/stars.fits";
  const std::string bytes = as_string(read_file(example));
  ASSERT_EQ(bytes.size(), 2 * record_size);
  EXPECT_VERIFIED(example);
  const auto r = run_fitstool({{"stars.fits", bytes}}, "1\nstars.fits\n6\n5,9\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" COLUMN       VALUE\n"
                       "      5       2487.500    \n"
                       "      6       4133.000    \n"
                       "      7       5020.000    \n"
                       "      8       4137.000    \n"
                       "      9       2495.500    \n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.file("stars.fits"), bytes);

  // The tool that made it makes it again, byte for byte.
  E2E_REQUIRE("make_example");
  e2e::RunOptions o;
  o.program = "make_example";
  const auto made = e2e::run(o);
  ASSERT_TRUE(made.exited_with(0)) << made.describe();
  EXPECT_EQ(made.file("stars.fits"), bytes);
}

}  // namespace
