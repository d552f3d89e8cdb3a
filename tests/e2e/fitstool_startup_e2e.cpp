// fitstool's start-up as a user meets it: the menu, the test number, the
// file of the file tests, the map rule and the tests that later versions
// add.  Terminal text, "fort.7", "fort.49" and every file checked byte for
// byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/e2e/fitstool_e2e_common.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

std::string small_image() {
  Hdu h = image(16, {4, 3});
  h.data = encode(16, ramp(12, 1));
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
  Dialogue d;
  d.menu();
  d.ask_default(" ", "ITEST=", echo_int_1);
  d.file("nosuch.fits");
  d.error("The chosen file does not exist");
  const auto r = run_expecting({}, "\nnosuch.fits\n", 1, d);
  EXPECT_TRUE(other_files(r).empty());
}

// 17 quits at once: no file question, no file touched.  A number outside
// the menu runs nothing either: it is refused and asked again.
TEST(FitstoolStartup, QuitAndNumbersOutsideTheMenuAreAskedAgain) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = small_image();
  {
    Dialogue d;
    d.menu();
    d.itest(17);
    const auto r = run_expecting({{"a.fits", bytes}}, "17\na.fits\n", 0, d);
    EXPECT_EQ(r.file("a.fits"), bytes);
    EXPECT_EQ(other_files(r), std::vector<std::string>{"a.fits"});
  }
  struct Case {
    const char* typed;
    const char* taken;  // the test number the answer gives
  };
  for (const Case c : {Case{"0", "0"}, Case{"18", "18"}, Case{"99", "99"}, Case{"-1", "-1"},
                       Case{"-3", "-3"}, Case{"0.4", "0"}}) {
    SCOPED_TRACE(c.typed);
    Dialogue d;
    d.menu();
    d.ask(" ", "ITEST=", c.typed);
    d.error(std::string("There is no test ") + c.taken + ": enter a number from 1 to 17");
    d.itest(17);
    const auto r =
        run_expecting({{"a.fits", bytes}}, std::string(c.typed) + "\n17\na.fits\n", 0, d);
    EXPECT_EQ(r.file("a.fits"), bytes);
  }
  // Asked again until a test is chosen, which then runs.
  Dialogue d;
  d.menu();
  d.ask(" ", "ITEST=", "18");
  d.error("There is no test 18: enter a number from 1 to 17");
  d.ask_default(" ", "ITEST=", echo_int_1);
  d.file("a.fits");
  d.one_map(3, 4, "I2 ");
  d.ask("Enter the row number:  (default = 1)", "IROW=", "2");
  d.ask("Enter the start column and end column:", "COLUMNS=", "3,4");
  d.line("COLUMN       VALUE");
  d.raw("      3       7.000000    ");
  d.raw("      4       8.000000    ");
  run_expecting({{"a.fits", bytes}}, "18\n\na.fits\n2\n3,4\n", 0, d);
}

// End of input at any question is fatal (status 1) and leaves the file.
TEST(FitstoolStartup, EndOfInputAtAQuestionIsFatal) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = small_image();
  {
    Dialogue d;
    d.menu();
    d.ask_eof(" ", "ITEST=");
    run_expecting({}, "", 1, d);
  }
  Dialogue d;
  d.start_one_map(5, "a.fits", 3, 4, "I2 ");
  d.ask("Enter the row number:  (default = 1)", "IROW=", "1");
  d.ask_eof("Enter the start column and end column:", "COLUMNS=");
  const auto r = run_expecting({{"a.fits", bytes}}, "5\n\na.fits\n1\n", 1, d);
  EXPECT_EQ(r.file("a.fits"), bytes);
}

