// Writing to an existing FITS file: choosing one of its maps, or appending
// new maps after the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fits/index.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace write_testing;
using fixture::Hdu;

// These sessions start from a three-map file made by the library itself, reopen it on unit 11 with
// write_open, and check the results, the terminal text and the file bytes.
class AddMaps : public WriteSession {
 protected:
  // Three I2 maps of 10 x 10 made by the library; map 3 holds a pattern.
  void three_maps(const std::string& name) {
    // This asks for map 1 of one plane, 10 x 10 I2. The result is seven records: the primary
    // header, then a header record and one 200-byte data record for each map.
    ASSERT_EQ(write_open(11, name, 1, 1, 3, 1, 10, 10, "I2 ").ierr, 0);
    support::close_unit(11);
    std::string bytes = file(name);
    // Byte 6 * 2880 opens the seventh record, the data of map 3. Its first 200 bytes get the
    // values 0 to 199, so any copy of them into a new map would show.
    for (std::size_t i = 0; i < 200; ++i) bytes[6 * 2880 + i] = static_cast<char>(i);
    // The edited bytes replace the file, and screen() drops what the creation printed.
    put(name, fixture::as_bytes(bytes));
    screen();
  }
};

// With zero arguments, a blank format and only empty answers, the map defaults to one after the
// last (4), and size, format and planes default to those of map 3.
TEST_F(AddMaps, DefaultAnswersAddOneMapLikeTheLast) {
  three_maps("m.fits");
  const std::string before = file("m.fits");
  type("\n\n\n\n\n");  // MAP=, columns, rows, format, planes: all defaults
  const auto r = write_open(11, "m.fits", 0, 0, 0, 0, 0, 0, "   ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.old, 1);
  EXPECT_EQ(r.nmaps, 4);
  EXPECT_EQ(fits::mapn, 4);
  EXPECT_EQ(r.ncols, 10);
  EXPECT_EQ(r.nrows, 10);
  EXPECT_EQ(r.format, "I2 ");
  EXPECT_EQ(r.nplanes, 1);
  const std::string out = screen();
  for (const char* line :
       {" Writing to an existing file\n", " There are   3 maps in the file\n",
        "Enter the map number:  (default = one after the last map)", " Creating   1 new map\n",
        " Reading from the last map of the file\n", "   10 rows of   10 pixels in I2  format\n",
        " with 1 plane per map\n",
        "Enter the number of columns for the new map:  (default = number of last map)",
        "Enter the number of rows for the new map:  (default = number of last map)",
        " Enter the data format to use:  (default = format of last map\n",
        "      R4 = IEEE single precision floating point\n",
        "Enter the number of planes for the new map:  (default = 1)"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
  support::close_unit(11);
  const std::string after = file("m.fits");
  // One new 10 x 10 I2 map adds exactly one header record and one data record at the end.
  ASSERT_EQ(after.size(), before.size() + 2 * 2880);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(record_text(after, 8), record_text(before, 6));  // the same extension header
  // The new data record is all zeros: the new map takes the shape of map 3 but not its pixels.
  EXPECT_EQ(record_text(after, 9), std::string(2880, '\0'));
  expect_verified("m.fits");
}

// Typing 6 for the map makes maps 4, 5 and 6 at once, each 40 x 30 R8 of one plane.
TEST_F(AddMaps, SeveralNewMapsOfAnotherSize) {
  three_maps("m.fits");
  const std::string before = file("m.fits");
  type("6\n");
  const auto r = write_open(11, "m.fits", 0, 1, 0, 0, 40, 30, "R8 ");  // D = 4
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nmaps, 6);
  EXPECT_NE(screen().find(" Creating   3 new maps\n"), std::string::npos);
  const auto& ix = fits::fitsfacts_integer4[11];
  // l is the record count of the three-map file, so the first new header is record 8.
  const std::int64_t l = 7;
  for (int k = 1; k <= 3; ++k) {
    // Each new map takes one header record and four data records (9600 bytes), so the headers are
    // records 8, 13 and 18.
    EXPECT_EQ(ix.header_records[3 + k].first, l + 1 + (k - 1) * 5) << k;
    EXPECT_EQ(ix.naxis1[3 + k], 40);
    EXPECT_EQ(ix.bitpix[3 + k], -64);
  }
  // 7 old records plus 3 new maps of 5 records each give 22.
  EXPECT_EQ(ix.record_count, l + 15);
  support::close_unit(11);
  EXPECT_EQ(file("m.fits").substr(0, before.size()), before);
  expect_verified("m.fits");
}

// Answering 2 picks an existing map, so nothing is created and the sizes are read from map 2.
TEST_F(AddMaps, AnExistingMapIsChosenAndNothingWritten) {
  three_maps("m.fits");
  const std::string before = file("m.fits");
  type("2\n");
  const auto r = write_open(11, "m.fits", 0, 0, 0, 0, 0, 0, "R8 ");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(fits::mapn, 2);
  EXPECT_EQ(r.nmaps, 3);
  EXPECT_EQ(r.ncols, 10);
  EXPECT_EQ(r.nrows, 10);
  EXPECT_EQ(r.nplanes, 1);
  EXPECT_EQ(r.format, "R8 ");  // left as passed
  const std::string out = screen();
  EXPECT_NE(out.find(" Writing to an existing map\n There is one plane in the map\n"),
            std::string::npos) << out;
  support::close_unit(11);
  // Choosing a map writes nothing, so every byte of the file stays the same.
  EXPECT_EQ(file("m.fits"), before);
}

// Map 0 is one of the existing maps only where the primary header holds an
// image of its own: a line says so before the question.  In front of an
// empty primary header 0 is refused and asked again.
TEST_F(AddMaps, MapZeroOnlyWhereThePrimaryHeaderHoldsAnImage) {
  // The file is a primary with its own 4 x 3 R4 image, followed by a 2 x 2 I2 extension.
  Hdu primary = fixture::image(-32, {4, 3});
  primary.extend = true;
  put("p.fits", fixture::file_bytes({primary, fixture::image(16, {2, 2}, false)}));
  const std::string line = " Map 0 is the primary header's image\n";
  const std::string question =
      " Enter the map number:  (default = one after the last map)\n MAP=";
  type("0\n");
  auto r = write_open(11, "p.fits", 0, 0, 0, 0, 0, 0, "   ");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(fits::mapn, 0);
  EXPECT_EQ(r.ncols, 4);
  EXPECT_EQ(r.nrows, 3);
  std::string out = screen();
  // The count printed is one map even though map 0 is also accepted; the line about map 0 comes
  // right before the question.
  EXPECT_NE(out.find(" There is one map in the file\n" + line + question +
                     " Writing to an existing map\n"),
            std::string::npos)
      << out;
  support::close_unit(11);

  // In a file whose primary holds no image, the typed 0 is refused and the next answer, 2, is
  // taken.
  three_maps("m.fits");
  type("0\n2\n");
  r = write_open(11, "m.fits", 0, 0, 0, 0, 0, 0, "   ");
  EXPECT_EQ(fits::mapn, 2);
  out = screen();
  EXPECT_NE(out.find(" There are   3 maps in the file\n" + question +
                     " ERROR:  The map number must be from 1 to 256\n" + question),
            std::string::npos)
      << out;
  support::close_unit(11);
}

TEST_F(AddMaps, EverythingGivenAsksNothing) {
  three_maps("m.fits");
  // Map 4 is given with two planes and 5 x 6 R4. No question is asked, the screen holds only three
  // lines, and the current plane is 1.
  const auto r = write_open(11, "m.fits", 4, 2, 0, 0, 5, 6, "R4 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nplanes, 2);
  EXPECT_EQ(fits::planen, 1);
  EXPECT_EQ(screen(), " Writing to an existing file\n There are   3 maps in the file\n"
                      " Creating   1 new map\n");
  support::close_unit(11);
  expect_verified("m.fits");
  // Two new maps at once.
  ASSERT_EQ(write_open(11, "m.fits", 6, 1, 0, 0, 5, 6, "R4 ").ierr, 0);
  // From four maps, map 6 means maps 5 and 6 are made.
  EXPECT_EQ(screen(), " Writing to an existing file\n There are   4 maps in the file\n"
                      " Creating   2 new maps\n");
  support::close_unit(11);
  expect_verified("m.fits");
}

// A file of 256 maps, the most the index holds: the map question offers
// the last one, which is there.
TEST_F(AddMaps, TheDefaultMapOfAFullFileIsItsLast) {
  // The file is an empty primary followed by 256 small 8-bit extensions.
  std::vector<Hdu> hdus{fixture::empty_primary()};
  for (int m = 1; m <= 256; ++m) hdus.push_back(fixture::image(8, {4, 2}, false));
  put("full.fits", fixture::file_bytes(hdus));
  const std::string before = file("full.fits");
  type("\n");
  const auto r = write_open(11, "full.fits", 0, 1, 0, 0, 0, 0, "   ");
  EXPECT_EQ(r.ierr, 0);
  // One after the last would be 257, beyond the index. The empty answer lands on map 256, which
  // exists, so the file is not written.
  EXPECT_EQ(fits::mapn, 256);
  const std::string out = screen();
  EXPECT_NE(out.find(" MAP=        256\n Writing to an existing map\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  support::close_unit(11);
  EXPECT_EQ(file("full.fits"), before);
}

TEST_F(AddMaps, ComplexAfterRealAndBack) {
  three_maps("m.fits");
  type("\n");  // PLANE= of the complex map
  // A C8 map is given without a plane count; the empty answer still yields two planes.
  auto r = write_open(11, "m.fits", 4, 0, 0, 0, 8, 8, "C8 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nplanes, 2);
  EXPECT_NE(screen().find("two planes for the real and imaginary parts"), std::string::npos);
  support::close_unit(11);
  type("\n");  // the format question: default from the complex map
  // Map 5 is given with two planes and a blank format, and the empty answer gives the format of
  // the last map, map 4. That map is complex, so map 5 is complex too.
  r = write_open(11, "m.fits", 5, 2, 0, 0, 8, 8, "   ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.format, "C8 ");
  const auto& ix = fits::fitsfacts_integer4[11];
  EXPECT_EQ(ix.data_records[4].count(), 1);  // 8 x 8 x 2 x 4 bytes
  support::close_unit(11);
  expect_verified("m.fits");
  // The complex map chosen again: its plane is asked.
  type("2\n");
  // Reopening map 4 without a plane asks for one, as that map has two; 2 is typed.
  r = write_open(11, "m.fits", 4, 0, 0, 0, 0, 0, "   ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(fits::planen, 2);
  EXPECT_NE(screen().find(" Writing to an existing map\n There are   2 planes in the map\n"
                          " Enter the plane number:  (default = 1)\n"),
            std::string::npos);
  support::close_unit(11);
}

TEST_F(AddMaps, APlainImageIsConvertedFirst) {
  // The file is a single primary image of 100 x 50 I2 with no extensions; its 10000 bytes fill
  // four data records.
  Hdu img = fixture::image(16, {100, 50});
  img.data = fixture::encode(16, fixture::ramp(5000, -2500));
  put("p.fits", fixture::file_bytes({img}));
  const std::string before = file("p.fits");
  // Asking for map 2 adds a second map. The file must first become an empty primary plus
  // extensions, with map 1 holding the old image.
  type("2\n");
  const auto r = write_open(11, "p.fits", 0, 1, 0, 0, 100, 50, "I2 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nmaps, 2);
  const auto& ix = fits::fitsfacts_integer4[11];
  EXPECT_EQ(ix.form, fits::FileForm::extensions);
  EXPECT_EQ(ix.naxis1[1], 100);
  EXPECT_EQ(ix.naxis[0], 0);
  support::close_unit(11);
  const std::string after = file("p.fits");
  // The empty primary and the new header of map 1 take the first two records, and the four old
  // data records follow unchanged.
  EXPECT_EQ(after.substr(2 * 2880, 4 * 2880), before.substr(2880));  // the old pixels
  expect_verified("p.fits");
}

TEST_F(AddMaps, ExtensionFormWithOneMapIsAppendedTo) {
  // The file is already made of an empty primary and one R4 extension named SCI.
  Hdu e = fixture::image(-32, {20, 20}, false);
  e.cards.push_back(fixture::string_card("EXTNAME", "SCI"));
  put("e.fits", fixture::file_bytes({fixture::empty_primary(), e}));
  const std::string before = file("e.fits");
  const auto r = write_open(11, "e.fits", 2, 1, 0, 0, 20, 20, "R4 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nmaps, 2);
  support::close_unit(11);
  const std::string after = file("e.fits");
  EXPECT_EQ(after.substr(0, before.size()), before);  // no conversion
  // A 20 x 20 R4 map of 1600 bytes adds one header record and one data record.
  EXPECT_EQ(after.size(), before.size() + 2 * 2880);
  expect_verified("e.fits");
}

TEST_F(AddMaps, MapNumbersOutOfRangeAreAskedAgain) {
  three_maps("m.fits");
  // 0, 300 and -2 are each refused and asked again; 3 is accepted.
  type("0\n300\n-2\n3\n");
  const auto r = write_open(11, "m.fits", 0, 0, 0, 0, 0, 0, "   ");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(fits::mapn, 3);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  The map number must be from 1 to 256"), std::string::npos);
}

// One unusable file: name becomes the test name, bytes are the whole file, and message is the
// error text expected after " ERROR:  ".
struct Unusable {
  const char* name;
  std::string bytes;
  const char* message;
};

std::string simple_false() {
  std::string header(2880, ' ');
  // The first card sets SIMPLE to F, and an END card follows as the second card.
  header.replace(0, 30, "SIMPLE  =                    F");
  header.replace(80, 3, "END");
  return header;
}

std::string without_end() {
  Hdu h = fixture::image(16, {10, 10});
  // The file is an otherwise valid 10 x 10 image whose header has no END card.
  h.end = false;
  return fixture::as_string(fixture::file_bytes({h}));
}

std::string small_image() {
  // The file is a valid 10 x 10 I2 primary image: one header record and one data record.
  return fixture::as_string(fixture::file_bytes({fixture::image(16, {10, 10})}));
}

// A primary of random groups: NAXIS1 = 0, GROUPS = T, 3 groups of 2
// parameters and 5 values, 16-bit.
std::string random_groups() {
  Hdu h = fixture::image(16, {0, 5});
  h.cards = {fixture::logical_card("GROUPS", true), fixture::int_card("PCOUNT", 2),
             fixture::int_card("GCOUNT", 3)};
  // The data are 2 bytes times 3 groups of 2 parameters and 5 values, which gives 42 bytes.
  h.data = fixture::Bytes(2 * 3 * (2 + 5), std::byte{9});
  return fixture::as_string(fixture::file_bytes({h}));
}

// A plain 4 x 3 image whose header declares 6 parameter values besides.
std::string image_with_parameters() {
  Hdu h = fixture::image(16, {4, 3});
  h.cards = {fixture::int_card("PCOUNT", 6)};
  // The data are 2 bytes times 6 parameters plus 12 pixels, which gives 36 bytes.
  h.data = fixture::Bytes(2 * (6 + 12), std::byte{9});
  return fixture::as_string(fixture::file_bytes({h}));
}

// An empty primary whose END card is garbled, then one image extension.
std::string header_without_end() {
  std::string bytes = fixture::as_string(
      fixture::file_bytes({fixture::empty_primary(), fixture::image(16, {10, 10}, false)}));
  // The first END card found is the primary's, and its fourteenth character is made nonblank.
  const std::size_t end = bytes.find("END     ");
  bytes[end + 13] = 'x';
  return bytes;
}

class NotForWriting : public WriteSession, public ::testing::WithParamInterface<Unusable> {};

// Each file is opened for a new map 2 of 10 x 10 I2. The open must fail with ierr 2, print its
// message, leave unit 11 unconnected and keep every byte of the file.
TEST_P(NotForWriting, IsLeftUntouched) {
  const Unusable& c = GetParam();
  put("bad.fits", fixture::as_bytes(c.bytes));
  type("\n\n\n");  // any waits of the index scan
  const auto r = write_open(11, "bad.fits", 2, 1, 0, 0, 10, 10, "I2 ");
  EXPECT_EQ(r.ierr, 2);
  const std::string out = screen();
  EXPECT_NE(out.find(std::string(" ERROR:  ") + c.message + "; the file was not changed"),
            std::string::npos)
      << out;
  EXPECT_FALSE(support::is_connected(11));
  EXPECT_EQ(file("bad.fits"), c.bytes);
}

// partial_record has one byte past its last record and trailing_junk a whole extra record. The
// last case keeps only 150 of the 200 data bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, NotForWriting,
    ::testing::Values(
        Unusable{"text", "hello, this is not FITS\n", "The file is not a FITS file"},
        Unusable{"simple_false", simple_false(), "The file is not a FITS file"},
        Unusable{"no_end", without_end(), "The file is not a FITS file"},
        Unusable{"header_only_forced_to_one_map",
                 fixture::as_string(fixture::file_bytes({fixture::empty_primary()})),
                 "The file holds no map"},
        Unusable{"partial_record", small_image() + "x",
                 "The file does not end with the data of its last map"},
        Unusable{"trailing_junk", small_image() + std::string(2880, 'j'),
                 "The file does not end with the data of its last map"},
        Unusable{"random_groups", random_groups(),
                 "The data of the file are not a plain image (random groups, or a size its axes "
                 "do not describe)"},
        Unusable{"image_with_parameters", image_with_parameters(),
                 "The data of the file are not a plain image (random groups, or a size its axes "
                 "do not describe)"},
        Unusable{"header_without_end", header_without_end(), "The file has a damaged header"},
        Unusable{"image_cut_inside_its_last_record", small_image().substr(0, 2880 + 150),
                 "The file ends before the data of map 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddMaps, MapsTooLargeAreRefusedAndTheFileKept) {
  three_maps("m.fits");
  const std::string before = file("m.fits");
  // Four planes of 2147483647 x 2147483647 R8 pixels cannot be given a size. The open fails with
  // ierr 2 and the file is kept.
  const auto r = write_open(11, "m.fits", 5, 4, 0, 0, 2147483647, 2147483647, "R8 ");
  EXPECT_EQ(r.ierr, 2);
  EXPECT_NE(screen().find(" ERROR:  The new maps would be too large\n"), std::string::npos);
  support::close_unit(11);
  EXPECT_EQ(file("m.fits"), before);
}

TEST_F(AddMaps, AFailedAppendLeavesTheFileAsItWas) {
  three_maps("m.fits");
  const std::string before = file("m.fits");
  // Map 5 of 30 x 30 R4 appends maps 4 and 5, each with a header record and two data records. This
  // run without faults gives the grown file used for comparison.
  ASSERT_EQ(write_open(11, "m.fits", 5, 1, 0, 0, 30, 30, "R4 ").ierr, 0);
  support::close_unit(11);
  const std::string grown = file("m.fits");
  // The first lambda restores the original bytes before each run, and the second makes the same
  // open. The third gets that open's ierr and the run number n. It checks that each run leaves
  // either the whole grown file on success or the original bytes on failure.
  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        put("m.fits", fixture::as_bytes(before));
      },
      [&] { return write_open(11, "m.fits", 5, 1, 0, 0, 30, 30, "R4 ").ierr; },
      [&](std::int32_t ierr, int n) {
        support::close_unit(11);
        EXPECT_EQ(file("m.fits"), ierr == 0 ? grown : before) << "write " << n;
      });
  EXPECT_GE(failures, 3);  // the growth, two new headers
}

TEST_F(AddMaps, AFailedConversionLeavesTheFileAsItWas) {
  // The file is a lone primary image of 50 x 40 R8. Its 2000 values 1, 1/2, 1/3 and so on all
  // differ, so a misplaced byte in the moved data would show.
  Hdu img = fixture::image(-64, {50, 40});
  std::vector<double> v(2000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.0 / (static_cast<double>(i) + 1);
  img.data = fixture::encode(-64, v);
  img.cards.push_back(fixture::string_card("OBJECT", "M31"));
  const auto original = fixture::file_bytes({img});
  put("c.fits", original);
  const std::string before = file("c.fits");
  // Map 3 needs the file converted to extension form as well as two new maps added.
  ASSERT_EQ(write_open(11, "c.fits", 3, 1, 0, 0, 50, 40, "R8 ").ierr, 0);
  support::close_unit(11);
  const std::string grown = file("c.fits");
  expect_verified("c.fits");
  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        put("c.fits", original);
      },
      [&] { return write_open(11, "c.fits", 3, 1, 0, 0, 50, 40, "R8 ").ierr; },
      [&](std::int32_t ierr, int n) {
        support::close_unit(11);
        EXPECT_EQ(file("c.fits"), ierr == 0 ? grown : before) << "write " << n;
      });
  EXPECT_GE(failures, 4);  // the growth, the move, both rewritten headers, the new one
}

}  // namespace
