// Fixtures of the plot tests.  PlotFixture gives each test a fresh plot
// layer: run in an empty temporary folder, the terminal in memory,
// stop_program throwing, every global record of the plot layer back to
// program start, and the pauses recorded instead of waited for.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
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

namespace plot_test {

// Every global record of the plot layer at program start before and after
// each test.
class PlotState : public ::testing::Test {
 protected:
  void SetUp() override { plot::reset_for_tests(); }
  void TearDown() override { plot::reset_for_tests(); }
};

class PlotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    old_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("plot_tests_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    support::set_stop_throws(true);
    support::terminal::use_memory("");
    restart();
  }

  // The plot layer back to program start within a test, pauses recorded.
  void restart() {
    plot::reset_for_tests();
    plot::set_delay_hook([this](float s) { delays.push_back(s); });
  }

  void TearDown() override {
    support::close_all_units();
    plot::reset_for_tests();
    support::terminal::use_real();
    support::set_stop_throws(false);
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Typed answers for the questions to come.
  void type(const std::string& input) { support::terminal::use_memory(input); }
  // Everything written to the terminal since the last call.
  std::string terminal() {
    support::terminal::flush();
    return support::terminal::take_output();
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
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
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
