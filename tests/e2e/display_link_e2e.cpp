// The display link end to end: a program driving it (display_driver) run
// beside the stand-in display, with the frame, the packets and the cursor
// replies the display keeps and sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/display_e2e_common.hpp"
#include "tests/e2e/harness.hpp"

namespace {

using display_e2e::Frame;
using namespace std::string_literals;


e2e::RunOptions driver(const std::string& answers, const std::string& script) {
  e2e::RunOptions o;
  o.program = "display_driver";
  o.input = answers;
  o.files = {{"cursor.script", script}};
  o.beside = e2e::Companion{"display_standin", {"cursor.script"}};
  o.timeout = std::chrono::seconds(20);
  return o;
}

// The frame-buffer menu as the terminal shows it, with a leading blank on each line and the blank
// prompt line at the end, so it can be matched verbatim at the start of the output and the log.
const std::string size_menu = display_e2e::size_menu_text();

// The record of the driver's grey lookup table: level i + 1 at i * 255 / 199.
std::string grey_table() {
  std::string levels;
  // Integer division: i = 1 gives 1 and i = 199 gives 255, and the same 200 values are recorded
  // for red, green and blue.
  for (int i = 0; i < 200; ++i) levels += " " + std::to_string(i * 255 / 199);
  return "lookup table\n  red" + levels + "\n  green" + levels + "\n  blue" + levels + "\n";
}

// The graphics erase that ends frame_reset_record; here it is recorded again once the cursor loop
// ends.
const std::string graphics_erase =
    "graphics 10  256      201     1.000     1.000     1.000     1.000     0.000 \n";

TEST(DisplayLink, AnImageIsLoadedAndTheCursorRead) {
  E2E_REQUIRE("display_driver");
  // Answers: the default frame buffer 1, a 100 x 100 image, corner 206, 305, mode 0 (blocks). The
  // script presses 'a' inside the image and then 'q' outside it.
  e2e::RunResult r = e2e::run(driver("\n100 100\n206 305\n0\n", "key a 256.5 250\nkey q 10 10\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.beside_status, 0) << r.describe();
  EXPECT_EQ(r.err, "");

  // The terminal shows no typed answers, so each prompt runs straight into the next line. 'a' at
  // frame 256.5, 250 is reported as map 1 at 50.50, 56.00, and 'q' at 10, 10 as map 0, after
  // "Cursor not in a map".
  EXPECT_EQ(r.out, size_menu +
                       " FRAME_BUFFER=          1\n"
                       " Image columns and rows:\n"
                       " IMAGE= Frame column and row of the lower-left corner:\n"
                       " CORNER= 0 blocks, 1 rows:\n"
                       " MODE= key 97 map 1 at    50.50    56.00\n"
                       " Cursor not in a map\n"
                       " key 113 map 0 at    10.00    10.00\n");
  // The log holds each prompt with its answer on the line after it ("FRAME_BUFFER=" then "1"),
  // while fort.49 below keeps only the prompts and their answers.
  EXPECT_EQ(r.file("fort.7"), size_menu +
                                  " FRAME_BUFFER=\n"
                                  "          1\n"
                                  " Image columns and rows:\n"
                                  " IMAGE=100 100\n"
                                  " Frame column and row of the lower-left corner:\n"
                                  " CORNER=206 305\n"
                                  " 0 blocks, 1 rows:\n"
                                  " MODE=0\n"
                                  " Cursor not in a map\n");
  EXPECT_EQ(r.file("fort.49"), " FRAME_BUFFER=\n          1\n IMAGE=100 100\n CORNER=206 305\n MODE=0\n");

  const std::string wcs = "wcs ramp\\n1. 0. 0. -1.  -204.5   306.5  0.50302E+03  0.10060E+06 1\\n\\0\n";
  // The same WCS text is sent with the load and again before the cursor loop; the 'a' reply draws
  // a graphics mark at its map position 50.5, 56 before the next cursor request.
  EXPECT_EQ(r.file("display.record"),
            display_e2e::frame_reset_record + wcs + display_e2e::blocks_of_100_rows_at_305 +
                "colour table 2304\n" +
                grey_table() +
                wcs +
                "frame select\n"
                "cursor:    256.500    250.000     a    256.500    250.000    256.500    250.000\\n\n"
                "graphics  1 1024      201    50.500    56.000     5.000     5.000     0.000 \n"
                "frame select\n"
                "cursor:     10.000     10.000     q     10.000     10.000     10.000     10.000\\n\n" +
                graphics_erase + "faults: 0\n");

  const Frame frame(r.file("display.frame.pgm"));
  ASSERT_EQ(frame.width, 512);
  ASSERT_EQ(frame.height, 512);
  // Pixel (c, r) = c + 1000 r shows at frame column 205 + c, row 306 - r;
  // step 100100 / 199: (1, 1) is level 1.99 -> 2, (100, 100) level 199.
  EXPECT_EQ(frame.at(206, 305), 2);
  EXPECT_EQ(frame.at(305, 206), 199);
  EXPECT_EQ(frame.at(206 + 49, 305 - 49), 100);  // 50050 / 503.02 = 99.5 -> 100
  // The four pixels just outside each edge of the image stay at level 0.
  EXPECT_EQ(frame.at(205, 305), 0);
  EXPECT_EQ(frame.at(306, 206), 0);
  EXPECT_EQ(frame.at(206, 306), 0);
  EXPECT_EQ(frame.at(206, 205), 0);
}

TEST(DisplayLink, RowModeTruncatesLevels) {
  E2E_REQUIRE("display_driver");
  // Mode 1 loads the image one row packet at a time, top row 305 first and bottom row 206 last.
  e2e::RunResult r = e2e::run(driver("\n100 100\n206 305\n1\n", "key q 0 0\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string record = r.file("display.record");
  EXPECT_NE(record.find("pixels row 305 columns 206-305\n"), std::string::npos);
  EXPECT_NE(record.find("pixels row 206 columns 206-305\n"), std::string::npos);
  EXPECT_NE(record.find("faults: 0\n"), std::string::npos) << record;
  const Frame frame(r.file("display.frame.pgm"));
  // Row mode truncates where block mode rounds: (1, 1) is level 1 here against 2 above, the centre
  // 99 against 100, while the maximum is 199 in both.
  EXPECT_EQ(frame.at(206, 305), 1);
  EXPECT_EQ(frame.at(206 + 49, 305 - 49), 99);
  EXPECT_EQ(frame.at(305, 206), 199);
}

TEST(DisplayLink, FrameBufferAnswersOutside1To13AreAskedAgain) {
  E2E_REQUIRE("display_driver");
  // 0 and 14 are refused, then 11 (128 x 128) is taken; the 20 x 10 image at corner 0, 127 fits
  // inside that frame.
  e2e::RunResult r = e2e::run(driver("0\n14\n11\n20 10\n0 127\n0\n", "key q 0 0\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // Each refusal is followed by the blank prompt line before "FRAME_BUFFER=" is asked again.
  const std::string refusal = " ERROR:  The frame buffer size must be one of 1 to 13\n  \n";
  EXPECT_NE(r.out.find("  \n FRAME_BUFFER=" + refusal + " FRAME_BUFFER=" + refusal +
                       " FRAME_BUFFER= Image columns and rows:\n"),
            std::string::npos)
      << r.out;
  // Every answer is kept in fort.49, the refused ones included, in the order given.
  EXPECT_EQ(r.file("fort.49"), " FRAME_BUFFER=0\n FRAME_BUFFER=14\n FRAME_BUFFER=11\n"
                               " IMAGE=20 10\n CORNER=0 127\n MODE=0\n");
  const Frame frame(r.file("display.frame.pgm"));
  EXPECT_EQ(frame.width, 128);
  EXPECT_EQ(frame.height, 128);
  EXPECT_NE(r.file("display.record").find("erase frame, configuration 11\n"), std::string::npos);
}

TEST(DisplayLink, AnImageLargerThanTheFrameStaysInside) {
  E2E_REQUIRE("display_driver");
  // 13: a 90 x 90 frame, and an image of 200 x 120.
  e2e::RunResult r = e2e::run(driver("13\n200 120\n0 89\n0\nC\n", "key q 0 0\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" Starting location in frame was changed\n"
                       " POSSIBLE ERROR:  Buffer not wide enough for image;  try again\n"),
            std::string::npos)
      << r.out;
  const std::string record = r.file("display.record");
  EXPECT_NE(record.find("faults: 0\n"), std::string::npos) << record;
  const Frame frame(r.file("display.frame.pgm"));
  ASSERT_EQ(frame.width, 90);
  // x0 = 90 - 200 = -110, y1 = 119: frame (0, 0) shows pixel (111, 120).
  const double step = (200.0 + 120000.0) / 199.0;
  EXPECT_EQ(frame.at(0, 0), static_cast<int>((111.0 + 120000.0) / step + 0.5));
  // Frame column 89 shows pixel column 89 + 111 = 200, the last one, and frame row 89 shows pixel
  // row 120 - 89 = 31; the level is the value over the step, rounded by adding 0.5.
  EXPECT_EQ(frame.at(89, 89), static_cast<int>((200.0 + 31000.0) / step + 0.5));
}

TEST(DisplayLink, BadAndMissingRepliesEndTheCursorLoop) {
  E2E_REQUIRE("display_driver");
  // "raw nonsense" sends a reply that cannot be parsed; "close" then closes the reply pipe at the
  // next request.
  e2e::RunResult r = e2e::run(driver("\n10 10\n0 511\n0\n", "raw nonsense\nclose\n"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // The unparseable reply gives key 0 and map 0; the closed pipe gives key -1, and the loop ends
  // with the program still exiting with status 0.
  EXPECT_NE(r.out.find(" ERROR:  Bad ASCII code in SAO_CURN\n Cursor not in a map\n"
                       " key 0 map 0 at     0.00     0.00\n"
                       " key -1 map 0 at     0.00     0.00\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "(si_read) can't read\nThe display closed the link\n");
  EXPECT_NE(r.file("display.record").find("cursor: reply pipe closed\n"), std::string::npos);
}

TEST(DisplayLink, NoDisplayNeverHangsTheProgram) {
  E2E_REQUIRE("display_driver");
  e2e::RunOptions o;
  o.program = "display_driver";
  o.input = "\n10 10\n0 511\n0\n";
  o.timeout = std::chrono::seconds(10);
  // No companion is started, so the named pipes do not exist when the first packet is sent.
  e2e::RunResult r = e2e::run(o);
  // The first packet finds no link: one message, status 1, nothing asked.
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.err, "(si_open_namedpipe_) can't open named pipes\nNo such file or directory\n");
  EXPECT_NE(r.out.find(" FATAL ERROR:  No image display is linked: nothing can be shown\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("IMAGE="), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST(DisplayLinkHarness, ACompanionThatNeverGetsReadyFailsTheRun) {
  E2E_REQUIRE("display_standin");
  e2e::RunOptions o;
  o.program = "display_driver";
  o.beside = e2e::Companion{"display_standin", {"no-such-script"}};
  e2e::RunResult r = e2e::run(o);
  EXPECT_FALSE(r.exited_with(0));
  EXPECT_EQ(r.script_error, "the program beside ended before it was ready");
  EXPECT_EQ(r.beside_status, 2);
  EXPECT_EQ(r.beside_err, "display_standin: cannot read no-such-script\n");
  EXPECT_EQ(r.out, "");  // the program itself never ran
}

}  // namespace

namespace {

// A plot on "DEVICES=" S: the back-end's reset, its colour table, the
// square in red (entry 58) and the display's cursor read by `where`.
TEST(DisplayPlotDevice, DrawsAndReadsTheCursor) {
  E2E_REQUIRE("display_plot");
  e2e::RunOptions o;
  o.program = "display_plot";
  o.input = "S\n";
  // 'a' and then 'q'; the loop reading the cursor in display_plot stops at 'q'.
  o.files = {{"cursor.script", "key a 145 510\nkey q 10 750\n"}};
  o.beside = e2e::Companion{"display_standin", {"cursor.script"}};
  e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  // Map 1 of the plot: frame column 50, bottom row 700; 95 units an inch.
  const std::string keys = " key 97 at 1.0105 2.0211\n key 113 at -0.4000 -0.4947\n";
  ASSERT_GE(r.out.size(), keys.size());
  EXPECT_EQ(r.out.substr(r.out.size() - keys.size()), keys);

  const std::string record = r.file("display.record");
  // The configuration 2 reset (800 x 800): the same four records as frame_reset_record, with the
  // WCS placed for 800 rows.
  const std::string reset =
      "frame select\n"
      "wcs          \\n1. 0. 0. -1.    1.5   800.5   1. 200. 1\\n\\0\n"
      "erase frame, configuration 2\n"
      "graphics 10  256      201     1.000     1.000     1.000     1.000     0.000 \n";
  // Opened once: the frame reset by saofirst, then again by the back-end.
  EXPECT_EQ(record.substr(0, 2 * reset.size()), reset + reset) << record;
  // The back-end's own WCS text, with an empty name and zero range, comes straight before its
  // colour table, whose red values begin 0 127 240 0.
  EXPECT_NE(record.find("wcs  \\n1. 0. 0. -1.   -48.5   701.5  0.00000E+00  0.00000E+00 1\\n\\0\n"
                        "lookup table\n  red 0 127 240 0 "),
            std::string::npos)
      << record;
  // The square's four edges between 94 and 284, then a zero-length segment at its centre 189, 189,
  // all in entry 58, drawn before the first cursor request.
  EXPECT_NE(record.find(
                "graphics  3   0        58    94.000    94.000   284.000    94.000       0.0 \n"
                "graphics  3   0        58   284.000    94.000   284.000   284.000       0.0 \n"
                "graphics  3   0        58   284.000   284.000    94.000   284.000       0.0 \n"
                "graphics  3   0        58    94.000   284.000    94.000    94.000       0.0 \n"
                "graphics  3   0        58   189.000   189.000   189.000   189.000       0.0 \n"
                "graphics  5   0        0        1.0     0.000       1.0   799.000       0.0 \n"
                "frame select\n"
                "cursor:    145.000    510.000     a "),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("faults: 0\n"), std::string::npos) << record;
}

TEST(DisplayPlotDevice, NoDisplayIsReportedAndEndsTheCursorLoop) {
  E2E_REQUIRE("display_plot");
  e2e::RunOptions o;
  o.program = "display_plot";
  o.input = "S\n";
  o.timeout = std::chrono::seconds(10);
  e2e::RunResult r = e2e::run(o);
  // Without a display the plot program still exits with status 0: it reports once, draws nothing
  // and carries on.
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  The SAOimage display cannot be reached: nothing is drawn on it\n"),
            std::string::npos)
      << r.out;
  // The cursor read then returns key -1 at 0, 0, which ends the loop.
  EXPECT_NE(r.out.find(" key -1 at 0.0000 0.0000\n"), std::string::npos) << r.out;
  // Only the first line of the error stream is compared.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "(si_open_namedpipe_) can't open named pipes\n");
}

}  // namespace
