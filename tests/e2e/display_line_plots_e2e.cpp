// fitstool test 2, the cuts whose centre is picked with the display cursor
// (commands S and AS), run beside the stand-in display with scripted
// cursor replies.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

e2e::RunResult run_test2(const std::string& input, const std::string& script, bool display = true) {
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = {{"a.fits", fixture::ramp_image_file(100, 100)},
             {"display-plotting_availability.dat", "SAOimage\n"},
             {"cursor.script", script}};
  o.input = input;
  if (display) o.beside = e2e::Companion{"display_standin", {"cursor.script"}};
  o.timeout = std::chrono::seconds(30);
  return e2e::run(o);
}

// The text of `bytes` from `first` on, up to `last` (both included).
std::string between(const std::string& bytes, const std::string& first, const std::string& last) {
  const std::size_t a = bytes.find(first);
  if (a == std::string::npos) return "<no " + first + ">";
  const std::size_t b = bytes.find(last, a);
  if (b == std::string::npos) return "<no " + last + " after " + first + ">";
  return bytes.substr(a, b + last.size() - a);
}

TEST(DisplayLinePlots, SLoadsTheMapAndAsReusesIt) {
  E2E_REQUIRE("fitstool");
  // S: frame 512, the whole map centred (corner 206, 305), its own range;
  // the cursor: a wrong key, Return outside the map, Return on it.  Then
  // AS on the same display.
  const std::string input =
      "2\nS\na.fits\n\n\n\n\n0 10\nF\n\nY\n"
      "AS\n90 4\nF\n\n\n";
  const std::string script =
      "key a 255.3 255.9\n"
      "key \\015 10 10\n"
      "key \\015 255.3 255.9\n"
      "key \\015 260.7 250.2\n";
  e2e::RunResult r = run_test2(input, script);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");

  const std::string pick = " Be sure SAOimage has focus, position the cursor, and then press <CR>\n";
  EXPECT_NE(r.out.find(pick + " \a\n You must press the <CR>!\n" + pick +
                       " Cursor not in a map\n Try again\n" + pick +
                       " The coordinates in the map are:  X =    50.5, Y =    51.5\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(pick + " The coordinates in the map are:  X =    55.5, Y =    56.5\n"),
            std::string::npos)
      << r.out;
  const std::string log = r.file("fort.7");
  EXPECT_NE(log.find(" Cursor not in a map\n"), std::string::npos);
  EXPECT_NE(log.find(" The coordinates in the map are:  X =    50.5, Y =    51.5\n"),
            std::string::npos);

  const std::string record = r.file("display.record");
  EXPECT_NE(record.find("faults: 0\n"), std::string::npos) << record;
  // The map loaded by the section loader: name, placement and its range
  // 1001 to 100100 (levels 1-200 from the minimum up).
  EXPECT_NE(record.find("wcs a.fits\\n1. 0. 0. -1.  -204.5   306.5"), std::string::npos) << record;
  // S: the cut through (50.5, 51.5), angle 0, half-length 5, drawn after
  // the cursor, erased after MORE=; AS: (55.5, 56.5), angle 90, length 4.
  EXPECT_EQ(between(record, "graphics  1  768", "graphics  1  768      204    55.500"),
            "graphics  1  768      204    50.500    51.500     5.000     0.000     0.000 \n"
            "graphics  0  256      201     1.000     1.000     1.000     1.000     0.000 \n"
            "frame select\n"
            "cursor:    260.700    250.200     \\015    260.700    250.200    260.700    250.200\\n\n"
            "graphics  1  768      204    55.500");
  EXPECT_NE(record.find("graphics  1  768      204    55.500    56.500     2.000     0.000    90.000 \n"
                        "graphics  0  256      201 "),
            std::string::npos)
      << record;

  // The frame: pixel (c, r) at column 205 + c, row 306 - r, level 2 for
  // the minimum and 200 for the maximum.
  const std::string pgm = r.file("display.frame.pgm");
  const std::string header = "P5\n512 512\n255\n";
  ASSERT_EQ(pgm.size(), header.size() + 512u * 512u);
  const auto at = [&](int column, int row) {
    return static_cast<unsigned char>(pgm[header.size() + static_cast<std::size_t>(row * 512 + column)]);
  };
  EXPECT_EQ(at(206, 305), 2);
  EXPECT_EQ(at(305, 206), 200);
  EXPECT_EQ(at(205, 305), 0);
}

TEST(DisplayLinePlots, AsBeforeSIsRefusedAndNoDisplayAbandonsTheCutAtOnce) {
  E2E_REQUIRE("fitstool");
  // No display running: S finds it out when it starts the link, says so
  // once and asks nothing more of the cut; "MORE=" follows. No plot was
  // made, so the run ends with status 1.
  e2e::RunResult r = run_test2("2\nAS\nS\na.fits\n\n\n\n\n\n", "", false);
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  Command AS needs the map loaded on SAOimage: use S first\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" FRAME_BUFFER=          1\n"
                       " ERROR:  No image display is running: the cut is abandoned\n"
                       " More plotting with this file and command?  (default = N)\n"),
            std::string::npos)
      << r.out;
  for (const char* later : {"BOUNDARIES=", "LOWER_LEFT=", "MINIMUM_MAXIMUM=", "Be sure SAOimage"}) {
    EXPECT_EQ(r.out.find(later), std::string::npos) << later;
  }
  EXPECT_EQ(r.err, "(si_open_namedpipe_) can't open named pipes\nNo such file or directory\n");
}

}  // namespace
