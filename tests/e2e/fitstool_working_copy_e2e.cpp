// fitstool tests 8 (arithmetic) and 9 (crop) run end to end: both work on
// a working copy that ends with Save or Save As.  The dialogue as the user
// sees it, every file written read back with astropy and numpy and checked
// with fitsverify, the input byte-identical wherever it must be, the folder
// holding only the expected files after every run (no working copy left
// behind on any exit), and fault loops in which the Nth change of a file
// fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using fitstool_e2e::Dialogue;
using fitstool_e2e::expect_python;
using fitstool_e2e::file_of;
using fitstool_e2e::made_by_astropy;
using fitstool_e2e::names;
using fitstool_e2e::run_fitstool;
using fitstool_e2e::with_data;
using namespace fixture;

using Files = std::map<std::string, std::string>;

// An image extension of 6 x 5 I2 pixels, 100 * k + 0 .. 29, with world
// coordinates whose reference pixel is (3.5, 2).
Hdu small_map(int k) {
  Hdu h = image(16, {6, 5}, false);
  h.cards = {string_card("CTYPE1", "RA---TAN"), string_card("CTYPE2", "DEC--TAN"),
             real_card("CRVAL1", 10.0),         real_card("CRVAL2", 20.0),
             real_card("CRPIX1", 3.5),          real_card("CRPIX2", 2.0, "reference row"),
             real_card("CDELT1", -0.001),       real_card("CDELT2", 0.001)};
  return with_data(h, ramp(30, 100.0 * k));
}

std::string four_maps() {
  return file_of({empty_primary(), small_map(1), small_map(2), small_map(3), small_map(4)});
}


std::set<std::string> with_logs(std::set<std::string> s) {
  s.insert("fort.7");
  s.insert("fort.49");
  return s;
}

void choice(Dialogue& d, const std::string& answer) {
  d.line("Enter a choice for saving your results:");
  d.line("     S  = Save:  saves to the same map");
  d.ask("     SA = Save As:  saves to a new file, or to the end of an existing file",
        "CHOICE=", answer);
}

void crop_start(Dialogue& d, const std::string& name) {
  d.menu();
  d.itest(9);
  d.line("Open the input file");
  d.ask("Enter the filename:  (<CR> for default)", "FILE_IN=", name);
}

void corners(Dialogue& d, const std::string& lower_left, const std::string& upper_right) {
  d.line("Define the cropped area");
  d.ask("Enter the column and row of the lower left corner:", "LOWER_LEFT=", lower_left);
  d.ask("Enter the column and row of the upper right corner:", "UPPER_RIGHT=", upper_right);
}

// ---------------------------------------------------------------------------
// Arithmetic.

TEST(FitstoolArithmetic, SaveChangesThePlaneInPlace) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(16, {4, 3});
  h.bscale = 0.5;
  h.bzero = 100.0;
  const std::string in =
      file_of({with_data(h, {-32768, -3, -2, -1, 0, 1, 2, 3, 100, 32766, 32767, 7})});
  const auto r = run_fitstool({{"in.fits", in}}, "8\nin.fits\n1.25\n-3\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  d.start_one_map(8, "in.fits", 3, 4, "I2 ");
  d.ask("Enter a bias value:  (default = 0.0)", "BIAS=", "1.25");
  d.ask("Enter a factor:  (default = 1.0)", "FACTOR=", "-3");
  d.line("3 values were out of range and were clipped");
  choice(d, "S");
  fitstool_e2e::expect_dialogue(r, d);
  EXPECT_EQ(names(r), with_logs({"in.fits"}));
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
  // The physical values in 64 bits, back to stored values halves away from
  // zero, saturating.
  expect_python({{"in.fits", r.file("in.fits")}, {"old.fits", in}},
                "old = data('old.fits', 0).astype(np.float64)\n"
                "new = (old * 0.5 + 100.0 + np.float64(np.float32(1.25))) * -3.0\n"
                "want = np.clip(halves_away((new - 100.0) / 0.5), -32768, 32767)\n"
                "same(data('in.fits', 0), want.astype(np.int16), 'stored values')\n"
                "h = head('in.fits', 0)\n"
                "assert h['BSCALE'] == 0.5 and h['BZERO'] == 100.0\n");
}

// Integer maps in 64 bits: I4 values near 2^31 pass unchanged through an
// empty operation and saturate exactly, below the range onto the stored
// integer next to BLANK; BLANK pixels stay blank.
TEST(FitstoolArithmetic, IntegerMapsIn64BitsWithBlankKept) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(32, {3, 2});
  h.cards = {int_card("BLANK", -2147483647 - 1)};
  const std::vector<double> stored = {2147483647,    2147483646,  16777217,
                                      -2147483648.0, -2147483647, 1234567891};
  const std::string in = file_of({with_data(h, stored)});
  const struct {
    std::string answers, script, note;
  } cases[] = {
      {"0\n1\n", "same(data('in.fits', 0), data('old.fits', 0), 'unchanged')\n", ""},
      {"1\n2\n",
       "old = data('old.fits', 0).astype(np.float64)\n"
       "want = np.clip((old + 1) * 2, -2**31 + 1, 2**31 - 1)\n"
       "want[old == -2**31] = -2**31\n"
       "same(data('in.fits', 0), want.astype(np.int32), 'stored values')\n",
       " 4 values were out of range and were clipped\n"}};
  for (const auto& [answers, script, note] : cases) {
    SCOPED_TRACE(answers);
    const auto r = run_fitstool({{"in.fits", in}}, "8\nin.fits\n" + answers + "S\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(fitstool_e2e::has(r.out, "were out of range"), !note.empty()) << r.out;
    if (!note.empty()) {
      EXPECT_TRUE(fitstool_e2e::has(r.out, note)) << r.out;
    }
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
    expect_python({{"in.fits", r.file("in.fits")}, {"old.fits", in}}, script);
  }
}

