// Opening FITS files as a user meets it: the test-only driver of openfits
// run on files made by the test FITS writer, answers piped in, and the
// screen, the log "fort.7", the save file "fort.49" and every file checked
// byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fixture;

const std::string file_text = " Enter the filename:  (<CR> for default)\n";
const std::string map_text = " Enter the map number:  (default = 1)\n";
const std::string plane_text = " Enter the plane number:  (default = 1)\n";
const std::string complex_text = " Enter the plane number (real = 1, imaginary =2):  (default = 1)\n";

// The default echo of an 80-character text answer.
std::string text_default(const std::string& name) {
  std::string area = name;
  area.resize(80, ' ');
  return " " + area + "\n";
}

// An image with a few rows of data.
std::string three_maps() {
  Hdu a = image(16, {100, 50}, false);
  Hdu b = image(-32, {10, 8, 2}, false);
  b.cards = {string_card("CTYPE3", "COMPLEX")};
  Hdu c = image(8, {7, 3, 4}, false);
  return as_string(file_bytes({empty_primary(), a, b, c}));
}

std::string plain_image() { return as_string(file_bytes({image(16, {100, 50})})); }

e2e::RunResult run_driver(std::map<std::string, std::string> files, const std::string& input,
                          std::vector<std::string> args = {}) {
  e2e::RunOptions o;
  o.program = "fits_driver";
  o.files = std::move(files);
  o.input = input;
  o.args = std::move(args);
  return e2e::run(o);
}

std::string report(int lu, int ierr, int nmaps, int nplanes, int ncols, int nrows,
                   const std::string& format, int mapn, int planen, const std::string& file,
                   bool connected) {
  return " openfits " + std::to_string(lu) + " IERR=" + std::to_string(ierr) +
         " NMAPS=" + std::to_string(nmaps) + " NPLANES=" + std::to_string(nplanes) +
         " NCOLS=" + std::to_string(ncols) + " NROWS=" + std::to_string(nrows) + " FORMAT='" +
         format + "' MAPN=" + std::to_string(mapn) + " PLANEN=" + std::to_string(planen) +
         " FILE='" + file + "' CONNECTED=" + (connected ? "T" : "F") + "\n";
}

