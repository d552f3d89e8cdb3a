// Shared set-up of the pixel row and area tests: a temporary working folder
// (the dialogue log "fort.7" lands there), the terminal in memory, FITS
// files written by the test fixture and connected to units with their index
// built.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fits/index.hpp"
#include "support/byte_order.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace pixel_tests {

class PixelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    support::terminal::use_memory("");
    support::set_stop_throws(true);
    support::get_endian();
  }

  void TearDown() override {
    support::close_all_units();
    support::terminal::use_real();
    support::set_stop_throws(false);
    std::filesystem::current_path(old_cwd_);
  }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  // Writes `bytes` as file `name` and connects it to unit `lu` with its
  // index built; the terminal output of the indexing is dropped.
  void open(int lu, const std::string& name, const fixture::Bytes& bytes) {
    fixture::write_file(path(name), bytes);
    connect(lu, name);
  }

  void connect(int lu, const std::string& name) {
    support::OpenRequest request;
    request.name = path(name).string();
    request.status = support::FileStatus::old;
    request.access = support::AccessMode::read_write;
    request.record_length = 2880;
    ASSERT_FALSE(support::open_unit(lu, request)) << name;
    // a possible error of the indexing waits for a typed line: give it some
    support::terminal::use_memory("C\nC\nC\nC\n");
    fits::get_fits_info(lu);
    (void)support::terminal::take_output();
  }

  fixture::Bytes file(const std::string& name) {
    for (int lu = fits::first_unit; lu <= fits::last_unit; ++lu)
      if (support::is_connected(lu)) (void)support::flush_unit(lu);
    return fixture::read_file(path(name));
  }

  // What the routines printed since the last call.
  std::string output() { return support::terminal::take_output(); }

 private:
  fixture::TempDir dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace pixel_tests