// Integer maps written by another library: no result becomes undefined
// (BLANK) or wraps, BLANK pixels stay undefined, every result the map
// cannot store takes the nearest stored integer other than BLANK and is
// counted; the stored integers are worked out by hand.  Bias and factor
// are taken in 64 bits and the result rounded once.
TEST(FitstoolArithmetic, ResultsNeverBecomeUndefinedAndClippedOnesAreCounted) {
  E2E_REQUIRE("fitstool");
  const std::string unsigned16 = made_by_astropy(
      "h = fits.PrimaryHDU(np.array([[0, 1, 5, 65535], [100, 0, 2, 3]], dtype=np.uint16))\n"
      "h.header['BLANK'] = -32768\n"
      "h.writeto('made.fits')\n");
  const std::string scaled16 = made_by_astropy(
      "h = fits.PrimaryHDU(np.array([[-3273.8, -3273.7, -3267.0, 3.0, 3279.7, 3203.0]]))\n"
      "h.scale('int16', bscale=0.1, bzero=3.0)\n"
      "h.header['BLANK'] = -32768\n"
      "h.writeto('made.fits')\n");
  const std::string bytes = made_by_astropy(
      "h = fits.PrimaryHDU(np.array([[0, 10, 255], [200, 254, 128]], dtype=np.uint8))\n"
      "h.header['BLANK'] = 255\n"
      "h.writeto('made.fits')\n");
  const std::string wide = made_by_astropy(
      "fits.PrimaryHDU(np.array([[700000000, -700000000, 16777217]], dtype=np.int32))"
      ".writeto('made.fits')\n");
  const std::string small16 = made_by_astropy(
      "fits.PrimaryHDU(np.array([[5, -5, 15, 25]], dtype=np.int16)).writeto('made.fits')\n");
  ASSERT_NE(unsigned16.find("BZERO   =                32768"), std::string::npos);
  const struct {
    const char* what;
    std::string in, answers, stored, clipped;
  } cases[] = {
      {"unsigned 16-bit, nothing changed: BLANK pixels stay undefined", unsigned16, "0\n1\n",
       "[[-32768, -32767, -32763, 32767], [-32668, -32768, -32766, -32765]]", ""},
      {"unsigned 16-bit, results on and below BLANK", unsigned16, "-5\n1\n",
       "[[-32768, -32767, -32767, 32762], [-32673, -32768, -32767, -32767]]", "4"},
      {"scaled 16-bit, a result below the range onto the integer next to BLANK", scaled16,
       "-1\n1\n", "[[-32768, -32767, -32710, -10, 32757, 31990]]", "1"},
      {"bytes whose BLANK is 255: results above the range", bytes, "60\n1\n",
       "[[60, 70, 255], [254, 254, 188]]", "2"},
      {"bytes whose BLANK is 255: results below the range", bytes, "-20\n1\n",
       "[[0, 0, 255], [180, 234, 108]]", "2"},
      {"I4 in 64 bits: (700000000 + 3) * 1.1 rounded once", wide, "3\n1.1\n",
       "[[770000003, -769999997, 18454942]]", ""},
      // 5 * 0.7 = 3.5 rounds away from zero to 4; through a 32-bit factor
      // (0.699999988) it would give 3.
      {"16-bit integers times 0.7 rounded once", small16, "0\n0.7\n",
       "[[4, -4, 11, 18]]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run_fitstool({{"in.fits", c.in}}, "8\nin.fits\n" + c.answers + "S\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    fitstool_e2e::expect_clipped_report(r.out, c.clipped);
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
    expect_python({{"in.fits", r.file("in.fits")}, {"old.fits", c.in}},
                  "same(data('in.fits', 0), np.array(" + c.stored +
                      ", dtype=data('old.fits', 0).dtype), 'stored values')\n"
                  "assert head('in.fits', 0) == head('old.fits', 0)\n");
  }
}

// Floating-point maps written by another library: a result beyond the
// format's range is stored as an infinity of its sign, and counted and
// said as the integer maps' are; infinities and NaN already there, and
// results within the range, are not counted.
TEST(FitstoolArithmetic, FloatingResultsBeyondTheRangeBecomeInfinitiesAndAreCounted) {
  E2E_REQUIRE("fitstool");
  const struct {
    const char* what;
    std::string make, answers, want, clipped;
  } cases[] = {
      {"R4 times 100", "np.array([[1e37, -1e37, 2.5, np.inf, np.nan, 3e36]], dtype=np.float32)",
       "0\n100\n",
       "np.array([[np.inf, -np.inf, 250, np.inf, np.nan, np.float32(3e36) * np.float32(100)]], "
       "dtype=np.float32)",
       "2"},
      {"R4 plus a bias beyond the range", "np.array([[3e38, -3e38, 1.0]], dtype=np.float32)",
       "3E38\n1\n", "np.array([[np.inf, 0, np.float32(3e38) + np.float32(1)]], dtype=np.float32)",
       "1"},
      {"R8 times 1E10", "np.array([[1e300, -1e299, 1e37, np.nan]])", "0\n1E10\n",
       "np.array([[np.inf, -np.inf, 1e37 * 1e10, np.nan]])", "2"},
      {"R4 within the range", "np.array([[1e37, -1e37, 0.0]], dtype=np.float32)", "0\n10\n",
       "np.array([[1, -1, 0]], dtype=np.float32) * np.float32(1e37) * np.float32(10)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in =
        made_by_astropy("fits.PrimaryHDU(" + c.make + ").writeto('made.fits')\n");
    const auto r = run_fitstool({{"in.fits", in}}, "8\nin.fits\n" + c.answers + "S\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    fitstool_e2e::expect_clipped_report(r.out, c.clipped);
    EXPECT_EQ(names(r), with_logs({"in.fits"}));
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
    expect_python({{"in.fits", r.file("in.fits")}},
                  "with fits.open('in.fits') as f:\n"
                  "    o = np.array(f[0].data)\n"
                  "w = " + c.want + "\n"
                  "assert o.dtype.newbyteorder('=') == w.dtype, (o.dtype, w.dtype)\n"
                  "assert (np.isnan(o) == np.isnan(w)).all(), repr(o)\n"
                  "assert (o[~np.isnan(o)] == w[~np.isnan(w)]).all(), repr(o)\n");
  }
}

// A complex map of 64-bit parts is worked in 64 bits: with bias 0 and
// factor 1 its imaginary parts, 0.1 and 123456.789012345, come back with
// every digit, and the file as it was.
TEST(FitstoolArithmetic, ComplexMapsOf64BitPartsKeepTheirPrecision) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(-64, {2, 1, 2});
  h.cards = {string_card("CTYPE3", "COMPLEX")};
  const std::string in = file_of({with_data(h, {-7.5, 2.0, 0.1, 123456.789012345})});
  const auto r = run_fitstool({{"c.fits", in}}, "8\nc.fits\n2\n0\n1\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::has(r.out, "pixels in C16 format")) << r.out;
  EXPECT_EQ(r.file("c.fits"), in);
}

// A three-plane R4 map: only the chosen plane changes, in 32-bit floating
// point; Save As leaves the input as it was.
TEST(FitstoolArithmetic, OnePlaneOfThreeSavedAsANewFile) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({with_data(image(-32, {4, 3, 3}), ramp(36, -5.25, 0.75))});
  const auto r = run_fitstool({{"in.fits", in}}, "8\nin.fits\n2\n0.1\n3\nSA\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("in.fits"), in);
  EXPECT_EQ(names(r), with_logs({"in.fits", "out.fits"}));
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"out.fits", r.file("out.fits")}, {"in.fits", in}},
                "old = data('in.fits', 0)\n"
                "want = old.copy()\n"
                "want[1] = (old[1] + np.float32(0.1)) * np.float32(3)\n"
                "same(data('out.fits', 0), want, 'planes')\n");
}

