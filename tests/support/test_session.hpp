// Fixtures of the support tests.
//
// WorkingFolder: each test runs in its own empty working folder (so that
// "fort.N" files are the test's own), removed afterwards with every unit
// closed and the write seam disarmed.
//
// DialogueSession: a working folder plus what a dialogue needs: typed input
// served from memory, the terminal output collected, stops that throw
// StopRequested instead of exiting, no preset answers, and the message
// switches (write_files, stop level) back at their start values afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/key_buffer.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace support_testing {

class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "support-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    support::inject_write_failure(0);
    support::reset_seam();
    support::close_all_units();
    std::filesystem::current_path(home_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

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
  std::filesystem::path home_;
};

class DialogueSession : public WorkingFolder {
 protected:
  void SetUp() override {
    WorkingFolder::SetUp();
    support::set_stop_throws(true);
    support::strkey("");  // no preset answers
    support::terminal::use_memory("");
  }

  void TearDown() override {
    support::write_files = 0;
    support::setlev(-2);
    support::set_stop_throws(false);
    WorkingFolder::TearDown();
    support::terminal::use_real();
  }

  // What the user types from now on.
  void type(std::string input) { support::terminal::use_memory(std::move(input)); }

  // Terminal output since the last call.
  std::string screen() { return support::terminal::take_output(); }

  // The bytes of a file the session wrote; closes every unit first, so call
  // it once the dialogue is over.
  std::string file(const std::string& name) {
    support::close_all_units();
    return contents(name);
  }
};

}  // namespace support_testing
