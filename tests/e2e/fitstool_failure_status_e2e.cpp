// Every fitstool run that ends without doing the chosen test because of an
// error says why and ends with status 1, so that a script can tell; the
// files it was given are left as they were.  A normal end stays status 0.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

std::string small_image() {
  Hdu h = image(-32, {10, 8});
  h.data = encode(-32, ramp(80));
  return as_string(file_bytes({h}));
}

// The image cut short inside its data: the header and the first 25 pixels.
std::string cut_image() { return small_image().substr(0, 2880 + 100); }

// A primary header without data and one binary table: no map with pixels.
std::string table_only() {
  return as_string(file_bytes({empty_primary(), bintable(4, {"abcd", "efgh"})}));
}

// An I2 image of 4 x 3 pixels whose header says BSCALE = 0 (a damaged
// header): its stored integers have no values.
std::string zero_bscale() {
  Hdu h = image(16, {4, 3});
  h.bscale = 0.0;
  h.bzero = 5.0;
  h.cards = {int_card("BLANK", -32768)};
  h.data = encode(16, ramp(12));
  return as_string(file_bytes({h}));
}

const std::string zero_bscale_refusal =
    "BSCALE of map 1 is 0: its stored integers have no values, so its pixels cannot be used";

struct FailureCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::string input;
  std::string error;  // the error line the run ends with (after " ERROR:  ")
  std::vector<std::string> seam = {};  // fitstool_seam arguments; none: plain fitstool
};

class FailureStatus : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureStatus, SaysWhyAndEndsWithStatusOne) {
  const FailureCase& c = GetParam();
  const std::string program = c.seam.empty() ? "fitstool" : "fitstool_seam";
  E2E_REQUIRE(program);
  e2e::RunOptions o;
  o.program = program;
  o.args = c.seam;
  o.files = c.files;
  o.input = c.input;
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  " + c.error + "\n"), std::string::npos) << r.out;
  // Ended by the error, not by running out of answers.
  EXPECT_EQ(r.out.find("END OF INPUT"), std::string::npos) << r.out;
  for (const auto& [name, bytes] : c.files) EXPECT_TRUE(r.file(name) == bytes) << name;
  std::vector<std::string> left;
  for (const auto& [name, bytes] : r.files) {
    if (name != "fort.7" && name != "fort.49" && !c.files.contains(name)) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{}) << "files made by a failed run";
}

// Answers enough for the whole test; a run that stops early leaves some.
const std::string new_file_sizes = "1\n4\n3\nR4\n1\n1\n1 2\n5\n";

INSTANTIATE_TEST_SUITE_P(
    Fitstool, FailureStatus,
    ::testing::Values(
        FailureCase{"missing_file", {}, "1\nnosuch.fits\n", "The chosen file does not exist"},
        FailureCase{"not_fits", {{"notes.txt", "hello world\n"}}, "1\nnotes.txt\n",
                    "The file is not a FITS file"},
        FailureCase{"directory", {{"adir/inside.txt", "x"}}, "12\nadir\n",
                    "Cannot open the file adir: Is a directory"},
        FailureCase{"map_without_pixels", {{"table.fits", table_only()}},
                    "1\ntable.fits\n1\n1\n1 2\n", "The chosen map holds no image pixels"},
        FailureCase{"cannot_be_created", {}, "5\nN\nnodir/x.fits\n" + new_file_sizes,
                    "Occurred while opening file"},
        FailureCase{"disk_full", {}, "5\nN\nfull.fits\n" + new_file_sizes,
                    "Error in writing physical record", {"fail:extend:1:28"}},
        FailureCase{"map_too_large", {},
                    "5\nN\nbig.fits\n1\n2000000000\n2000000000\nR8\n1\n1\n1 2\n5\n",
                    "The new map would be too large"},
        FailureCase{"row_beyond_a_truncated_end", {{"cut.fits", cut_image()}},
                    "1\ncut.fits\n8\n1 3\n",
                    "The file ends before the data of map 1: the pixels asked for are missing "
                    "from column 1 of row 8 on"},
        FailureCase{"write_beyond_a_truncated_end", {{"cut.fits", cut_image()}},
                    "5\n\ncut.fits\n8\n1 3\n5\n",
                    "The file ends before the data of map 1: these pixels were not written in "
                    "WRFITSXY"},
        // Every test that reads or writes the values of pixels refuses an
        // integer map whose BSCALE is 0 before it makes anything (a working
        // copy, an output file) or changes a byte.
        FailureCase{"zero_bscale_row", {{"z.fits", zero_bscale()}}, "1\nz.fits\n1\n1 2\n",
                    zero_bscale_refusal},
        FailureCase{"zero_bscale_cuts", {{"z.fits", zero_bscale()}}, "2\nR\nz.fits\n\n\n",
                    zero_bscale_refusal},
        FailureCase{"zero_bscale_area", {{"z.fits", zero_bscale()}}, "3\nz.fits\n1 2\n1 2\n",
                    zero_bscale_refusal},
        FailureCase{"zero_bscale_display", {{"z.fits", zero_bscale()}}, "4\nz.fits\n\n\n",
                    zero_bscale_refusal},
        FailureCase{"zero_bscale_write_row", {{"z.fits", zero_bscale()}},
                    "5\n\nz.fits\n1\n1 2\n5\n", zero_bscale_refusal},
        FailureCase{"zero_bscale_write_area", {{"z.fits", zero_bscale()}},
                    "6\n\nz.fits\n1 2\n1 2\n5\n", zero_bscale_refusal},
        FailureCase{"zero_bscale_rotation", {{"z.fits", zero_bscale()}}, "7\n1\nz.fits\nout.fits\n",
                    zero_bscale_refusal},
        FailureCase{"zero_bscale_arithmetic", {{"z.fits", zero_bscale()}},
                    "8\nz.fits\n1\n2\nS\n", zero_bscale_refusal},
        FailureCase{"zero_bscale_crop", {{"z.fits", zero_bscale()}},
                    "9\nz.fits\n1 1\n2 2\nS\n", zero_bscale_refusal},
        FailureCase{"zero_bscale_planes", {{"z.fits", zero_bscale()}}, "11\nz.fits\nout.fits\n",
                    zero_bscale_refusal}),
    [](const auto& info) { return std::string(info.param.name); });

// The same kinds of run without an error end with status 0 (a test number
// outside the menu is asked again: see the start-up runs).
TEST(FailureStatus, NormalEndsStayStatusZero) {
  E2E_REQUIRE("fitstool");
  const std::string image = small_image();
  for (const std::string input : {"12\na.fits\n", "1\na.fits\n8\n1 3\n", "17\n"}) {
    const auto r = run_fitstool({{"a.fits", image}}, input);
    EXPECT_TRUE(r.exited_with(0)) << input << r.describe();
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  }
}

}  // namespace