// A map whose pixels cannot be read (a table) is refused and the map asked
// again.
TEST(FitstoolArithmetic, AMapWithoutPixelsIsAskedAgain) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({empty_primary(), bintable(4, {"abcd", "efgh"}), small_map(1)});
  const auto r = run_fitstool({{"in.fits", in}}, "8\nin.fits\n1\n2\n0\n2\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string refused =
      " MAP= ERROR:  The chosen map is not an image: its pixels cannot be read or written\n";
  const auto at = r.out.find(refused);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Enter the map number:  (default = 1)\n MAP= Reading", at),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
  expect_python({{"new.fits", r.file("in.fits")}, {"in.fits", in}},
                "same(data('new.fits', 2), data('in.fits', 2) * 2, 'doubled')\n"
                "assert data('new.fits', 1).tobytes() == data('in.fits', 1).tobytes()\n");
}

// Checksums of a map whose values change no longer hold: they are dropped
// from its header (those of the other maps stay), so that the file still
// verifies.
TEST(FitstoolWorkingCopy, ChecksumsOfChangedMapsAreDropped) {
  E2E_REQUIRE("fitstool");
  const std::string in = made_by_astropy(
      "fits.HDUList([fits.PrimaryHDU(),\n"
      "              fits.ImageHDU(np.arange(12, dtype=np.int32).reshape(3, 4)),\n"
      "              fits.ImageHDU(np.arange(20, dtype=np.float32).reshape(4, 5))])"
      ".writeto('made.fits', checksum=True)\n");
  ASSERT_NE(in.find("CHECKSUM= "), std::string::npos);
  for (const auto& [input, script] : std::vector<std::pair<std::string, std::string>>{
           {"8\nck.fits\n1\n5\n2\nS\n",
            "same(data('new.fits', 1), (data('ck.fits', 1) + 5) * 2, 'arithmetic')\n"
            "assert 'CHECKSUM' not in head('new.fits', 1) and 'DATASUM' not in head('new.fits', "
            "1)\n"
            "assert head('new.fits', 2)['CHECKSUM'] == head('ck.fits', 2)['CHECKSUM']\n"},
           {"9\nck.fits\n2\n2 2\n4 3\nS\n",
            "same(data('new.fits', 2), data('ck.fits', 2)[1:3, 1:4], 'crop')\n"
            "assert 'CHECKSUM' not in head('new.fits', 2)\n"
            "assert head('new.fits', 1)['CHECKSUM'] == head('ck.fits', 1)['CHECKSUM']\n"}}) {
    SCOPED_TRACE(input);
    const auto r = run_fitstool({{"ck.fits", in}}, input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "ck.fits"));
    expect_python({{"new.fits", r.file("ck.fits")}, {"ck.fits", in}}, script);
  }
}

