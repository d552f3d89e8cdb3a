// Ctrl-C, SIGTERM and SIGHUP sent to fitstool while it rewrites a file in
// place: the header of a plain image grows by a record (test 13 on a header
// whose END is the last card of its record), so every data record moves on.
// Writes are slowed down through the units' seam (fitstool_seam), and a
// real signal is sent once the rewrite is seen under way on disk (and, for
// the last write, the program seen waiting inside it).  The file
// is then either exactly as it was or completely rewritten (fitsverify and
// astropy read it), the program ends with status 1 and says which.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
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

constexpr std::int64_t columns = 1000;
constexpr std::int64_t rows = 3600;  // 7.2 MB of data: a move of three chunks
const std::string comment = "COMMENT written while a signal came";

// A 16-bit image whose header fills its one record exactly: END is card 36.
Hdu full_header_image() {
  Hdu h = image(16, {columns, rows});
  while (header_cards(h).size() < 36) h.cards.push_back(raw_card("HISTORY filler"));
  std::vector<double> values(static_cast<std::size_t>(columns * rows));
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i % 30011) - 15000;
  h.data = encode(16, values);
  return h;
}

// The first record of a file as it stands.
std::string first_record(const std::filesystem::path& path) {
  std::string bytes(2880, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Whether the program that runs in folder `dir` (the only one there) waits
// in a sleep now, as the kernel shows it in /proc.
bool waiting_in_a_sleep(const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(dir, ec);
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code cwd_ec;
    if (std::filesystem::read_symlink(e.path() / "cwd", cwd_ec) != folder) continue;
    std::string comm, wchan;
    std::getline(std::ifstream(e.path() / "comm"), comm);
    if (comm != "fitstool_seam") continue;
    std::getline(std::ifstream(e.path() / "wchan"), wchan);
    if (wchan.find("nanosleep") != std::string::npos) return true;
    // Where the kernel hides wchan: the system call it waits in.
    long call = -1;
    std::ifstream(e.path() / "syscall") >> call;
#ifdef SYS_nanosleep
    if (call == SYS_nanosleep) return true;
#endif
    return call == SYS_clock_nanosleep;
  }
  return false;
}

struct Scenario {
  const char* name;
  int signal;
  // When to send it: the rewrite has begun (the file grew), or its last
  // write is under way (the new card is in the file).
  bool after_last_write;
  bool completed;  // the file ends rewritten (else as it was)
  const char* fate;
};

class InterruptedHeaderGrowth : public ::testing::TestWithParam<Scenario> {};

TEST_P(InterruptedHeaderGrowth, FileWholeStatusOneAndSaysWhatBecameOfIt) {
  E2E_REQUIRE("fitstool_seam");
  const Scenario c = GetParam();
  const Hdu h = full_header_image();
  ASSERT_EQ(header_cards(h).size(), 36u);
  const std::string original = as_string(file_bytes({h}));
  const std::string rewritten = with_cards(h, before_end(h, comment));
  ASSERT_EQ(rewritten.size(), original.size() + 2880);

  e2e::RunOptions o;
  o.program = "fitstool_seam";
  o.args = {"delay:write:250000"};  // a quarter of a second before every write
  o.files = {{"t.fits", original}};
  o.input = "13\nt.fits\nC\n\n" + comment.substr(8) + "\n";
  const std::size_t original_size = original.size();
  e2e::Step signal_step;
  signal_step.expect = "STRING=";
  signal_step.signal = c.signal;
  signal_step.until = [&](const std::filesystem::path& dir) {
    std::error_code ec;
    if (!c.after_last_write) return std::filesystem::file_size(dir / "t.fits", ec) > original_size;
    // The header record with the new card is written; the record with END
    // comes next, after the quarter of a second that write waits first.
    // The signal goes once the program is seen in that wait, so it has
    // surely begun the last write (not before its check for a signal, nor
    // after it ended), however loaded the machine.
    if (first_record(dir / "t.fits").compare(35 * 80, comment.size(), comment) != 0) return false;
    return waiting_in_a_sleep(dir);
  };
  o.script = {signal_step};
  const e2e::RunResult r = e2e::run(o);

  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  const std::string message = std::string(" FATAL ERROR:  Interrupted by ") + c.fate + "\n";
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_NE(r.file("fort.7").find(message), std::string::npos);
  const std::string& expected = c.completed ? rewritten : original;
  EXPECT_EQ(r.file("t.fits").size(), expected.size());
  EXPECT_TRUE(r.file("t.fits") == expected);
  EXPECT_TRUE(verified_in(r, "t.fits"));
  expect_python({{"t.fits", r.file("t.fits")}},
                "h = head('t.fits', 0)\n"
                "notes = h['COMMENT'] if 'COMMENT' in h else []\n"
                "n = sum(1 for v in notes if v == 'written while a signal came')\n"
                "if n != " + std::string(c.completed ? "1" : "0") +
                    ": raise SystemExit('comment cards: ' + str(n))\n"
                "d = data('t.fits', 0)\n"
                "if d.shape != (" + std::to_string(rows) + ", " + std::to_string(columns) +
                    ") or d[0, 0] != -15000 or d[-1, -1] != (" +
                    std::to_string(columns * rows - 1) +
                    " % 30011) - 15000: raise SystemExit('data moved')\n");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedHeaderGrowth,
    ::testing::Values(
        Scenario{"ctrl_c_during_the_move", SIGINT, false, false,
                 "SIGINT: the change to t.fits was undone; the file is as it was"},
        Scenario{"hangup_during_the_move", SIGHUP, false, false,
                 "SIGHUP: the change to t.fits was undone; the file is as it was"},
        Scenario{"term_during_the_last_write", SIGTERM, true, true,
                 "SIGTERM: the change to t.fits was completed first"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal while a new file is written (test 5 creating its file, test 10
// copying maps to a new file, test 11 making its output): the file is
// completed, the program says so and ends with status 1.
struct NewFileScenario {
  const char* name;
  int signal;
  std::string input;
  const char* signal_name;
};

// Two R4 maps of 60 x 50 after a primary header without data.
std::string two_maps() {
  std::vector<double> a(3000), b(3000);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<double>(i);
    b[i] = 10000.0 + static_cast<double>(i);
  }
  return file_of({empty_primary(), with_data(image(-32, {60, 50}, false), a),
                  with_data(image(-32, {60, 50}, false), b)});
}

void PrintTo(const NewFileScenario& c, std::ostream* os) { *os << c.name; }

class InterruptedNewFile : public ::testing::TestWithParam<NewFileScenario> {};

TEST_P(InterruptedNewFile, CompletedFirstAndStatusOne) {
  E2E_REQUIRE("fitstool_seam");
  const NewFileScenario& c = GetParam();
  const std::string in = two_maps();
  e2e::RunOptions o;
  o.program = "fitstool_seam";
  o.args = {"delay:write:200000"};
  o.files = {{"in.fits", in}};
  o.input = c.input;
  e2e::Step step;
  step.signal = c.signal;
  // The file has its room (test 5 makes it empty before its questions);
  // the writes, each slowed down, follow.
  step.until = [](const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::file_size(dir / "new.fits", ec) > 0 && !ec;
  };
  o.script = {step};
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  const std::string message = std::string(" FATAL ERROR:  Interrupted by ") + c.signal_name +
                              ": the new file new.fits was completed first\n";
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_NE(r.file("fort.7").find(message), std::string::npos);
  ASSERT_TRUE(r.files.count("new.fits")) << r.describe();
  EXPECT_TRUE(verified_in(r, "new.fits"));
  EXPECT_EQ(r.file("in.fits"), in);
  const std::string test = c.input.substr(0, c.input.find('\n'));
  if (test == "10") {
    EXPECT_TRUE(r.file("new.fits") == in);
  }
  if (test == "11") {
    expect_python({{"new.fits", r.file("new.fits")}},
                  "d = data('new.fits', 0)\n"
                  "assert d.shape == (2, 50, 60), d.shape\n"
                  "same(d[1].ravel(), (10000 + np.arange(3000)).astype('>f4'), 'plane 2')\n");
  }
  if (test == "5") {
    expect_python({{"new.fits", r.file("new.fits")}},
                  "d = data('new.fits', 0)\n"
                  "assert d.size == 1200 and d.shape[-2:] == (30, 40) and not d.any(), d.shape\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedNewFile,
    ::testing::Values(
        NewFileScenario{"term_while_test_5_creates", SIGTERM, "5\nN\nnew.fits\n1\n40\n30\nR4\n1\n",
                        "SIGTERM"},
        NewFileScenario{"ctrl_c_while_test_10_copies", SIGINT, "10\nin.fits\n\nnew.fits\n",
                        "SIGINT"},
        NewFileScenario{"term_while_test_11_writes", SIGTERM, "11\nin.fits\n\nN\nnew.fits\n",
                        "SIGTERM"},
        NewFileScenario{"hangup_while_test_11_writes", SIGHUP, "11\nin.fits\n\nN\nnew.fits\n",
                        "SIGHUP"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal while tests 5 and 6 write pixels in place: sent by the units'
// seam at a known write of the FITS file (unit 11), between two pieces of
// the values.  Every pixel asked for is written first (or, after a failed
// write, as many as could be), then the program says so and ends with
// status 1; every other pixel keeps its value.
struct PixelScenario {
  const char* name;
  int test;
  std::int64_t columns, rows;         // of the R8 map
  std::int64_t c1, c2, r1, r2;        // the pixels written
  std::vector<std::string> seam;      // the arguments of fitstool_seam
  const char* signal_name;
  int failing_write;                  // the write of unit 11 that fails (0: none)
  bool sums = false;                  // the header holds CHECKSUM and DATASUM
};

void PrintTo(const PixelScenario& c, std::ostream* os) { *os << c.name; }

class InterruptedPixelWrite : public ::testing::TestWithParam<PixelScenario> {};

TEST_P(InterruptedPixelWrite, EveryPixelFirstThenStatusOne) {
  E2E_REQUIRE("fitstool_seam");
  const PixelScenario& c = GetParam();
  // A signal whose own action would leave a core file leaves none here.
  const rlimit no_core{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  std::vector<double> values(static_cast<std::size_t>(c.columns * c.rows));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
  Hdu map = image(-64, {c.columns, c.rows});
  if (c.sums) map.cards = {string_card("CHECKSUM", "9aLBBZJA9ZJAAZJA"), string_card("DATASUM", "1")};
  const std::string original = file_of({with_data(map, values)});
  constexpr double value = -2.25;
  std::vector<double> changed = values;
  for (std::int64_t r = c.r1; r <= c.r2; ++r)
    for (std::int64_t col = c.c1; col <= c.c2; ++col)
      changed[static_cast<std::size_t>((r - 1) * c.columns + col - 1)] = value;
  // The sums no longer hold: blank cards where they stood.
  if (c.sums) map.cards = {raw_card(""), raw_card("")};
  const std::string rewritten = file_of({with_data(map, changed)});

  e2e::RunOptions o;
  o.program = "fitstool_seam";
  o.args = c.seam;
  o.files = {{"t.fits", original}};
  const std::string range = std::to_string(c.c1) + " " + std::to_string(c.c2) + "\n";
  o.input = c.test == 5 ? "5\n\nt.fits\n" + std::to_string(c.r1) + "\n" + range + "-2.25\n"
                        : "6\n\nt.fits\n" + range + std::to_string(c.r1) + " " +
                              std::to_string(c.r2) + "\n-2.25\n";
  const e2e::RunResult r = e2e::run(o);

  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  const std::string fate = c.failing_write == 0 ? "the change to t.fits was completed first"
                                                : "the change to t.fits could not be completed";
  const std::string message =
      std::string(" FATAL ERROR:  Interrupted by ") + c.signal_name + ": " + fate + "\n";
  EXPECT_TRUE(has(r.out, message)) << r.out;
  EXPECT_TRUE(has(r.file("fort.7"), message));
  EXPECT_EQ(names(r), (std::set<std::string>{"t.fits", "fort.7", "fort.49"}));
  const std::string& after = r.file("t.fits");
  ASSERT_EQ(after.size(), original.size());
  EXPECT_TRUE(verified_in(r, "t.fits"));
  if (c.failing_write == 0) {
    EXPECT_TRUE(after == rewritten);
    return;
  }
  EXPECT_TRUE(has(r.out, " ERROR:  Cannot write the pixels of map 1 on unit 11: ")) << r.out;
  // The pieces before the failing write hold the value, the rest the old
  // values: the file is whole, and says where the write stopped.
  const std::size_t header = 2880;
  std::size_t first_old = header;
  while (first_old < after.size() && after.compare(first_old, 8, rewritten, first_old, 8) == 0 &&
         rewritten.compare(first_old, 8, original, first_old, 8) != 0)
    first_old += 8;
  EXPECT_GT(first_old, header + 8);
  EXPECT_EQ(after.substr(0, first_old), rewritten.substr(0, first_old));
  EXPECT_EQ(after.substr(first_old), original.substr(first_old));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedPixelWrite,
    ::testing::Values(
        // A row of two pieces: the hangup comes before the second.
        PixelScenario{"hangup_between_the_pieces_of_a_row", 5, 20000, 3, 3, 19998, 2, 2,
                      {"signal:write:2:" + std::to_string(SIGHUP) + ":11"}, "SIGHUP", 0},
        // Whole rows, written in pieces of 128 KiB (15 of them).
        PixelScenario{"ctrl_c_inside_a_full_width_area", 6, 600, 400, 1, 600, 1, 400,
                      {"signal:write:3:" + std::to_string(SIGINT) + ":11"}, "SIGINT", 0},
        // Parts of rows, one write each.
        PixelScenario{"term_inside_an_area_of_parts_of_rows", 6, 600, 400, 11, 590, 5, 300,
                      {"signal:write:8:" + std::to_string(SIGTERM) + ":11"}, "SIGTERM", 0},
        PixelScenario{"ctrl_backslash_inside_an_area", 6, 600, 400, 1, 600, 1, 400,
                      {"signal:write:2:" + std::to_string(SIGQUIT) + ":11"}, "SIGQUIT", 0},
        // The signal comes as the stale sums are dropped, before any pixel.
        PixelScenario{"ctrl_c_as_the_sums_are_dropped", 6, 600, 400, 1, 600, 1, 400,
                      {"signal:write:1:" + std::to_string(SIGINT) + ":11"}, "SIGINT", 0, true},
        // The fourth write fails after the signal came at the second.
        PixelScenario{"term_then_a_failing_write", 6, 600, 400, 1, 600, 1, 400,
                      {"signal:write:2:" + std::to_string(SIGTERM) + ":11",
                       "fail:write:4:5:11"},
                      "SIGTERM", 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
