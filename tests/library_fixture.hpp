// The one fixture of the libraries' unit tests.
//
// Each test runs in its own empty working folder (so that "fort.N" files
// are the test's own), with every global of the libraries the test
// executable links back at program start, before and after the test:
// `Resets`, the reset functions of the libraries above support that the
// executable links, in their order (the highest first: each may still use
// the libraries below it), then support's.  During the test the typed input is served from
// memory, the terminal output is collected, and stop_program throws
// StopRequested instead of exiting.
//
// A library's tests name their fixture once, for example
//   using FitsFixture = library_testing::LibraryFixture<&fits::reset_for_tests>;
//   using PlotFixture = library_testing::LibraryFixture<&plot::reset_for_tests>;
// and a library that calls another lists both resets, the higher one first.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/testing.hpp"

namespace library_testing {

template <void (*... Resets)()>
class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "library-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    reset_all();
    support::set_stop_throws(true);
    support::terminal::use_memory("");
  }

  void TearDown() override {
    reset_all();  // closes every unit before the folder goes
    std::filesystem::current_path(home_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // What the user types from now on.
  void type(std::string input) { support::terminal::use_memory(std::move(input)); }

  // Terminal output since the last call.
  std::string screen() { return support::terminal::take_output(); }

  // The bytes of a file as they stand on disk, or "<missing NAME>".
  std::string contents(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return "<missing " + name + ">";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Places a file with the given bytes in the folder.
  void make(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;

 private:
  static void reset_all() {
    (Resets(), ...);
    support::reset_for_tests();
  }

  std::filesystem::path home_;
};

}  // namespace library_testing