// Save As naming the input itself: the input is closed first, so the
// changed map is appended to it; the working copy is gone.
TEST(FitstoolArithmetic, SaveAsTheInputAppendsTheMap) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const auto r = run_fitstool({{"four.fits", in}}, "8\nfour.fits\n2\n1\n-1\nSA\nfour.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(names(r), with_logs({"four.fits"}));
  EXPECT_EQ(r.file("four.fits").substr(0, in.size()), in);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "four.fits"));
  expect_python({{"new.fits", r.file("four.fits")}, {"four.fits", in}},
                "same(data('new.fits', 5), (data('four.fits', 2) + 1) * -1, 'appended')\n");
}

// End of input at BIAS= and FACTOR=, after the working copy was made.
TEST(FitstoolArithmetic, EndOfInputLeavesNoWorkingCopy) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  for (const std::string input : {"8\nfour.fits\n2\n", "8\nfour.fits\n2\n1\n"}) {
    const auto r = run_fitstool({{"four.fits", in}}, input);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.file("four.fits"), in);
    EXPECT_EQ(names(r), with_logs({"four.fits"}));
  }
}

// ---------------------------------------------------------------------------
// Crop.

const std::string crop_script =
    "for k in (1, 2, 3, 4):\n"
    "    old = data('four.fits', k)\n"
    "    if k in cropped:\n"
    "        same(data(out, k), old[1:4, 1:5], 'map %d' % k)\n"
    "        h = head(out, k)\n"
    "        assert h['CRPIX1'] == 2.5 and h['CRPIX2'] == 1.0, (h['CRPIX1'], h['CRPIX2'])\n"
    "        assert h.comments['CRPIX2'] == 'reference row'\n"
    "    else:\n"
    "        same(data(out, k), old, 'map %d' % k)\n";

TEST(FitstoolCrop, TwoOfFourMapsSavedAs) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const auto r = run_fitstool({{"four.fits", in}}, "9\nfour.fits\n2,4\n2 2\n5 4\nSA\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  crop_start(d, "four.fits");
  d.line("There are   4 maps in the file");
  d.reading(5, 6, "I2 ", 1);
  d.line("There is one plane in this map");
  d.ask("Enter the input map numbers:  (default = all)", "MAPS_IN=", "2,4");
  corners(d, "2 2", "5 4");
  choice(d, "SA");
  d.line("Open the output file");
  d.ask("Enter the filename:", "FILE_OUT=", "out.fits");
  d.line("Creating new file");
  d.line("Writing map    2");
  d.line("Writing map    4");
  fitstool_e2e::expect_dialogue(r, d);
  EXPECT_EQ(r.file("four.fits"), in);
  EXPECT_EQ(names(r), with_logs({"four.fits", "out.fits"}));
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"out.fits", r.file("out.fits")}, {"four.fits", in}},
                "with fits.open('out.fits') as f: assert len(f) == 3\n"
                "same(data('out.fits', 1), data('four.fits', 2)[1:4, 1:5], 'first')\n"
                "same(data('out.fits', 2), data('four.fits', 4)[1:4, 1:5], 'second')\n"
                "assert head('out.fits', 2)['CRPIX1'] == 2.5\n");
}

TEST(FitstoolCrop, TwoOfFourMapsSaved) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const auto r = run_fitstool({{"four.fits", in}}, "9\nfour.fits\n2,4\n2 2\n5 4\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(names(r), with_logs({"four.fits"}));
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "four.fits"));
  expect_python({{"new.fits", r.file("four.fits")}, {"four.fits", in}},
                "out = 'new.fits'\ncropped = (2, 4)\n" + crop_script);
}

// The whole map as the rectangle: a plain copy, the file unchanged by Save.
TEST(FitstoolCrop, TheWholeMapGivesThePlainCopy) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const auto r = run_fitstool({{"four.fits", in}}, "9\nfour.fits\n3\n1 1\n6 5\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("four.fits"), in);
  EXPECT_EQ(names(r), with_logs({"four.fits"}));
}

