// fitstool test 4, the image display test, run beside the stand-in display:
// the dialogue, the log and save file, and what the display received.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/display_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using display_e2e::Frame;
using fitstool_e2e::Dialogue;


// A 32-bit integer image whose pixel (c, r) holds c + 10000 r.
std::string ramp_image(int columns, int rows) {
  fixture::Hdu h = fixture::image(32, {columns, rows});
  std::vector<double> v;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) v.push_back(c + 10000.0 * r);
  }
  h.data = fixture::encode(32, v);
  return fixture::as_string(fixture::file_bytes({h}));
}

// The display level of v in block mode, as the display link computes it.
int level(float v, float zmin, float zmax) {
  const float step = (zmax - zmin) / 199.0f;
  const float q = (v - zmin) / step;
  return static_cast<int>(std::clamp(std::round(q), 0.0f, 200.0f));
}

e2e::RunResult run_test4(std::map<std::string, std::string> files, const std::string& input) {
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = std::move(files);
  o.input = input;
  o.beside = e2e::Companion{"display_standin", {}};
  o.timeout = std::chrono::seconds(30);
  return e2e::run(o);
}


const std::vector<std::string> command_menu = {
    "Enter a command:  (default = K)",
    "   J = Loads a high contrast spectrum lookup table",
    "   K = Loads a spectrum lookup table including white",
    "   Q = Quits",
    "   W = Loads a black and white triangle look-up table",
    "   X = Loads a black and white sawtooth look-up table",
};

// Menu, test 4, the availability file's absence and the file question.
void start(Dialogue& d, const std::string& file) {
  d.menu();
  d.itest(4);
  d.error("display-plotting_availability.dat was not found");
  d.line("Prompts will include all supported devices");
  d.ask("Open the FITS file (include extension)", "INPUT_FILENAME=", file);
}

void describe_map(Dialogue& d, int rows, int columns, const std::string& code) {
  d.line("Reading from the file");
  d.line(Dialogue::i4(rows) + " rows of " + Dialogue::i4(columns) + " pixels in " + code +
         " format");
}

void scaling(Dialogue& d) {
  d.line("A value of BZERO =    0.0000000000000000     will be used");
  d.line("A value of BSCALE =     1.000000000000000     will be used");
}

void frame_buffer(Dialogue& d) {
  for (const auto& l : display_e2e::size_menu) d.line(l);
  d.ask_default(" ", "FRAME_BUFFER=", "          1");
}

void command(Dialogue& d, const std::string& answer) {
  for (const auto& l : command_menu) d.line(l);
  if (answer.empty()) {
    d.ask_default(" ", "COMMAND=", " K");
  } else {
    d.ask(" ", "COMMAND=", answer);
  }
}

const std::string range_text = "Enter the minimum and maximum for the display (default = values in file)";