TEST(FitsOpenE2E, TypedNameMapAndPlane) {
  E2E_REQUIRE("fits_driver");
  const std::string bytes = three_maps();
  const auto r = run_driver({{"m.fits", bytes}}, "m.fits\n4\n-3\n2\n5\n2\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string info = " There are   3 maps in the file\n";
  EXPECT_EQ(r.out, file_text + " FILE=" + info + map_text + " MAP= ERROR:  Requested map does not exist\n" +
                       map_text + " MAP=" + " ERROR:  Requested map does not exist\n" + map_text +
                       " MAP=" +
                       " Reading from the file\n"
                       "    8 rows of   10 pixels in C8  format for map number    2\n"
                       " There are    2 planes in this map\n" +
                       complex_text + " PLANE= ERROR:  Requested plane does not exist\n" +
                       complex_text + " PLANE=" + report(11, 0, 3, 2, 10, 8, "C8 ", 2, 2, "m.fits", true));
  EXPECT_EQ(r.file("fort.7"),
            file_text + " FILE=m.fits\n" + info + map_text + " MAP=4\n" +
                " ERROR:  Requested map does not exist\n" + map_text + " MAP=-3\n" +
                " ERROR:  Requested map does not exist\n" + map_text + " MAP=2\n" +
                " Reading from the file\n"
                "    8 rows of   10 pixels in C8  format for map number    2\n"
                " There are    2 planes in this map\n" +
                complex_text + " PLANE=5\n" + " ERROR:  Requested plane does not exist\n" +
                complex_text + " PLANE=2\n");
  EXPECT_EQ(r.file("fort.49"), " FILE=m.fits\n MAP=4\n MAP=-3\n MAP=2\n PLANE=5\n PLANE=2\n");
  EXPECT_EQ(r.file("m.fits"), bytes);
  EXPECT_EQ(r.err, "");
}

TEST(FitsOpenE2E, DefaultsEverywhere) {
  E2E_REQUIRE("fits_driver");
  // The first question offers "fits0" + the unit + ".fits"; the second the
  // name used last, whatever the unit.
  const std::string bytes = three_maps();
  const auto r = run_driver({{"fits012.fits", bytes}}, "\n\n\n", {"lu=12", "calls=2"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string map_default = "          1\n";
  const std::string lines = " There are   3 maps in the file\n";
  const std::string summary = " Reading from the file\n"
                              "   50 rows of  100 pixels in I2  format for map number    1\n"
                              " There is one plane in this map\n";
  EXPECT_EQ(r.out, file_text + " FILE=" + text_default("fits012.fits") + lines + map_text +
                       " MAP=" + map_default + summary +
                       report(12, 0, 3, 1, 100, 50, "I2 ", 1, 1, "fits012.fits", true) +
                       file_text + " FILE=" + text_default("fits012.fits") +
                       " ERROR:  The file is already open\n" +
                       report(13, 1, 0, 0, 0, 0, "   ", 1, 1, "fits012.fits", false));
  EXPECT_EQ(r.file("fort.7"), file_text + " FILE=\n" + text_default("fits012.fits") + lines +
                                  map_text + " MAP=\n" + map_default + summary + file_text +
                                  " FILE=\n" + text_default("fits012.fits") +
                                  " ERROR:  The file is already open\n");
  EXPECT_EQ(r.file("fort.49"), " FILE=\n" + text_default("fits012.fits") + " MAP=\n" +
                                   map_default + " FILE=\n" + text_default("fits012.fits"));
  EXPECT_EQ(r.file("fits012.fits"), bytes);
}

TEST(FitsOpenE2E, PlainImageNeedsNoQuestion) {
  E2E_REQUIRE("fits_driver");
  const std::string bytes = plain_image();
  const auto r = run_driver({{"p.fits", bytes}}, "", {"name=p.fits", "map=5", "plane=3"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string lines = " There is one map in the file\n"
                            " Reading from the file\n"
                            "   50 rows of  100 pixels in I2  format for map number    1\n"
                            " There is one plane in this map\n";
  EXPECT_EQ(r.out, lines + report(11, 0, 1, 1, 100, 50, "I2 ", 1, 1, "p.fits", true));
  EXPECT_EQ(r.file("fort.7"), lines);
  EXPECT_EQ(r.file("fort.49"), "<missing fort.49>");
  EXPECT_EQ(r.file("p.fits"), bytes);
}

TEST(FitsOpenE2E, QuietWithPresetsPrintsNothing) {
  E2E_REQUIRE("fits_driver");
  const auto r = run_driver({{"m.fits", three_maps()}}, "",
                            {"name=m.fits", "map=3", "plane=4", "quiet=1"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, report(11, 0, 3, 4, 7, 3, "I1 ", 3, 4, "m.fits", true));
  EXPECT_EQ(r.file("fort.7"), "<missing fort.7>");
}

// Files that cannot be read: a clear error, IERR 1, the unit left
// unconnected and the file untouched.
struct Refusal {
  const char* name;
  std::string bytes;
  const char* message;
};

class FitsOpenRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(FitsOpenRefusals, AreClearAndLeaveTheFileAlone) {
  E2E_REQUIRE("fits_driver");
  const auto& c = GetParam();
  std::map<std::string, std::string> files;
  if (!c.bytes.empty()) files["in.dat"] = c.bytes;
  const auto r = run_driver(files, "in.dat\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, file_text + " FILE=" + c.message +
                       report(11, 1, 0, 0, 0, 0, "   ", 0, 0, "in.dat", false));
  EXPECT_EQ(r.file("fort.7"), file_text + " FILE=in.dat\n" + c.message);
  if (!c.bytes.empty()) {
    EXPECT_EQ(r.file("in.dat"), c.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FitsOpenRefusals,
    ::testing::Values(
        Refusal{"missing", "", " ERROR:  The chosen file does not exist\n"},
        Refusal{"text", "1.0 2.0\n3.0 4.0\n", " ERROR:  The file is not a FITS file\n"},
        Refusal{"header_cut", plain_image().substr(0, 160),
                " ERROR:  The file ends inside the primary header\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitsOpenE2E, TruncatedDataIsAFailureButStaysOpen) {
  E2E_REQUIRE("fits_driver");
  const std::string bytes = plain_image().substr(0, 2 * 2880 + 100);
  const auto r = run_driver({{"t.fits", bytes}}, "", {"name=t.fits"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, " ERROR:  The file ends before the data of map 1\n"
                   " There is one map in the file\n"
                   " Reading from the file\n"
                   "   50 rows of  100 pixels in I2  format for map number    1\n"
                   " There is one plane in this map\n" +
                       report(11, 2, 1, 1, 100, 50, "I2 ", 1, 1, "t.fits", true));
  EXPECT_EQ(r.file("t.fits"), bytes);
}

TEST(FitsOpenE2E, EndOfInputAtAQuestionStops) {
  E2E_REQUIRE("fits_driver");
  const auto at_file = run_driver({}, "");
  EXPECT_TRUE(at_file.exited_with(1)) << at_file.describe();
  EXPECT_EQ(at_file.out, file_text + " FILE=\n FATAL ERROR:  END OF INPUT\n");

  const auto at_map = run_driver({{"m.fits", three_maps()}}, "m.fits\n");
  EXPECT_TRUE(at_map.exited_with(1)) << at_map.describe();
  EXPECT_EQ(at_map.out, file_text + " FILE= There are   3 maps in the file\n" + map_text +
                            " MAP=\n FATAL ERROR:  END OF INPUT\n");
  EXPECT_EQ(at_map.file("fort.7"), file_text + " FILE=m.fits\n There are   3 maps in the file\n" +
                                       map_text + " FATAL ERROR:  END OF INPUT\n");
}

TEST(FitsOpenE2E, FilesWrittenByTheFixturePassFitsverify) {
  TempDir dir;
  write_file(dir / "m.fits", as_bytes(three_maps()));
  write_file(dir / "p.fits", as_bytes(plain_image()));
  EXPECT_VERIFIED(dir / "m.fits");
  EXPECT_VERIFIED(dir / "p.fits");
}

}  // namespace