// Maps of the file must have 1 to 3 axes, except for the header listing.
TEST(FitstoolStartup, AMapOfFourAxesStopsTheEditsButNotTheListing) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = four_axis_file();
  for (const int test : {1, 3, 5, 6, 13, 14, 15, 16}) {
    SCOPED_TRACE(test);
    Dialogue d;
    d.start(test, "c.fits");
    d.line("There are   2 maps in the file");
    d.ask("Enter the map number:  (default = 1)", "MAP=", "1");
    d.reading(3, 4, "I2 ", 1);
    d.line("There is one plane in this map");
    d.fatal("Sorry, NAXIS must be 1, 2, or 3!");
    const std::string storage = test == 5 || test == 6 ? "\n" : "";
    const auto r = run_expecting({{"c.fits", bytes}},
                                 std::to_string(test) + "\n" + storage + "c.fits\n1\n\n", 1, d);
    EXPECT_EQ(r.file("c.fits"), bytes);
    EXPECT_TRUE(verified_in(r, "c.fits"));
  }

  // Test 12 lists the header of map 2 all the same: the primary header
  // first, since the file has several maps.
  Dialogue d;
  d.start(12, "c.fits");
  d.line("There are   2 maps in the file");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  d.reading(2, 2, "R4 ", 2);
  d.line("There are    2 planes in this map");
  d.header_listing("*** Primary Header ***", "primary", header_cards(empty_primary()));
  Hdu cube = image(-32, {2, 2, 2, 2}, false);
  cube.cards = {string_card("OBJECT", "cube")};
  d.header_listing("*** Map Header ***", "map", header_cards(cube));
  const auto r = run_expecting({{"c.fits", bytes}}, "12\nc.fits\n2\n", 0, d);
  EXPECT_EQ(r.file("c.fits"), bytes);
}

// A test number that is not a number is refused and asked again.
TEST(FitstoolStartup, AnUnreadableTestNumberIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  Dialogue d;
  d.menu();
  d.ask(" ", "ITEST=", "abc");
  d.error("NOT A NUMBER: abc");
  d.itest(17);
  run_expecting({}, "abc\n17\n", 0, d);
}

// The example image of examples/ and the first run its README shows.
TEST(FitstoolExample, TheReadmeFirstRunWorksOnTheExampleImage) {
  E2E_REQUIRE("fitstool");
  const auto examples = std::filesystem::path(E2E_SOURCE_DIR) / "examples";
  const std::string bytes = as_string(read_file(examples / "stars.fits"));
  ASSERT_EQ(bytes.size(), 2 * record_size);
  EXPECT_VERIFIED(examples / "stars.fits");
  const auto r = run_fitstool({{"stars.fits", bytes}}, "1\nstars.fits\n6\n5,9\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<std::string> listing = {
      " COLUMN       VALUE",
      "      5       2487.500    ",
      "      6       4133.000    ",
      "      7       5020.000    ",
      "      8       4137.000    ",
      "      9       2495.500    ",
  };
  std::string printed;
  for (const auto& line : listing) printed += line + "\n";
  EXPECT_TRUE(r.out.ends_with(printed)) << r.out;
  EXPECT_EQ(r.file("stars.fits"), bytes);

  // The README shows the answers and the same listing (its code block
  // without the trailing blanks).
  const std::string readme = as_string(read_file(examples / "README.md"));
  EXPECT_NE(readme.find("cd examples && ../scripts/run fitstool"), std::string::npos);
  for (const std::string answer : {"ITEST=1", "FILE=stars.fits", "IROW=6", "COLUMNS=5,9"}) {
    EXPECT_NE(readme.find("    " + answer + "\n"), std::string::npos) << answer;
  }
  for (const auto& line : listing) {
    const std::string shown = "    " + line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    EXPECT_NE(readme.find(shown), std::string::npos) << shown;
  }

  // The tool that made it makes it again, byte for byte.
  E2E_REQUIRE("make_example");
  e2e::RunOptions o;
  o.program = "make_example";
  const auto made = e2e::run(o);
  ASSERT_TRUE(made.exited_with(0)) << made.describe();
  EXPECT_EQ(made.file("stars.fits"), bytes);
}

}  // namespace
