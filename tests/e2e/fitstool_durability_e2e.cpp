// fitstool's outputs reach the disk before they are kept: a failure of the
// sync of a new file, or of its folder, removes the file; a failure of the
// last sync of a rewrite that ends exactly where the file ended puts every
// byte back.  The failures are made by the units' seam (fitstool_seam).
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

std::vector<double> ramp_from(double first, std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = first + static_cast<double>(i);
  return v;
}

// Two R4 maps of 6 x 5 after a primary header without data.
std::string two_maps() {
  return file_of({empty_primary(), with_data(image(-32, {6, 5}, false), ramp_from(0, 30)),
                  with_data(image(-32, {6, 5}, false), ramp_from(100, 30))});
}

// One R4 image of 6 x 5 x 2: the shape of test 11's output of two maps.
std::string planes_image() { return file_of({with_data(image(-32, {6, 5, 2}), ramp_from(7, 60))}); }

struct SyncCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::string input;
  std::string seam;
  std::string said;  // the line after the error
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class FailedSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(FailedSync, NothingIsKeptThatMayNotBeOnTheDisk) {
  E2E_REQUIRE("fitstool_seam");
  const SyncCase& c = GetParam();
  e2e::RunOptions o;
  o.program = "fitstool_seam";
  o.args = {c.seam};
  o.files = c.files;
  o.input = c.input;
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(has(r.out, " ERROR:  Error in writing physical record\n " + c.said + "\n")) << r.out;
  EXPECT_FALSE(has(r.out, "END OF INPUT")) << r.out;
  for (const auto& [name, bytes] : c.files) EXPECT_TRUE(r.file(name) == bytes) << name;
  std::set<std::string> expected{"fort.49", "fort.7"};
  for (const auto& [name, bytes] : c.files) expected.insert(name);
  EXPECT_EQ(names(r), expected);
}

const std::string removed = "Input/output error; the new file was removed";

INSTANTIATE_TEST_SUITE_P(
    Fitstool, FailedSync,
    ::testing::Values(
        // Test 10: the new file, then its folder.
        SyncCase{"copy_new_file", {{"in.fits", two_maps()}}, "10\nin.fits\n\nout.fits\n",
                 "fail:sync:1:5", removed},
        SyncCase{"copy_folder", {{"in.fits", two_maps()}}, "10\nin.fits\n\nout.fits\n",
                 "fail:sync:2:5", removed},
        // Test 11: the new file, then its folder.
        SyncCase{"planes_new_file", {{"in.fits", two_maps()}}, "11\nin.fits\n\nN\nout.fits\n",
                 "fail:sync:1:5", removed},
        SyncCase{"planes_folder", {{"in.fits", two_maps()}}, "11\nin.fits\n\nN\nout.fits\n",
                 "fail:sync:2:5", removed},
        // Test 11 into an existing map of the same size: the result ends
        // exactly where the file ended, and every written byte is put back.
        SyncCase{"planes_into_an_existing_map",
                 {{"in.fits", two_maps()}, {"out.fits", planes_image()}},
                 "11\nin.fits\n\nN\nout.fits\n1\n", "fail:sync:1:5",
                 "Input/output error; the file was left unchanged"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same runs without a failure keep their output.
TEST(FailedSync, WithoutAFailureTheOutputIsKept) {
  E2E_REQUIRE("fitstool");
  for (const std::string input :
       {"10\nin.fits\n\nout.fits\n", "11\nin.fits\n\nN\nout.fits\n"}) {
    const auto r = run_fitstool({{"in.fits", two_maps()}}, input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_TRUE(verified_in(r, "out.fits"));
  }
  const auto r = run_fitstool({{"in.fits", two_maps()}, {"out.fits", planes_image()}},
                              "11\nin.fits\n\nN\nout.fits\n1\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.file("out.fits"), planes_image());
  EXPECT_EQ(r.file("out.fits").size(), planes_image().size());
}

}  // namespace