// Corners beyond a map, below 1 or the wrong way round: refused before any
// file is made; the input is untouched and the run ends with status 1.
TEST(FitstoolCrop, BadCornersAreRefused) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const std::string beyond = " ERROR:  A crop boundary exceeded a map size\n";
  const std::string wrong =
      " ERROR:  A crop corner lies below 1, or the upper right corner lies left of or below the "
      "lower left one\n";
  const struct {
    std::string lower_left, upper_right, error;
  } cases[] = {{"1 1", "7 5", beyond}, {"2 1", "6 6", beyond}, {"0 1", "3 3", wrong},
               {"1 0", "3 3", wrong},  {"4 2", "3 3", wrong},  {"2 4", "3 3", wrong}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lower_left + " / " + c.upper_right);
    const auto r = run_fitstool({{"four.fits", in}},
                                "9\nfour.fits\n1\n" + c.lower_left + "\n" + c.upper_right + "\n");
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find(" UPPER_RIGHT=" + c.error), std::string::npos) << r.out;
    EXPECT_EQ(r.file("four.fits"), in);
    EXPECT_EQ(names(r), with_logs({"four.fits"}));
  }
}

// The checksums of a changed map go, and only they: the card after them
// stays (arithmetic and crop alike).
TEST(FitstoolWorkingCopy, ChecksumsGoAndTheCardAfterThemStays) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(-32, {4, 3});
  h.cards = {"CHECKSUM= 'hcHjjc9ghcEghc9g'", "DATASUM = '1234567'", "OBSERVER= 'Kim'",
             "TELESCOP= 'Schmidt'"};
  const std::string in = file_of({with_data(h, ramp(12))});
  for (const std::string input : {"8\nck.fits\n1\n2\nS\n", "9\nck.fits\n2 2\n3 3\nS\n"}) {
    SCOPED_TRACE(input);
    const auto r = run_fitstool({{"ck.fits", in}}, input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "ck.fits"));
    expect_python({{"ck.fits", r.file("ck.fits")}},
                  "h = head('ck.fits', 0)\n"
                  "assert 'CHECKSUM' not in h and 'DATASUM' not in h, repr(h)\n"
                  "assert h['OBSERVER'] == 'Kim' and h['TELESCOP'] == 'Schmidt', repr(h)\n");
  }
}

// A corner answer of one number is asked again, like any list answer that
// lacks a value.  Every coordinate system of the header keeps each pixel's
// coordinates: the primary and alternate reference pixels and IRAF's LTVj
// follow the corner (checked through astropy's WCS).
TEST(FitstoolCrop, CornersNeedTwoNumbersAndEveryCoordinateSystemFollows) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(-32, {6, 5});
  h.cards = {"CTYPE1  = 'RA---TAN'", "CTYPE2  = 'DEC--TAN'", "CRPIX1  =                  3.5",
             "CRPIX2  =                  2.0", "CRVAL1  =                 30.0",
             "CRVAL2  =                 40.0", "CDELT1  =               -0.001",
             "CDELT2  =                0.001", "CTYPE1A = 'LINEAR  '", "CTYPE2A = 'LINEAR  '",
             "CRPIX1A =                  1.0", "CRPIX2A =                  1.0",
             "CRVAL1A =                100.0", "CRVAL2A =                200.0",
             "CDELT1A =                  2.0", "CDELT2A =                  3.0",
             "LTV1    =                -10.0", "LTV2    =                -20.0",
             "LTM1_1  =                  1.0", "LTM2_2  =                  1.0"};
  const std::string in = file_of({with_data(h, ramp(30))});
  const auto r = run_fitstool({{"in.fits", in}}, "9\nin.fits\n3\n3 2\n5\n5 4\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string again =
      " ERROR:  Enter two numbers: the column and the row\n"
      " Enter the column and row of the lower left corner:\n LOWER_LEFT= ";
  EXPECT_TRUE(fitstool_e2e::has(r.out, " LOWER_LEFT=" + again)) << r.out;
  EXPECT_TRUE(fitstool_e2e::has(r.out, " UPPER_RIGHT= ERROR:  Enter two numbers: the column and the row\n"))
      << r.out;
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
  expect_python({{"in.fits", r.file("in.fits")}, {"old.fits", in}},
                "from astropy.wcs import WCS\n"
                "import warnings\n"
                "warnings.simplefilter('ignore')\n"
                "old, new = head('old.fits', 0), head('in.fits', 0)\n"
                "assert data('in.fits', 0).shape == (3, 3), data('in.fits', 0).shape\n"
                "for key in (' ', 'A'):\n"
                "    a, b = WCS(old, key=key), WCS(new, key=key)\n"
                "    for x in range(3):\n"
                "        for y in range(3):\n"
                "            p = a.all_pix2world([[x + 2, y + 1]], 0)\n"
                "            q = b.all_pix2world([[x, y]], 0)\n"
                "            assert np.allclose(p, q, rtol=0, atol=1e-9), (key, x, y, p, q)\n"
                "assert new['LTV1'] == -12.0 and new['LTV2'] == -21.0, (new['LTV1'], new['LTV2'])\n");
}

// Maps 5000 pixels wide, three planes of R8: every plane cropped alike.
TEST(FitstoolCrop, WideMapsOfSeveralPlanes) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({with_data(image(-64, {5000, 4, 3}), ramp(60000, -1e10, 3.3e5))});
  const auto r = run_fitstool({{"wide.fits", in}}, "9\nwide.fits\n10 2\n4990 4\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "wide.fits"));
  expect_python({{"new.fits", r.file("wide.fits")}, {"wide.fits", in}},
                "same(data('new.fits', 0), data('wide.fits', 0)[:, 1:4, 9:4990], 'planes')\n");
}

