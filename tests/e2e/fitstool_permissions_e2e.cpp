// fitstool on files and folders its user may not write, run as an
// unprivileged user (nothing is denied to root, under which the suite runs
// in CI): an output file that may only be read is refused and left as it
// was, a working copy cannot be made in a folder that may not be written,
// and Save refuses to replace an input that may only be read.  Each run
// fails (status 1) without a file changed or left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;
namespace fs = std::filesystem;

std::string small_image() {
  Hdu h = image(16, {4, 3});
  h.data = encode(16, ramp(12, 0, 10));
  return file_of({h});
}

struct Case {
  const char* name;
  std::map<std::string, fs::perms> modes;
  std::string input;
  std::vector<std::string> said;  // texts the run must print, in order
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FitstoolPermissions : public ::testing::TestWithParam<Case> {};

TEST_P(FitstoolPermissions, RefusedAndNothingChanged) {
  E2E_REQUIRE("fitstool");
  const Case& c = GetParam();
  const std::string bytes = small_image();
  const std::map<std::string, std::string> files = {
      {"in.fits", bytes}, {"out.fits", bytes}, {"ro/in.fits", bytes}};
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = files;
  o.modes = c.modes;
  o.input = c.input;
  o.unprivileged = true;
  const auto r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  std::size_t at = 0;
  for (const auto& line : c.said) {
    const std::size_t found = r.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << r.out;
    if (found != std::string::npos) at = found + line.size();
  }
  for (const auto& [name, was] : files) EXPECT_EQ(r.file(name), was) << name;
  std::vector<std::string> expected;
  for (const auto& [name, was] : files) expected.push_back(name);
  EXPECT_EQ(other_files(r), expected) << "files made by a failed run";
}

const auto read_only = fs::perms(0444);
const auto folder_read_only = fs::perms(0555);

INSTANTIATE_TEST_SUITE_P(
    Fitstool, FitstoolPermissions,
    ::testing::Values(
        // Test 10 appends to an existing file: opened for reading only, it
        // is refused before anything is written.
        Case{"copy_to_a_read_only_file",
             {{"out.fits", read_only}},
             "10\nin.fits\n\nout.fits\n",
             {" ERROR:  The file out.fits may not be written; the file was not changed"}},
        // Test 7 writes its output into an existing file.
        Case{"rotation_into_a_read_only_file",
             {{"out.fits", read_only}},
             "7\n3\nin.fits\nout.fits\n",
             {" FILE_OUT= ERROR:  Occurred while opening file",
              " Permission denied; the file was not changed"}},
        // Tests 5 and 6 add a map to an existing file.
        Case{"new_map_in_a_read_only_file",
             {{"out.fits", read_only}},
             "5\nN\nout.fits\n1\n1 2\n5\n",
             {" FILE= ERROR:  Occurred while opening file", " Permission denied"}},
        // The working copy of the arithmetic is made beside its input.
        Case{"working_copy_in_a_read_only_folder",
             {{"ro", folder_read_only}},
             "8\nro/in.fits\n1\n2\nS\n",
             {" ERROR:  Occurred while opening the temporary file"}},
        // Save replaces the input, which may only be read: refused and
        // asked again; the run ends at the end of input, the copy removed.
        Case{"save_over_a_read_only_input",
             {{"in.fits", read_only}},
             "8\nin.fits\n1\n2\nS\n",
             {" ERROR:  You may not replace ", "in.fits; it was not changed\n", " CHOICE=",
              " FATAL ERROR:  END OF INPUT"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every file a run creates has the permission bits the user's umask leaves
// of read and write for all: under umask 002 the log, the save file and
// the new FITS file of each way of making one are -rw-rw-r--.
TEST(FitstoolNewFiles, FollowTheUmask) {
  E2E_REQUIRE("fitstool");
  const struct {
    const char* what;
    std::string input;
  } cases[] = {
      {"test 5 creates the file", "5\nn\nnew.fits\n1\n3\n2\nR4\n1\n2\n2:3\n1.5\n"},
      {"test 7 writes its output", "7\n1\nin.fits\nnew.fits\n"},
      {"test 10 copies the map", "10\nin.fits\n\nnew.fits\n"},
      {"test 8 saves as", "8\nin.fits\n0\n2\nSA\nnew.fits\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::RunOptions o;
    o.program = "fitstool";
    o.files = {{"in.fits", small_image()}};
    o.input = c.input;
    o.umask = 002;
    const auto r = e2e::run(o);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    for (const char* name : {"fort.7", "fort.49", "new.fits"}) {
      std::error_code ec;
      const auto perms = fs::status(r.dir / name, ec).permissions();
      EXPECT_FALSE(ec) << name;
      EXPECT_EQ(perms, fs::perms(0664)) << name;
    }
  }
}

}  // namespace
