// The record router and the plot record file "plot.plt".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plot/attributes.hpp"
#include "plot/backend.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "plot/router.hpp"
#include "plot/testing.hpp"
#include "plot_fixture.hpp"

namespace {

using plot::DeviceFamily;

// Remembers which family took which record for which device code.
struct Take {
  // The family is the spy's own, the code is read from plot_chan.code when the record arrives, and
  // the opcode and unit come from the routed record.
  DeviceFamily family;
  std::int32_t code;
  std::uint8_t opcode;
  int unit;
  // Defaulted equality lets whole logs be compared with EXPECT_EQ.
  friend bool operator==(const Take&, const Take&) = default;
};

// This backend draws nothing; it appends one Take per routed record to a log owned by the test, so
// that log must outlive the installed spies.
class SpyBackend final : public plot::Backend {
 public:
  SpyBackend(DeviceFamily f, std::vector<Take>& log) : family_(f), log_(log) {}
  DeviceFamily family() const noexcept override { return family_; }
  void open(std::int32_t) override {}
  void take(const plot::RoutedRecord& r) override {
    // The logged code is the router's current device code, not anything carried by the record, so
    // each take shows which selected device the router was serving when it passed the record on.
    log_.push_back({family_, plot::plot_chan.code, r.record.opcode(), r.target_unit});
  }

 private:
  DeviceFamily family_;
  std::vector<Take>& log_;
};

class Router : public plot_test::PlotFixture {
 protected:
  // There is one spy per family, and all of them log into the same vector, so the log keeps the
  // order in which the families were served.
  void install_spies() {
    for (const auto f : {DeviceFamily::tektronix, DeviceFamily::record_file,
                         DeviceFamily::postscript, DeviceFamily::saoimage}) {
      plot::install_backend_for_tests(std::make_unique<SpyBackend>(f, takes));
    }
  }
  // Fills the registry as if these codes had been selected. Codes are stored from index 1, and a
  // loop_end of 1 lets the router walk from the last index down to the first.
  static void select(std::vector<std::int32_t> codes) {
    plot::plot_devices.count = static_cast<std::int32_t>(codes.size());
    plot::plot_devices.loop_end = 1;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      plot::plot_devices.code(static_cast<int>(i + 1)) = codes[i];
    }
  }
  std::vector<Take> takes;
};

// Codes 1, 2, 11 and 13 belong to one family each, so the log holds all four in reverse order of
// selection. Each take has the pen code 3 as its opcode and the default unit 79.
TEST_F(Router, ServesDevicesFromTheLastSelectedToTheFirst) {
  install_spies();
  select({1, 2, 11, 13});
  plot::plot(1.0f, 2.0f, 3);
  const std::vector<Take> want{{DeviceFamily::saoimage, 13, 3, 79},
                              {DeviceFamily::postscript, 11, 3, 79},
                              {DeviceFamily::record_file, 2, 3, 79},
                              {DeviceFamily::tektronix, 1, 3, 79}};
  EXPECT_EQ(takes, want);
}

// The walk goes down from index 8. The 13 there serves saoimage, and -13 adds nothing. The 2 at
// index 6 serves the file, and the one at index 5 is skipped. 211 serves postscript, so 11 is
// skipped. The 10001 at index 2 serves the terminal. The logged code is each family's
// highest-indexed code.
TEST_F(Router, EachFamilyTakesARecordOnce) {
  install_spies();
  select({10001, 10001, 11, 211, 2, 2, -13, 13});
  plot::plot(1.0f, 2.0f, 2);
  const std::vector<Take> want{{DeviceFamily::saoimage, 13, 2, 79},
                              {DeviceFamily::record_file, 2, 2, 79},
                              {DeviceFamily::postscript, 211, 2, 79},
                              {DeviceFamily::tektronix, 10001, 2, 79}};
  EXPECT_EQ(takes, want);
}