// Scaled 16-bit integers written by another library, with BLANK pixels in
// and beside the area: the stored integers are moved as they are, so the
// BLANK pixels of the area stay undefined and BSCALE, BZERO and BLANK stay.
TEST(FitstoolCrop, BlankPixelsStayUndefined) {
  E2E_REQUIRE("fitstool");
  const std::string in = made_by_astropy(
      "s = np.arange(30).reshape(5, 6) * 1000 - 15000\n"
      "s[0, 0] = s[2, 2] = s[3, 4] = -32768\n"
      "h = fits.PrimaryHDU(s * 0.1 + 3.0)\n"
      "h.scale('int16', bscale=0.1, bzero=3.0)\n"
      "h.header['BLANK'] = -32768\n"
      "h.writeto('made.fits')\n");
  const auto r = run_fitstool({{"in.fits", in}}, "9\nin.fits\n2 2\n5 4\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
  expect_python({{"new.fits", r.file("in.fits")}, {"in.fits", in}},
                "old = data('in.fits', 0)[1:4, 1:5]\n"
                "same(data('new.fits', 0), old, 'cropped')\n"
                "assert (old == -32768).sum() == 2\n"
                "h = head('new.fits', 0)\n"
                "assert (h['BSCALE'], h['BZERO'], h['BLANK']) == (0.1, 3.0, -32768), repr(h)\n"
                "with fits.open('new.fits') as f: v = np.array(f[0].data)\n"
                "assert (np.isnan(v) == (old == -32768)).all(), repr(v)\n");
}

// A primary data unit in front of the extensions, and a table after them,
// come along byte for byte: only the cropped map differs.
TEST(FitstoolCrop, EverythingElseOfTheFileIsCarried) {
  E2E_REQUIRE("fitstool");
  Hdu primary = with_data(image(16, {3, 2}), {1, 2, 3, 4, 5, 6});
  primary.extend = true;
  const Hdu table = bintable(4, {"abcd", "efgh"});
  const std::string in = file_of({primary, small_map(1), table});
  const auto r = run_fitstool({{"in.fits", in}}, "9\nin.fits\n1\n2 2\n5 4\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "in.fits"));
  const std::string out = r.file("in.fits");
  const std::size_t front = file_of({primary}).size();
  EXPECT_EQ(out.substr(0, front), in.substr(0, front));
  const std::string tail = as_string(hdu_bytes(table));
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  expect_python({{"new.fits", r.file("in.fits")}, {"in.fits", in}},
                "same(data('new.fits', 1), data('in.fits', 1)[1:4, 1:5], 'cropped')\n"
                "same(data('new.fits', 0), data('in.fits', 0), 'primary')\n");
}

// Extensions beyond those the index holds (it holds 256 maps) come along
// too.
TEST(FitstoolCrop, ExtensionsBeyondTheIndexAreCarried) {
  E2E_REQUIRE("fitstool");
  std::vector<Hdu> hdus = {empty_primary()};
  for (int k = 1; k <= 260; ++k) {
    hdus.push_back(with_data(image(8, {2, 2}, false), {1, 2, 3, static_cast<double>(k % 256)}));
  }
  hdus[1] = small_map(1);
  const std::string in = file_of(hdus);
  const auto r = run_fitstool({{"many.fits", in}}, "9\nmany.fits\n1\n2 2\n5 4\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string out = r.file("many.fits");
  const std::string tail = file_of(std::vector<Hdu>(hdus.begin() + 2, hdus.end()));
  ASSERT_GT(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "many.fits"));
  expect_python({{"new.fits", out}, {"many.fits", in}},
                "with fits.open('new.fits') as f: assert len(f) == 261, len(f)\n"
                "same(data('new.fits', 1), data('many.fits', 1)[1:4, 1:5], 'cropped')\n"
                "same(data('new.fits', 260), data('many.fits', 260), 'last')\n");
}

// A Save As that cannot be done (the output is not a FITS file) keeps the
// results: CHOICE= is asked again, and Save then keeps them.
TEST(FitstoolCrop, AFailedSaveAsKeepsTheResults) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const auto r = run_fitstool({{"four.fits", in}, {"notes.txt", "not FITS\n"}},
                              "9\nfour.fits\n2,4\n2 2\n5 4\nSA\nnotes.txt\nS\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find("Your results are kept: choose again\n"
                       " Enter a choice for saving your results:\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.file("notes.txt"), "not FITS\n");
  EXPECT_EQ(names(r), with_logs({"four.fits", "notes.txt"}));
  expect_python({{"new.fits", r.file("four.fits")}, {"four.fits", in}},
                "out = 'new.fits'\ncropped = (2, 4)\n" + crop_script);
}

// Names with blanks, quotes, ";" and "$(...)", and a name of 80 characters:
// used as they are, nothing run.
TEST(FitstoolCrop, NamesAreNeverGivenToAShell) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  const std::string odd = "a b;$(touch x)'q\"`touch y`.fits";
  const std::string long_name = std::string(75, 'n') + ".fits";
  for (const std::string& name : {odd, long_name}) {
    SCOPED_TRACE(name);
    const auto r = run_fitstool({{name, in}}, "9\n" + name + "\n2,4\n2 2\n5 4\nS\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(names(r), with_logs({name}));
    expect_python({{"new.fits", r.file(name)}, {"four.fits", in}},
                  "out = 'new.fits'\ncropped = (2, 4)\n" + crop_script);
  }
}

// No child process is started: the only program run is fitstool itself.
TEST(FitstoolCrop, NoChildProcess) {
  E2E_REQUIRE("fitstool");
  e2e::RunOptions o;
  o.program = "/usr/bin/strace";
  o.args = {"-f",
            "-qq",
            "-e",
            "trace=execve,fork,vfork",
            "-o",
            "trace.txt",
            e2e::program_path("fitstool")};
  o.files = {{"four.fits", four_maps()}};
  o.input = "9\nfour.fits\n2,4\n2 2\n5 4\nSA\nout.fits\n";
  o.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};  // the leak check cannot run under a tracer
  const auto r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string trace = r.file("trace.txt");
  std::size_t calls = 0;
  for (auto p = trace.find("execve("); p != std::string::npos; p = trace.find("execve(", p + 1)) {
    ++calls;
  }
  EXPECT_EQ(calls, 1u) << trace;
  EXPECT_EQ(trace.find("fork("), std::string::npos) << trace;
}

// End of input at any question after the copy exists, and Ctrl-C there:
// the working copy is gone and the input untouched.
TEST(FitstoolCrop, NoWorkingCopyIsLeftBehind) {
  E2E_REQUIRE("fitstool");
  const std::string in = four_maps();
  for (const std::string& input : {std::string("9\nfour.fits\n2,4\n2 2\n5 4\n"),
                                   std::string("9\nfour.fits\n2,4\n2 2\n5 4\nSA\n"),
                                   std::string("9\nfour.fits\n2,4\n2 2\n5 4\ns\n")}) {
    const auto r = run_fitstool({{"four.fits", in}}, input);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find(" FATAL ERROR:  END OF INPUT\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.file("four.fits"), in);
    EXPECT_EQ(names(r), with_logs({"four.fits"}));
  }
  e2e::RunOptions o;
  o.program = "fitstool";
  o.use_terminal = true;
  o.files = {{"four.fits", in}};
  o.input = "9\nfour.fits\n2,4\n2 2\n5 4\n";
  o.script = {{"CHOICE=", "\x03"}};
  const auto r = e2e::run(o);
  EXPECT_EQ(r.signal, SIGINT) << r.describe();
  EXPECT_EQ(r.file("four.fits"), in);
  EXPECT_EQ(names(r), with_logs({"four.fits"}));
}

// Ctrl-C and Ctrl-\ typed at CHOICE= of the arithmetic and of the crop:
// the working copy is removed before the signal ends the program as it
// would have; the input is untouched.
TEST(FitstoolWorkingCopy, TheTerminalsSignalsLeaveNoWorkingCopy) {
  E2E_REQUIRE("fitstool");
  const rlimit no_core{0, 0};  // Ctrl-\ would leave a core file beside them
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  const std::string in = four_maps();
  const std::pair<const char*, int> keys[] = {{"\x03", SIGINT}, {"\x1c", SIGQUIT}};
  for (const std::string input : {"8\nfour.fits\n2\n1\n-1\n", "9\nfour.fits\n2,4\n2 2\n5 4\n"}) {
    for (const auto& [key, signal] : keys) {
      SCOPED_TRACE(input + " and signal " + std::to_string(signal));
      e2e::RunOptions o;
      o.program = "fitstool";
      o.use_terminal = true;
      o.files = {{"four.fits", in}};
      o.input = input;
      o.script = {{"CHOICE=", key}};
      const auto r = e2e::run(o);
      EXPECT_EQ(r.signal, signal) << r.describe();
      EXPECT_EQ(r.file("four.fits"), in);
      EXPECT_EQ(names(r), with_logs({"four.fits"}));
    }
  }
}

// The signals that ask the program to end, arriving while Save puts the
// results in place (sent by the units' seam as the copy is renamed over
// the input): Save is completed first, then the program says so and ends
// with status 1.
TEST(FitstoolWorkingCopy, ASignalDuringSaveWaitsForTheResults) {
  E2E_REQUIRE("fitstool_seam");
  const std::string in = four_maps();
  for (const auto& [signal, name] :
       std::vector<std::pair<int, std::string>>{{SIGQUIT, "SIGQUIT"}, {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    e2e::RunOptions o;
    o.program = "fitstool_seam";
    o.args = {"signal:rename:1:" + std::to_string(signal)};
    o.files = {{"four.fits", in}};
    o.input = "8\nfour.fits\n2\n1\n-1\nS\n";
    const auto r = e2e::run(o);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    // The input as the program names it: the file's full path.
    const std::string said = " FATAL ERROR:  Interrupted by " + name + ": the results were saved in ";
    const auto at = r.out.find(said);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.find('\n', at) - 16), "/four.fits first\n");
    EXPECT_EQ(names(r), with_logs({"four.fits"}));
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "four.fits"));
    expect_python({{"new.fits", r.file("four.fits")}, {"four.fits", in}},
                  "same(data('new.fits', 2), -(data('four.fits', 2) + 1), 'map 2')\n"
                  "same(data('new.fits', 3), data('four.fits', 3), 'map 3')\n");
  }
}

