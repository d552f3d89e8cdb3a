// Fixtures of the support tests: the libraries' one fixture
// (tests/library_fixture.hpp) with only the support library linked.
//
// WorkingFolder: each test runs in its own empty working folder, every
// support global back at program start before and after it, typed input
// served from memory, the terminal output collected and stops that throw
// StopRequested instead of exiting.
//
// DialogueSession: the same, plus the bytes of a file once the dialogue is
// over.
#pragma once

#include <string>

#include "support/units.hpp"
#include "tests/library_fixture.hpp"

namespace support_testing {

using WorkingFolder = library_testing::LibraryFixture<>;

class DialogueSession : public WorkingFolder {
 protected:
  // The bytes of a file the session wrote; closes every unit first, so call
  // it once the dialogue is over.
  std::string file(const std::string& name) {
    support::close_all_units();
    return contents(name);
  }
};

}  // namespace support_testing
