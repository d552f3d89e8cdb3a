// The image display when it misbehaves, with the stand-in display: a
// display that answers the cursor with "EOF", one that holds the pipes open
// and reads nothing, one that goes in the middle of a load; and the user's
// instructions on the terminal before the program waits for the cursor.
// Every run ends by itself within seconds, with one message.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// fitstool beside the stand-in display (started with `standin_args`).
e2e::RunOptions fitstool_beside(const std::string& input, std::vector<std::string> standin_args,
                                int size = 100) {
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = {{"a.fits", fixture::ramp_image_file(size, size)},
             {"display-plotting_availability.dat", "SAOimage\n"}};
  o.input = input;
  o.beside = e2e::Companion{"display_standin", std::move(standin_args)};
  o.timeout = std::chrono::seconds(15);
  return o;
}

// Test 2's S: the whole 100 x 100 map on the 512 x 512 frame, its corner
// at (206, 305).
const std::string test2_s = "2\nS\na.fits\n\n\n\n\n";

// "Be sure SAOimage has focus" reaches the user before the program waits:
// the stand-in answers only once the test has seen it.
TEST(DisplayFaults, TheInstructionIsShownBeforeTheCursorWait) {
  E2E_REQUIRE("fitstool");
  e2e::RunOptions o = fitstool_beside(test2_s + "0 10\nF\n\nN\n", {"cursor.script"});
  o.files["cursor.script"] = "after seen key \\015 255.3 255.9\n";
  o.script = {{" Be sure SAOimage has focus, position the cursor, and then press <CR>\n", "",
               std::chrono::seconds(3), [](const std::filesystem::path& folder) {
                 std::ofstream(folder / "seen") << "seen\n";
                 return true;
               }}};
  e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" The coordinates in the map are:  X =    50.5, Y =    51.5\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.file("display.record").find("faults: 0\n"), std::string::npos);
}

// A display that answers every cursor request with "EOF" ends the cursor
// loop as "q" after one request, with one message: fitstool's S and
// colplot's cursor loop on device S.
TEST(DisplayFaults, AnEofAnswerEndsTheCursorLoopOnce) {
  E2E_REQUIRE("fitstool");
  E2E_REQUIRE("colplot");
  std::string eofs;
  for (int i = 0; i < 50; ++i) eofs += "raw EOF\n";
  struct Case {
    const char* what;
    e2e::RunOptions options;
    std::string after;  // what the program asks or says after the loop
  };
  Case cases[] = {{"fitstool S", fitstool_beside(test2_s + "N\n", {"cursor.script"}),
                   " More plotting with this file and command?  (default = N)\n"},
                  {"colplot S", {}, ""}};
  e2e::RunOptions& c = cases[1].options;
  c.program = "colplot";
  c.files = {{"d.txt", "x y\n1 10\n2 20\n3 30\n4 40\n"},
             {"display-plotting_availability.dat", "SAOimage\n"}};
  c.input = "1\nd.txt\n1\n1\n2\n\nS F\n";
  c.beside = e2e::Companion{"display_standin", {"cursor.script"}};
  c.timeout = std::chrono::seconds(15);
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.options.files["cursor.script"] = eofs;
    const auto start = Clock::now();
    e2e::RunResult r = e2e::run(k.options);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    ASSERT_FALSE(r.timed_out) << r.describe();
    ASSERT_EQ(r.signal, 0) << r.describe();
    EXPECT_EQ(count_of(r.out, " SAOimage ended the cursor input (EOF)\n" + k.after), 1u) << r.out;
    EXPECT_EQ(count_of(r.out, "SAO_CURN"), 0u) << r.out;
    EXPECT_EQ(count_of(r.out, "Be sure SAOimage has focus"), k.after.empty() ? 0u : 1u);
    const std::string record = r.file("display.record");
    EXPECT_EQ(count_of(record, "cursor: EOF\\n\n"), 1u) << record;
    EXPECT_EQ(r.err, "");
  }
}

// A display that closes its reply pipe at the cursor request: the cut is
// abandoned once, and the pass goes on to "MORE=".
TEST(DisplayFaults, AReplyPipeClosedAtTheCursorAbandonsTheCutOnce) {
  E2E_REQUIRE("fitstool");
  e2e::RunOptions o = fitstool_beside(test2_s + "N\n", {"cursor.script"});
  o.files["cursor.script"] = "close\n";
  const auto start = Clock::now();
  e2e::RunResult r = e2e::run(o);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  ASSERT_FALSE(r.timed_out) << r.describe();
  ASSERT_EQ(r.signal, 0) << r.describe();
  EXPECT_EQ(count_of(r.out, " ERROR:  SAOimage gave no cursor reply: the cut is abandoned\n"
                            " More plotting with this file and command?  (default = N)\n"),
            1u)
      << r.out;
  EXPECT_EQ(count_of(r.out, "Be sure SAOimage has focus"), 1u) << r.out;
  EXPECT_EQ(r.err, "(si_read) can't read\nThe display closed the link\n");
}

// A display that holds the pipes open and reads nothing (stopped or busy),
// and one that goes in the middle of a load: test 4's load and test 2's S
// end at once (the wait limit made 500 ms) with one message and status 1,
// the log whole.
TEST(DisplayFaults, ADisplayThatStopsReadingEndsTheRunWithOneMessage) {
  E2E_REQUIRE("fitstool_seam");
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> standin;
    std::string fatal, err;
  };
  const std::string never = "The image display read nothing for 500 ms: the link to it is given up";
  const std::string never_err = "(si_write_) can't write\nThe display read nothing for 500 ms\n";
  const std::string closed = "The image display closed the link";
  const std::string closed_err = "(si_write_) can't write\nBroken pipe\n";
  const Case cases[] = {
      {"test 4, never read", "4\na.fits\n\n\n", {"--never-read"}, never, never_err},
      {"test 2 S, never read", test2_s, {"--never-read"}, never, never_err},
      {"test 4, closed during the load", "4\na.fits\n\n\n", {"--close-after", "30000"}, closed,
       closed_err},
      {"test 2 S, closed during the load", test2_s, {"--close-after", "30000"}, closed, closed_err},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    e2e::RunOptions o = fitstool_beside(k.input, k.standin, 300);
    o.program = "fitstool_seam";
    o.args = {"display-wait:500"};
    const auto start = Clock::now();
    e2e::RunResult r = e2e::run(o);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(r.exited_with(1)) << r.describe();
    const std::string line = " FATAL ERROR:  " + k.fatal + "\n";
    EXPECT_TRUE(ends_with(r.out, line)) << r.out;
    EXPECT_EQ(count_of(r.out, "ERROR"), 1u) << r.out;
    EXPECT_EQ(r.err, k.err);
    EXPECT_TRUE(ends_with(r.file("fort.7"), line)) << r.file("fort.7");
  }
}

}  // namespace