// ---------------------------------------------------------------------------
// Fault loops: the Nth change of a file fails, for N = 1, 2, ... until a
// run no longer reaches the fault.  After every run each file is as it was
// before or as a run without a fault leaves it (a failure may come after
// the results are safe, in the dialogue log), and no other file is left.

struct FaultCase {
  const char* name;
  Files files;
  std::string input;
};

// The failure of one run: the Nth change of any file (kind ""), or the Nth
// operation of one kind ("open", "rename", ...; N = 0: none).
struct Fault {
  std::string kind;
  int n = 0;
};

e2e::RunResult run_failing(const FaultCase& c, const Fault& f) {
  e2e::RunOptions o;
  if (f.kind.empty()) {
    o.program = "fitstool_fault";
    o.args = {std::to_string(f.n)};
  } else {
    o.program = "fitstool_seam";
    o.args = {"fail:" + f.kind + ":" + std::to_string(f.n) + ":5"};  // EIO
  }
  o.files = c.files;
  o.input = c.input;
  return e2e::run(o);
}

Files results(const e2e::RunResult& r) {
  Files f;
  for (const auto& [name, bytes] : r.files) {
    if (name != "fort.7" && name != "fort.49") f[name] = bytes;
  }
  return f;
}

void fault_loop(const FaultCase& c, const std::string& kind = "") {
  const auto reference = run_failing(c, {"", 0});
  ASSERT_TRUE(reference.exited_with(0)) << c.name << reference.describe();
  const Files done = results(reference);
  for (const auto& [name, bytes] : done) EXPECT_TRUE(fitstool_e2e::verified_in(reference, name));
  int n = 1;
  for (; n < 500; ++n) {
    const auto r = run_failing(c, {kind, n});
    const auto p = r.err.rfind("seam calls: ");
    ASSERT_NE(p, std::string::npos) << r.describe();
    const int calls = std::stoi(r.err.substr(p + 12));
    if (r.exited_with(0)) {
      EXPECT_EQ(results(r), done) << c.name << " " << n;
    } else {
      EXPECT_TRUE(r.exited_with(1)) << c.name << " " << n << r.describe();
      for (const auto& [name, bytes] : results(r)) {
        const auto before = c.files.find(name);
        const auto after = done.find(name);
        const bool as_before = before != c.files.end() && before->second == bytes;
        const bool as_after = after != done.end() && after->second == bytes;
        EXPECT_TRUE(as_before || as_after) << c.name << " " << n << ": " << name << r.describe();
      }
      for (const auto& [name, bytes] : c.files) {
        EXPECT_TRUE(r.files.count(name)) << c.name << " " << n << ": " << name << " is gone";
      }
    }
    if (calls < n) break;
  }
  EXPECT_GT(n, kind.empty() ? 3 : 1) << c.name << " " << kind << ": the loop ended early";
}

