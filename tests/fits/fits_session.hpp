// A test session for the FITS library: a fresh working folder (so that
// "fort.7" and the FITS files are the test's own), typed input served from
// memory, the terminal output collected, stops that throw, and the FITS
// library's global records back at their program-start values, before and
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fits/testing.hpp"
#include "support/key_buffer.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace fits_testing {

class FitsSession : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    support::set_stop_throws(true);
    support::strkey("");
    support::terminal::use_memory("");
    fits::reset_for_tests();
  }

  void TearDown() override {
    support::close_all_units();
    fits::reset_for_tests();
    support::terminal::use_real();
    support::set_stop_throws(false);
    std::filesystem::current_path(home_);
  }

  // What the user types from now on.
  void type(std::string input) { support::terminal::use_memory(std::move(input)); }

  // Terminal output since the last call.
  std::string screen() { return support::terminal::take_output(); }

  // Writes a FITS file (or any bytes) into the working folder.
  std::filesystem::path put(const std::string& name, const fixture::Bytes& bytes) {
    fixture::write_file(dir_ / name, bytes);
    return dir_ / name;
  }

  // Connects `name` on `lu` as openfits would (existing file, read-write).
  void connect(int lu, const std::string& name) {
    support::OpenRequest r{name, support::FileStatus::old, support::AccessMode::read_write, 2880};
    ASSERT_FALSE(support::open_unit(lu, r)) << name;
  }

  // The bytes of a file in the working folder (units are left open).
  std::string file(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return "<missing " + name + ">";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fixture::TempDir dir_;

 private:
  std::filesystem::path home_;
};

}  // namespace fits_testing
