// CHECKSUM and DATASUM of files written by astropy with checksums, after
// each edit of fitstool in place (tests 5 and 6 write pixels, 13 to 16
// write cards, 11 writes planes into an existing map): the header whose cards or data changed has lost both, the
// other headers keep theirs, and the file passes fitsverify and astropy's
// checksum verification, with the values the edit made.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;

// A plain image with an observer and a history card.
std::string plain_image() {
  return made_by_astropy(
      "h = fits.PrimaryHDU(np.arange(12, dtype='>f4').reshape(3, 4))\n"
      "h.header['OBSERVER'] = 'Kim'\n"
      "h.header['HISTORY'] = 'made for a test'\n"
      "h.writeto('made.fits', checksum=True)\n");
}

// Two image extensions after a primary header without data.
std::string two_extensions() {
  return made_by_astropy(
      "fits.HDUList([fits.PrimaryHDU(),\n"
      "              fits.ImageHDU(np.arange(12, dtype='>i2').reshape(3, 4)),\n"
      "              fits.ImageHDU(np.arange(20, dtype='>f4').reshape(4, 5))])"
      ".writeto('made.fits', checksum=True)\n");
}

struct ChecksumCase {
  const char* name;
  bool extensions;      // the file of two extensions, else the plain image
  std::string input;
  int changed;          // the HDU whose cards or data the edit changes
  std::string expect;   // Python: what the edit made (`new`, `old`: headers and data)
  bool with_input = false;  // "in.fits" beside it: an R4 image of 5 x 4, 0, 10, ..., 190
};

void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.name; }

class StaleChecksums : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(StaleChecksums, AreDroppedFromTheHeaderThatChangedOnly) {
  E2E_REQUIRE("fitstool");
  const ChecksumCase& c = GetParam();
  const std::string in = c.extensions ? two_extensions() : plain_image();
  ASSERT_NE(in.find("CHECKSUM= '"), std::string::npos);
  ASSERT_NE(in.find("DATASUM = '"), std::string::npos);
  std::map<std::string, std::string> files{{"ck.fits", in}};
  if (c.with_input)
    files["in.fits"] = file_of({with_data(fixture::image(-32, {5, 4}), fixture::ramp(20, 0, 10))});
  const auto r = run_fitstool(files, c.input);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.file("ck.fits"), in);
  EXPECT_TRUE(verified_in(r, "ck.fits"));
  expect_python(
      {{"new.fits", r.file("ck.fits")}, {"old.fits", in}},
      "import warnings\n"
      "warnings.simplefilter('error')\n"
      "with fits.open('new.fits', checksum=True) as f:\n"
      "    for h in f:\n"
      "        h.data\n"
      "hdus = " + std::string(c.extensions ? "3" : "1") + "\n"
      "for k in range(hdus):\n"
      "    h = head('new.fits', k)\n"
      "    if k == " + std::to_string(c.changed) + ":\n"
      "        assert 'CHECKSUM' not in h and 'DATASUM' not in h, repr(h)\n"
      "    else:\n"
      "        assert h['CHECKSUM'] == head('old.fits', k)['CHECKSUM'], k\n"
      "        assert h['DATASUM'] == head('old.fits', k)['DATASUM'], k\n"
      "        same(data('new.fits', k), data('old.fits', k), 'hdu %d' % k)\n"
      "n = " + std::to_string(c.changed) + "\n"
      "new, old = head('new.fits', n), head('old.fits', n)\n"
      "d, d0 = data('new.fits', n), data('old.fits', n)\n" + c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StaleChecksums,
    ::testing::Values(
        ChecksumCase{"test_5_row", false, "5\n\nck.fits\n2\n1 3\n7.5\n", 0,
                     "d0[1, 0:3] = 7.5\n"
                     "same(d, d0, 'row')\n"},
        ChecksumCase{"test_6_area", false, "6\n\nck.fits\n2 4\n1 2\n-1\n", 0,
                     "d0[0:2, 1:4] = -1\n"
                     "same(d, d0, 'area')\n"},
        ChecksumCase{"test_13_history", false, "13\nck.fits\nH\n\nedited in place\n", 0,
                     "assert list(new['HISTORY']) == ['made for a test', 'edited in place'], "
                     "new['HISTORY']\n"
                     "same(d, d0, 'data')\n"},
        ChecksumCase{"test_14_string", false, "14\nck.fits\nOBJECT\n\nM31\nthe target\n", 0,
                     "assert new['OBJECT'] == 'M31' and new['OBSERVER'] == 'Kim'\n"
                     "same(d, d0, 'data')\n"},
        ChecksumCase{"test_15_scaling", false, "15\nck.fits\n2\n1\n", 0,
                     "assert new['BSCALE'] == 2 and new['BZERO'] == 1, repr(new)\n"
                     "same(d, d0, 'stored values')\n"},
        ChecksumCase{"test_16_blank", false, "16\nck.fits\nOBSERVER\n", 0,
                     "assert 'OBSERVER' not in new and 'OBSERVER' in old\n"
                     "same(d, d0, 'data')\n"},
        ChecksumCase{"test_6_on_the_second_extension", true,
                     "6\n\nck.fits\n2\n1 2\n3 4\n9\n", 2,
                     "d0[2:4, 0:2] = 9\n"
                     "same(d, d0, 'area')\n"},
        ChecksumCase{"test_14_on_the_first_extension", true,
                     "14\nck.fits\n1\nOBJECT\n\nM31\nthe target\n", 1,
                     "assert new['OBJECT'] == 'M31'\n"
                     "same(d, d0, 'data')\n"},
        ChecksumCase{"test_15_on_the_second_extension", true, "15\nck.fits\n2\n0.5\n\n", 2,
                     "assert new['BSCALE'] == 0.5 and new['BZERO'] == 0, repr(new)\n"
                     "same(d, d0, 'stored values')\n"},
        ChecksumCase{"test_11_into_the_second_extension", true, "11\nin.fits\nck.fits\n2\n", 2,
                     "same(d, np.arange(20, dtype='>f4').reshape(4, 5) * 10, 'plane')\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