TEST(FitstoolWorkingCopyFaults, EveryChangeFailsInTurn) {
  E2E_REQUIRE("fitstool_fault");
  const std::string four = four_maps();
  const std::string single = file_of({with_data(image(16, {6, 5}), ramp(30))});
  const std::vector<FaultCase> cases = {
      {"arithmetic save", {{"in.fits", single}}, "8\nin.fits\n1\n2\nS\n"},
      {"crop save", {{"four.fits", four}}, "9\nfour.fits\n2,4\n2 2\n5 4\nS\n"},
      {"crop save as new", {{"four.fits", four}}, "9\nfour.fits\n2,4\n2 2\n5 4\nSA\nout.fits\n"},
      {"crop save as appended",
       {{"four.fits", four}, {"out.fits", four}},
       "9\nfour.fits\n2,4\n2 2\n5 4\nSA\nout.fits\n"},
      {"arithmetic save as appended to a single image",
       {{"in.fits", single}, {"out.fits", single}},
       "8\nin.fits\n1\n2\nSA\nout.fits\n"},
  };
  for (const FaultCase& c : cases) fault_loop(c);
}

// Each kind of operation failing in turn (EIO): opening the input, the copy
// or the output, reading, syncing, the permission bits and the rename.
TEST(FitstoolWorkingCopyFaults, EachKindOfOperationFailsInTurn) {
  E2E_REQUIRE("fitstool_seam");
  const std::string four = four_maps();
  const FaultCase save = {"crop save", {{"four.fits", four}}, "9\nfour.fits\n2,4\n2 2\n5 4\nS\n"};
  const FaultCase save_as = {"crop save as appended",
                             {{"four.fits", four}, {"out.fits", four}},
                             "9\nfour.fits\n2,4\n2 2\n5 4\nSA\nout.fits\n"};
  for (const char* kind : {"open", "read", "sync", "permissions", "rename"}) fault_loop(save, kind);
  for (const char* kind : {"open", "read", "write", "extend", "sync", "remove"}) {
    fault_loop(save_as, kind);
  }
}

}  // namespace