// Code 4 feeds both the terminal and the file backend, terminal first, while codes 3, 5, 8 and -12
// add no take. Through unit 7 the file backend is left out, so the unit-7 draw gives two takes and
// the move on the default unit gives three.
TEST_F(Router, CodeFourIsTerminalAndFileAndUnitSevenSkipsTheFile) {
  install_spies();
  select({4, -211, 3, 5, 8, -12});
  plot::plot_lu(1.0f, 2.0f, 2, 7);
  plot::plot(1.0f, 2.0f, 3);
  const std::vector<Take> want{{DeviceFamily::postscript, -211, 2, 7},
                              {DeviceFamily::tektronix, 4, 2, 7},
                              {DeviceFamily::postscript, -211, 3, 79},
                              {DeviceFamily::tektronix, 4, 3, 79},
                              {DeviceFamily::record_file, 4, 3, 79}};
  EXPECT_EQ(takes, want);
}

TEST_F(Router, EmptyRegistryOrLoopBoundsServeNothingOrOne) {
  install_spies();
  plot::plot(1.0f, 2.0f, 3);  // before any selection: count 0, loop end 0
  EXPECT_TRUE(takes.empty());
  select({1, 2});
  plot::plot_devices.loop_end = 0;  // index 0 is no device: the loop stops at 1
  plot::plot(1.0f, 2.0f, 3);
  EXPECT_EQ(takes.size(), 2u);
  takes.clear();
  plot::plot_devices.loop_end = 2;  // narrowed to device 2
  plot::plot(1.0f, 2.0f, 3);
  ASSERT_EQ(takes.size(), 1u);
  EXPECT_EQ(takes[0].family, DeviceFamily::record_file);
  // The router leaves plot_chan.code at the last device it served.
  EXPECT_EQ(plot::plot_chan.code, 2);
}

// --- the plot record file -------------------------------------------------

std::string frame(const std::string& payload) {
  std::string f;
  // Each record is its payload between two copies of its length, a 32-bit word with the most
  // significant byte first. A five-byte payload gets 00 00 00 05 on both sides.
  const auto n = static_cast<std::uint32_t>(payload.size());
  const std::string len{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                        static_cast<char>(n >> 8), static_cast<char>(n)};
  return len + payload + len;
}

// Builds raw bytes from ints, so values above 127 compare byte for byte with the file contents
// read into a string.
std::string hex(std::initializer_list<int> bytes) {
  std::string s;
  for (const int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The three set-up records of an opened device: factor 1.0, move to
// (-30000, -30000), new origin there.
const std::string setup_records = frame(hex({0x05, 0x00, 0x00, 0x80, 0x3F})) +
                                  frame(hex({0x03, 0xD0, 0x8A, 0xD0, 0x8A})) +
                                  frame(hex({0x07, 0xD0, 0x8A, 0xD0, 0x8A}));

// Every test here starts with the file device selected alone, so plot.plt is already open and its
// set-up records written when the test body runs.
class PlotFile : public plot_test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    plot::pltdev(2);  // the File device alone
  }
};

// The set-up records are opcode 5 with the float 1.0 (0x3F800000, low byte first), then opcodes 3
// and 7 with -30000 (0x8AD0) in both fields. Unit 79 is flushed so the read sees everything
// written so far.
TEST_F(PlotFile, OpeningWritesTheSetUpRecords) {
  EXPECT_EQ(plot::plot_fileused, 1);
  support::flush_unit(79);
  EXPECT_EQ(read_file("plot.plt"), setup_records);
}

