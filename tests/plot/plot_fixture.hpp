// Fixtures of the plot tests.  PlotFixture is the libraries' one fixture
// (tests/library_fixture.hpp) with the plot layer's reset: an empty
// temporary folder, the terminal in memory, stop_program throwing, every
// global record of the plot layer and of support back to program start; and
// the pauses recorded instead of waited for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plot/delay.hpp"
#include "plot/record.hpp"
#include "plot/tek_driver.hpp"
#include "plot/testing.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "tests/library_fixture.hpp"

namespace plot_test {

// Every global record of the plot layer at program start before and after
// each test.
class PlotState : public ::testing::Test {
 protected:
  void SetUp() override { plot::reset_for_tests(); }
  void TearDown() override { plot::reset_for_tests(); }
};

// The libraries' one fixture with the plot layer's reset, and the pauses
// recorded instead of waited for.
class PlotFixture : public library_testing::LibraryFixture<&plot::reset_for_tests> {
 protected:
  using Base = library_testing::LibraryFixture<&plot::reset_for_tests>;

  void SetUp() override {
    Base::SetUp();
    record_delays();
  }

  // The plot layer back to program start within a test, pauses recorded.
  void restart() {
    plot::reset_for_tests();
    record_delays();
  }

  // Everything written to the terminal since the last call.
  std::string terminal() {
    support::terminal::flush();
    return screen();
  }

  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  std::vector<float> delays;

 private:
  void record_delays() {
    plot::set_delay_hook([this](float s) { delays.push_back(s); });
  }
};

// One record as the router received it, copied.
struct Captured {
  plot::PlotRecord record;
  plot::TextHeader header;
  bool has_header = false;
  std::string text;
  int unit = 0;
};

// Records every record handed to plt_write.
class RecordTap {
 public:
  RecordTap() {
    plot::set_router_tap([this](const plot::RoutedRecord& r) {
      records.push_back({r.record, r.header, r.has_header,
                         std::string(r.text.begin(), r.text.end()), r.target_unit});
    });
  }
  ~RecordTap() { plot::set_router_tap(nullptr); }
  RecordTap(const RecordTap&) = delete;
  RecordTap& operator=(const RecordTap&) = delete;

  std::vector<Captured> records;
};

inline std::vector<std::uint8_t> bytes_of(const plot::PlotRecord& r) {
  return {r.bytes.begin(), r.bytes.end()};
}

// A record of two 16-bit data words.
inline plot::PlotRecord rec(std::uint8_t op, std::int16_t w1 = 0, std::int16_t w2 = 0) {
  plot::PlotRecord r;
  r.set_opcode(op);
  r.set_word1(w1);
  r.set_word2(w2);
  return r;
}

// The four Tektronix address bytes of a terminal point.
inline std::string addr(std::int32_t x, std::int32_t y) {
  const auto a = plot::tek_address(x, y);
  return {a.begin(), a.end()};
}

}  // namespace plot_test