TEST(DisplayTest, ShowsTheImageAndSwitchesColourTablesUntilQ) {
  E2E_REQUIRE("fitstool");
  e2e::RunResult r =
      run_test4({{"img.fits", ramp_image(100, 100)}}, "4\nimg.fits\n\n\nJ\n\nW\nX\nj\nQ\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();

  Dialogue d;
  start(d, "img.fits");
  d.line("There is one map in the file");
  describe_map(d, 100, 100, "I4 ");
  d.line("There is 1 plane in this map");
  scaling(d);
  frame_buffer(d);
  d.ask_default(range_text, "MINIMUM_MAXIMUM=", "   10001.0      \n  0.100010E+07  ");
  for (const std::string a : {"J", "", "W", "X", "j", "Q"}) command(d, a);
  fitstool_e2e::expect_dialogue(r, d);

  std::string sawtooth;
  for (int i = 0; i < 200; ++i) sawtooth += " " + std::to_string((i % 20) * 255 / 19);
  EXPECT_EQ(r.file("display.record"),
            display_e2e::frame_reset_record +
            "wcs img.fits\\n1. 0. 0. -1.  -204.5   306.5  0.14976E+05  0.10051E+07 1\\n\\0\n" +
            display_e2e::blocks_of_100_rows_at_305 +
            "colour table 2304\n"
            "colour table 2560\n"
            "colour table 2816\n"
            "lookup table\n"
            "  red" + sawtooth + "\n  green" + sawtooth + "\n  blue" + sawtooth + "\n"
            "faults: 0\n");
  // Corner 206, 305: pixel (c, r) at frame column 205 + c, row 306 - r.
  const Frame frame(r.file("display.frame.pgm"));
  ASSERT_EQ(frame.width, 512);
  EXPECT_EQ(frame.at(206, 305), 0);
  EXPECT_EQ(frame.at(305, 206), 199);
  EXPECT_EQ(frame.at(206 + 40, 305 - 60), level(41.0f + 610000.0f, 10001.0f, 1000100.0f));
  EXPECT_EQ(frame.at(205, 305), 0);
  EXPECT_EQ(frame.at(306, 206), 0);
}

struct Sampling {
  int columns, rows;
  int nb, nxd, nyd, corner_x, corner_y;
};

TEST(DisplayTest, LargeMapsAreSampledToFitTheFrame) {
  E2E_REQUIRE("fitstool");
  const Sampling cases[] = {
      {2048, 1000, 4, 512, 250, 0, 380},
      {513, 513, 2, 256, 256, 128, 383},
      {5000, 3, 10, 500, 1, 6, 255},  // rows longer than 4096 values
  };
  for (const Sampling& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    e2e::RunResult r = run_test4({{"big.fits", ramp_image(c.columns, c.rows)}},
                                 "4\nbig.fits\n\n\nQ\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    const std::string record = r.file("display.record");
    EXPECT_NE(record.find("faults: 0\n"), std::string::npos) << record;
    const Frame frame(r.file("display.frame.pgm"));
    ASSERT_EQ(frame.width, 512);
    // The display image holds file pixel (1 + (j - 1) nb, 1 + (i - 1) nb)
    // at (j, i); its range is that of the samples.
    const float zmin = 1.0f + 10000.0f;
    const float zmax = static_cast<float>(1 + (c.nxd - 1) * c.nb) + 10000.0f * static_cast<float>(1 + (c.nyd - 1) * c.nb);
    const auto file_pixel = [&](int j, int i) {
      return static_cast<float>(1 + (j - 1) * c.nb) + 10000.0f * static_cast<float>(1 + (i - 1) * c.nb);
    };
    for (const auto& [j, i] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{c.nxd, c.nyd},
                               std::pair{c.nxd / 2, (c.nyd + 1) / 2}}) {
      EXPECT_EQ(frame.at(c.corner_x + j - 1, c.corner_y - (i - 1)), level(file_pixel(j, i), zmin, zmax))
          << j << ", " << i;
    }
    EXPECT_EQ(frame.at(c.corner_x + c.nxd, c.corner_y), c.corner_x + c.nxd < 512 ? 0 : -1);
  }
}

TEST(DisplayTest, RefusedAnswersAreAskedAgain) {
  E2E_REQUIRE("fitstool");
  // Two maps, the second of 3 planes with a NaN pixel and infinities.
  fixture::Hdu first = fixture::image(16, {4, 4}, false);
  fixture::Hdu second = fixture::image(-32, {4, 2, 3}, false);
  std::vector<double> v(24, 5.0);
  v[8] = std::nan("");
  v[9] = 7.0;
  v[10] = -1.0;
  v[12] = std::numeric_limits<double>::infinity();
  v[13] = -std::numeric_limits<double>::infinity();
  second.data = fixture::encode(-32, v);
  const std::string file = fixture::as_string(fixture::file_bytes({fixture::empty_primary(), first, second}));
  e2e::RunResult r = run_test4({{"two.fits", file}},
                               "4\nmissing.fits\ntwo.fits\n3\n0\n2\n0\n2\n0\n3\n7 7\n\nQ\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();

  Dialogue d;
  start(d, "missing.fits");
  d.error("Cannot open missing.fits: No such file or directory");
  d.ask("Open the FITS file (include extension)", "INPUT_FILENAME=", "two.fits");
  d.line("There are   2 maps in the file");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "3");
  d.error("The map number must be from 1 to 2");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "0");  // the primary header holds no image
  d.error("The map number must be from 1 to 2");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  describe_map(d, 2, 4, "R4 ");
  d.line("There are    3 planes in this map");
  d.ask("Enter the plane number:  (default = 1)", "PLANE=", "0");
  d.error("The plane number must be from 1 to 3");
  d.ask("Enter the plane number:  (default = 1)", "PLANE=", "2");
  scaling(d);
  for (const auto& l : display_e2e::size_menu) d.line(l);
  d.ask(" ", "FRAME_BUFFER=", "0");
  d.error("The frame buffer size must be one of 1 to 13");
  d.ask(" ", "FRAME_BUFFER=", "3");
  d.ask(range_text, "MINIMUM_MAXIMUM=", "7 7");
  d.error("The minimum and the maximum must differ and be finite");
  // The default range: the plane's finite values, -1 to 7 (the NaN pixel
  // and the infinities left out).
  d.ask_default(range_text, "MINIMUM_MAXIMUM=", "  -1.00000      \n   7.00000      ");
  command(d, "Q");
  fitstool_e2e::expect_dialogue(r, d);

  const Frame frame(r.file("display.frame.pgm"));
  ASSERT_EQ(frame.width, 1024);
  // 4 x 2 centred in 1024 x 1024: corner (510, 512); plane 2 is values
  // 8..15: NaN, 7, -1, 5, ...
  EXPECT_EQ(frame.at(510, 512), 0);    // NaN: level 0
  EXPECT_EQ(frame.at(511, 512), 199);  // 7
  EXPECT_EQ(frame.at(512, 512), 0);    // -1
  EXPECT_EQ(frame.at(513, 512), level(5.0f, -1.0f, 7.0f));
}

