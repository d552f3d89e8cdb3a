// A test session for the FITS library: the libraries' one fixture
// (tests/library_fixture.hpp) with the FITS library's globals reset too: a
// fresh working folder (so that "fort.7" and the FITS files are the test's
// own), typed input served from memory, the terminal output collected,
// stops that throw, and every global record of support and fits back at
// its program-start value before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fits/testing.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/library_fixture.hpp"

namespace fits_testing {

class FitsSession : public library_testing::LibraryFixture<&fits::reset_for_tests> {
 protected:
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

  // The bytes of a file in the working folder (units are left open), or
  // "<missing NAME>".
  std::string file(const std::string& name) const { return contents(name); }
};

}  // namespace fits_testing
