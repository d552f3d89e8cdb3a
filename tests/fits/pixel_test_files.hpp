// Shared set-up of the pixel row and area tests: the FITS test session (a
// working folder of its own, the terminal in memory), the host byte order
// detected, and FITS files written by the test fixture and connected to
// units with their index built.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fits/index.hpp"
#include "support/byte_order.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace pixel_tests {

class PixelFiles : public fits_testing::FitsSession {
 protected:
  void SetUp() override {
    FitsSession::SetUp();
    support::get_endian();
  }

  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

  // Writes `bytes` as file `name` and connects it to unit `lu` with its
  // index built; the terminal output of the indexing is dropped.
  void open(int lu, const std::string& name, const fixture::Bytes& bytes) {
    put(name, bytes);
    connect(lu, name);
  }

  void connect(int lu, const std::string& name) {
    FitsSession::connect(lu, name);
    // a possible error of the indexing waits for a typed line: give it some
    type("C\nC\nC\nC\n");
    fits::get_fits_info(lu);
    (void)screen();
  }

  fixture::Bytes file(const std::string& name) {
    for (int lu = fits::first_unit; lu <= fits::last_unit; ++lu)
      if (support::is_connected(lu)) (void)support::flush_unit(lu);
    return fixture::read_file(path(name));
  }

  // What the routines printed since the last call.
  std::string output() { return screen(); }
};

}  // namespace pixel_tests