// A primary header that holds an image, followed by a table: "MAP=" is
// asked for the one extension too, after a line that says map 0 is that
// image, and map 0 is shown.
TEST(DisplayTest, MapZeroIsThePrimaryImageWhereExtensionsFollow) {
  E2E_REQUIRE("fitstool");
  fixture::Hdu h = fixture::image(32, {10, 8});
  h.extend = true;
  std::vector<double> v;
  for (int r = 1; r <= 8; ++r) {
    for (int c = 1; c <= 10; ++c) v.push_back(c + 10000.0 * r);
  }
  h.data = fixture::encode(32, v);
  const std::string file =
      fixture::as_string(fixture::file_bytes({h, fixture::bintable(4, {"ab", "cd"})}));
  e2e::RunResult r = run_test4({{"p.fits", file}}, "4\np.fits\n2\n0\n\n\nQ\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  start(d, "p.fits");
  d.line("There is one map in the file");
  d.line("Map 0 is the primary header's image");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "2");
  d.error("The map number must be from 0 to 1");
  d.ask("Enter the map number:  (default = 1)", "MAP=", "0");
  describe_map(d, 8, 10, "I4 ");
  d.line("There is 1 plane in this map");
  EXPECT_EQ(r.out.substr(0, d.screen.size()), d.screen);
  // 10 x 8 centred in 512 x 512: pixel (c, r) at frame column 250 + c, row
  // 260 - r.
  const Frame frame(r.file("display.frame.pgm"));
  ASSERT_EQ(frame.width, 512);
  EXPECT_EQ(frame.at(251, 259), 0);
  EXPECT_EQ(frame.at(260, 252), 199);
  EXPECT_EQ(frame.at(255, 256), level(5.0f + 40000.0f, 10001.0f, 80010.0f));
}