TEST_F(PlotFile, RecordsByteForByte) {
  plot::plot(1.0f, 2.0f, 3);
  plot::colormode(0xFF0000);
  plot::factor(1.45f);
  const char ab[] = {'A', 'B'};
  plot::symbol(1.0f, 2.0f, 0.14f, ab, 0.0f, 2);
  plot::symbol(999.0f, 2.0f, 0.14f, ab, 0.0f, 2);
  const char marker[] = {3};
  plot::symbol(1.0f, 2.0f, 0.1f, marker, -90.0f, -1);
  plot::plot_lu(3.0f, 3.0f, 2, 7);  // not for the file
  plot::plot(0.0f, 0.0f, 9999);
  // After the end pen, the file's unit 79 is no longer connected.
  EXPECT_FALSE(support::is_connected(79));
  // The move to (1, 2) carries 600 and 1200. The colour and the factor 1.45f are single 32-bit
  // values. Each symbol gives a record with its height in units (0.14 gives 84) and the 2 passed,
  // then a header record with angle, position and characters. The symbol at x 999 gets opcode 132
  // and a header of zeros. The marker symbol with -1 gets opcode 9, height 60 and the marker 3,
  // and a header with -90 and no characters. The unit-7 draw leaves no record.
  const std::string want =
      setup_records + hex({0, 0, 0, 5, 0x03, 0x58, 0x02, 0xB0, 0x04, 0, 0, 0, 5}) +
      frame(hex({0x0C, 0x00, 0x00, 0xFF, 0x00})) + frame(hex({0x05, 0x9A, 0x99, 0xB9, 0x3F})) +
      frame(hex({0x04, 0x54, 0x00, 0x02, 0x00})) +
      frame(hex({0x00, 0x00, 0x58, 0x02, 0xB0, 0x04, 0x41, 0x42})) +
      frame(hex({0x84, 0x54, 0x00, 0x02, 0x00})) +
      frame(hex({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x42})) +
      frame(hex({0x09, 0x3C, 0x00, 0x03, 0x00})) +
      frame(hex({0xA6, 0xFF, 0x58, 0x02, 0xB0, 0x04})) +
      // The end record keeps the plot family's data bytes, those of the
      // unit-7 draw to (3, 3): 1800 = 0x0708 twice, one 32-bit value.
      frame(hex({0x00, 0x08, 0x07, 0x08, 0x07}));
  EXPECT_EQ(read_file("plot.plt"), want);
}

// Once the end record is written, later draws and a second end add nothing. No file with the
// unnamed unit's default name appears, and nothing is printed.
TEST_F(PlotFile, NothingAfterTheEndRecordAndNoStrayFile) {
  plot::plot(0.0f, 0.0f, 9999);
  const std::string closed = read_file("plot.plt");
  plot::plot(1.0f, 1.0f, 2);
  plot::plot(0.0f, 0.0f, 9999);
  EXPECT_EQ(read_file("plot.plt"), closed);
  EXPECT_FALSE(exists("fort.79"));
  EXPECT_TRUE(terminal().empty());
}

// After an injected write failure, the message appears once at the very start of the terminal
// output. No second ERROR follows from the later draws or the end; starting the search at offset
// 10 skips the first one. The records are not sent to fort.79 either.
TEST_F(PlotFile, WriteFailureIsReportedOnceAndTheDeviceDropped) {
  support::inject_write_failure(1, true);
  plot::plot(1.0f, 1.0f, 2);
  plot::plot(2.0f, 2.0f, 2);
  plot::plot(0.0f, 0.0f, 9999);
  support::inject_write_failure(0);
  const std::string out = terminal();
  EXPECT_EQ(out.find(" ERROR:  Cannot write the plot file plot.plt: "), 0u) << out;
  EXPECT_EQ(out.find("ERROR", 10), std::string::npos) << out;
  EXPECT_FALSE(exists("fort.79"));
}

class PlotFileOpening : public plot_test::PlotFixture {};

// The plot record file and the print file: a file that cannot be created
// is reported once, and the device's records go nowhere else (not to the
// file its unit would get by default).
TEST_F(PlotFileOpening, AFileThatCannotBeCreatedIsReportedAndSkipped) {
  // Each case first makes a directory with the file's name, so opening the file fails with the
  // system's "Is a directory" text. The device then stays silent: draws and the end print nothing,
  // the directory is untouched, and no default-named file appears. Units are closed and the
  // directory removed before the next case.
  struct Case {
    std::int32_t code;
    const char* file;
    const char* stray;
  };
  for (const Case& c : {Case{2, "plot.plt", "fort.79"}, Case{11, "vect.rpl", "fort.53"}}) {
    restart();
    std::filesystem::create_directory(c.file);
    plot::pltdev(c.code);
    const std::string out = terminal();
    EXPECT_EQ(out, std::string(" ERROR:  Cannot open ") + c.file + ": Is a directory\n") << out;
    EXPECT_EQ(plot::plot_fileused, 0);
    plot::plot(1.0f, 1.0f, 3);
    plot::plot(2.0f, 1.0f, 2);
    plot::plot(0.0f, 0.0f, 999);
    plot::plot(0.0f, 0.0f, 9999);
    EXPECT_TRUE(terminal().empty()) << c.file;
    EXPECT_TRUE(std::filesystem::is_directory(c.file));
    EXPECT_FALSE(exists(c.stray)) << c.file;
    support::close_all_units();
    std::filesystem::remove(c.file);
  }
}