// A BLANK pixel of an integer map is undefined: the default range is that
// of the defined pixels (100.5 to 106, not from the BLANK pixel's -16284),
// and the BLANK pixel goes to the display as a NaN pixel goes.
TEST(DisplayTest, BlankPixelsAreLeftOutOfTheDefaultRange) {
  E2E_REQUIRE("fitstool");
  fixture::Hdu h = fixture::image(16, {4, 3});
  h.bscale = 0.5;
  h.bzero = 100.0;
  h.cards = {fixture::int_card("BLANK", -32768)};
  h.data = fixture::encode(16, std::vector<double>{-32768, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
  e2e::RunResult r = run_test4({{"blank.fits", fixture::as_string(fixture::file_bytes({h}))}},
                               "4\nblank.fits\n\n\nQ\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" " + range_text + "\n MINIMUM_MAXIMUM=   100.500      \n   106.000      \n"),
            std::string::npos)
      << r.out;
  const Frame frame(r.file("display.frame.pgm"));
  ASSERT_EQ(frame.width, 512);
  // 4 x 3 centred in 512 x 512: pixel (c, r) at frame column 253 + c, row
  // 257 - r.
  EXPECT_EQ(frame.at(254, 256), 0);  // BLANK: as NaN
  EXPECT_EQ(frame.at(255, 256), 0);  // 100.5, the minimum
  EXPECT_EQ(frame.at(256, 256), level(101.0f, 100.5f, 106.0f));
  EXPECT_EQ(frame.at(257, 254), 199);  // 106, the maximum
  EXPECT_EQ(frame.at(256, 254), level(105.0f, 100.5f, 106.0f));
}

TEST(DisplayTest, NoDisplayNeverHangsTheTest) {
  E2E_REQUIRE("fitstool");
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = {{"img.fits", ramp_image(10, 10)}};
  o.input = "4\nimg.fits\n\n\nJ\nQ\n";
  o.timeout = std::chrono::seconds(10);
  e2e::RunResult r = e2e::run(o);
  // Found out when the link starts: said once, and the test stops.
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.err, "(si_open_namedpipe_) can't open named pipes\nNo such file or directory\n");
  const std::string end = " FRAME_BUFFER=          1\n"
                          " FATAL ERROR:  No image display is running: the map cannot be shown\n";
  ASSERT_GE(r.out.size(), end.size());
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
}

// A map without columns or rows, or whose data the file does not hold
// (a header declaring 2147483647 columns in a file of two records), is
// refused at once, before anything is allocated for it or the display is
// started.
TEST(DisplayTest, MapsWithoutPixelsOrDataAreRefusedAtOnce) {
  E2E_REQUIRE("fitstool");
  const auto header_only = [](const std::string& naxis1, int naxis2, int data_records) {
    std::string cards;
    for (const std::string& card : std::vector<std::string>{
             "SIMPLE  =                    T", "BITPIX  =                   16",
             "NAXIS   =                    2", "NAXIS1  = " + naxis1,
          "NAXIS2  = " + std::string(20 - std::to_string(naxis2).size(), ' ') + std::to_string(naxis2),
          std::string("END")}) {
      cards += card + std::string(80 - card.size(), ' ');
    }
    cards.resize(2880, ' ');
    return cards + std::string(2880 * static_cast<std::size_t>(data_records), '\0');
  };
  const std::string no_pixels = " FATAL ERROR:  Map 1 holds no image to display: NAXIS1 and NAXIS2 must be 1 or more\n";
  const std::string short_data = " FATAL ERROR:  Map 1 cannot be displayed: the file ends before its data\n";
  struct Case {
    const char* what;
    std::string file, end;
  } cases[] = {
      {"NAXIS1 0", header_only("                   0", 5, 0), no_pixels},
      {"NAXIS1 -3", header_only("                  -3", 5, 1), no_pixels},
      {"NAXIS1 2147483647", header_only("          2147483647", 1, 1), short_data},
      {"100 x 100 in one record", header_only("                 100", 100, 1), short_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::RunOptions o;
    o.program = "fitstool";
    o.files = {{"bad.fits", c.file}};
    o.input = "4\nbad.fits\n\n\n";
    o.timeout = std::chrono::seconds(10);
    const auto start = std::chrono::steady_clock::now();
    e2e::RunResult r = e2e::run(o);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_TRUE(r.exited_with(1)) << r.describe();
    ASSERT_GE(r.out.size(), c.end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.end.size()), c.end) << r.out;
    EXPECT_EQ(r.out.find("FRAME_BUFFER="), std::string::npos);
    EXPECT_EQ(r.file("bad.fits"), c.file);
  }
}

}  // namespace