// The 1000-byte old file is rewritten to hold only the set-up records and one 13-byte end record
// (4 + 5 + 4). Unit 79 is opened first without a name, which creates fort.79, and selecting the
// file device must not leave that empty file behind.
TEST_F(PlotFileOpening, AnOldFileIsRewrittenAndAnEmptyDefaultFileRemoved) {
  write_file("plot.plt", std::string(1000, 'x'));
  ASSERT_FALSE(support::open_unit(79, support::OpenRequest{}));  // unit 79 without a name
  ASSERT_TRUE(exists("fort.79"));
  plot::pltdev(2);
  plot::plot(0.0f, 0.0f, 9999);
  EXPECT_EQ(read_file("plot.plt").substr(0, setup_records.size()), setup_records);
  EXPECT_EQ(read_file("plot.plt").size(), setup_records.size() + 13);
  EXPECT_FALSE(exists("fort.79"));
}

// A failure at any write of a page is reported once; the records before it
// stay in the file as whole frames and nothing goes anywhere else.
TEST_F(PlotFileOpening, AFailureAtAnyWriteIsReportedOnce) {
  // Three set-up writes, one move, two writes for the symbol, one draw and the end make eight
  // writes, so n moves the failure over each of them. write_seam_calls gives the number of writes
  // made; a failure index past it must report nothing.
  for (int n = 1; n <= 8; ++n) {
    std::filesystem::remove("plot.plt");
    plot::pltdev(2);  // three writes
    support::inject_write_failure(n);
    plot::plot(1.0f, 1.0f, 3);
    const char ab[] = {'A', 'B'};
    plot::symbol(1.0f, 1.0f, 0.1f, ab, 0.0f, 2);  // two writes
    plot::plot(2.0f, 2.0f, 2);
    plot::plot(0.0f, 0.0f, 9999);
    const int used = support::write_seam_calls();
    support::inject_write_failure(0);
    const std::string out = terminal();
    std::size_t reports = 0;
    for (auto p = out.find("ERROR"); p != std::string::npos; p = out.find("ERROR", p + 1)) ++reports;
    if (n > used) {
      EXPECT_EQ(reports, 0u) << n;
      continue;
    }
    EXPECT_EQ(reports, 1u) << n << out;
    EXPECT_FALSE(support::is_connected(79)) << n;
    EXPECT_FALSE(exists("fort.79")) << n;
    // Whole frames only: every length word matches its partner.
    const std::string f = read_file("plot.plt");
    // Walks the file frame by frame. Each leading length must match the four bytes after its
    // payload, and the walk must end exactly at the end of the file, so no partial record is left.
    std::size_t pos = 0;
    while (pos + 4 <= f.size()) {
      const auto len = (static_cast<std::uint32_t>(static_cast<unsigned char>(f[pos])) << 24) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(f[pos + 1])) << 16) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(f[pos + 2])) << 8) |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(f[pos + 3]));
      // The frame must lie inside the file before its trailing length word is read.
      ASSERT_LE(pos + 8 + len, f.size()) << n;
      EXPECT_EQ(f.substr(pos, 4), f.substr(pos + 4 + len, 4)) << n;
      pos += 8 + len;
    }
    EXPECT_EQ(pos, f.size()) << n;
  }
}

}  // namespace
