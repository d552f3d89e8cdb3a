// Creating FITS files through the write branch of openfits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fits/create.hpp"
#include "fits/index.hpp"
#include "tests/fits/write_test_support.hpp"

namespace {

using namespace write_testing;
using fixture::Bytes;

// Adds nothing to WriteSession; each test creates its file through write_open in the session
// folder `dir_` and then reads the bytes back through `file`.
class CreateFile : public WriteSession {};

TEST_F(CreateFile, OneR4MapIsAPlainImage) {
  const auto r = write_open(11, "one.fits", 1, 1, 1, 1, 100, 50, "R4 ");
  ASSERT_EQ(r.ierr, 0);
  support::close_unit(11);
  const std::string bytes = file("one.fits");
  // One header record plus the data: 100 x 50 pixels at 4 bytes each fill 6.94 records, rounded up
  // to 7.
  ASSERT_EQ(bytes.size(), 8u * 2880);  // 20,000 bytes: 7 data records
  // A single map is written as the primary HDU itself, with NAXIS = 3 and NAXIS3 = 1 even though
  // there is only one plane.
  EXPECT_EQ(record_text(bytes, 1),
            records_text({"SIMPLE  =                    T / Standard FITS file",
                        "BITPIX  =                  -32 / ", "NAXIS   =                    3 / ",
                        "NAXIS1  =                  100 / ", "NAXIS2  =                   50 / ",
                        "NAXIS3  =                    1 / ", "END"}));
  // The data records start zero-filled, and so does the padding past byte 20,000 of the last
  // record.
  EXPECT_EQ(bytes.substr(2880), std::string(7 * 2880, '\0'));
  EXPECT_EQ(screen(), " Creating new file\n");
  expect_verified("one.fits");
}

TEST_F(CreateFile, SeveralMapsArePrimaryAndExtensions) {
  type("\n");  // MAP= takes its default
  const auto r = write_open(11, "three.fits", 0, 1, 3, 1, 10, 10, "I2 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(fits::mapn, 1);
  EXPECT_NE(screen().find("MAP="), std::string::npos);
  EXPECT_EQ(fits::fitsfacts_integer4[11].map_count, 3);
  support::close_unit(11);
  const std::string bytes = file("three.fits");
  // 10 x 10 I2 pixels take 200 bytes, one data record per map: a primary header with no data, then
  // three pairs of extension header and data record, 1 + 3 x 2 = 7.
  ASSERT_EQ(bytes.size(), 7u * 2880);
  EXPECT_EQ(record_text(bytes, 1),
            records_text({"SIMPLE  =                    T / Standard FITS file",
                        "BITPIX  =                   16 / ", "NAXIS   =                    0 / ",
                        "EXTEND  =                    T / ", "END"}));
  const std::string ext =
      records_text({"XTENSION= 'IMAGE   '           / Image extension",
                  "BITPIX  =                   16 / ", "NAXIS   =                    3 / ",
                  "NAXIS1  =                   10 / ", "NAXIS2  =                   10 / ",
                  "NAXIS3  =                    1 / ", "PCOUNT  =                    0 / ",
                  "GCOUNT  =                    1 / ", "END"});
  // Records 2, 4 and 6 are the identical extension headers; records 3, 5 and 7 are their zeroed
  // data.
  for (int rec : {2, 4, 6}) {
    EXPECT_EQ(record_text(bytes, rec), ext) << rec;
    EXPECT_EQ(record_text(bytes, rec + 1), std::string(2880, '\0')) << rec;
  }
  expect_verified("three.fits");
}

struct FormatCase {
  const char* code;
  int bitpix;
  int bytes_per_pixel;
  bool complex;
};

class CreateEveryFormat : public WriteSession,
                          public ::testing::WithParamInterface<std::tuple<FormatCase, int>> {};

TEST_P(CreateEveryFormat, PassesFitsverify) {
  const auto [fc, maps] = GetParam();
  // A complex format is given no plane count, so the two planes (real and imaginary) come from the
  // format itself; every other format asks for 3.
  const std::int32_t planes = fc.complex ? 0 : 3;
  const auto r = write_open(12, "f.fits", 1, 1, maps, planes, 31, 17, fc.code);
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nplanes, fc.complex ? 2 : 3);
  EXPECT_EQ(fits::padded_code(*fits::format_from_code(fc.code)), r.format);
  const auto& ix = fits::fitsfacts_integer4[12];
  EXPECT_EQ(ix.map_count, maps);
  for (int m = 1; m <= maps; ++m) {
    EXPECT_EQ(ix.bitpix[m], fc.bitpix);
    EXPECT_EQ(ix.naxis1[m], 31);
    EXPECT_EQ(ix.naxis2[m], 17);
    EXPECT_EQ(ix.naxis3[m], r.nplanes);
    EXPECT_EQ(fits::fitsfacts_logicals[12].complex[m], fc.complex);
  }
  // Worked case C16 with three maps: 31 x 17 x 2 x 8 = 8432 bytes, d = 8431 / 2880 + 1 = 3, total
  // = (3 + 1) x 3 + 1 = 13 records. With one map the primary holds the data, so the total is d +
  // 1.
  const std::int64_t bytes = std::int64_t{31} * 17 * r.nplanes * fc.bytes_per_pixel;
  const std::int64_t d = (bytes - 1) / 2880 + 1;
  const std::int64_t total = maps == 1 ? d + 1 : (d + 1) * maps + 1;
  EXPECT_EQ(ix.record_count, total);
  support::close_unit(12);
  EXPECT_EQ(static_cast<std::int64_t>(file("f.fits").size()), total * 2880);
  expect_verified("f.fits");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CreateEveryFormat,
    ::testing::Combine(::testing::Values(FormatCase{"I1 ", 8, 1, false},
                                         FormatCase{"I2 ", 16, 2, false},
                                         FormatCase{"I4 ", 32, 4, false},
                                         FormatCase{"R4 ", -32, 4, false},
                                         FormatCase{"R8 ", -64, 8, false},
                                         FormatCase{"C8 ", -32, 4, true},
                                         FormatCase{"C16", -64, 8, true}),
                       ::testing::Values(1, 3)),
    [](const auto& info) {
      // Codes are padded to three characters ("I1 "), but test names may not hold blanks, so the
      // trailing blanks are cut before the suffix is added.
      std::string code = std::get<0>(info.param).code;
      code.erase(code.find_last_not_of(' ') + 1);
      return code + (std::get<1>(info.param) == 1 ? "_one_map" : "_three_maps");
    });

TEST_F(CreateFile, DataRecordsRoundUpToWholeRecords) {
  // 720 x 1 x 4 = 2880 bytes exactly fill one data record, so the file has 2 records in all; one
  // byte more (the I1 case below) needs a second data record.
  ASSERT_EQ(write_open(11, "a.fits", 1, 1, 1, 1, 720, 1, "R4 ").ierr, 0);  // 2880 bytes
  EXPECT_EQ(fits::fitsfacts_integer4[11].record_count, 2);
  support::close_unit(11);
  ASSERT_EQ(write_open(11, "b.fits", 1, 1, 1, 1, 2881, 1, "I1 ").ierr, 0);  // 2881 bytes
  EXPECT_EQ(fits::fitsfacts_integer4[11].record_count, 3);
  support::close_unit(11);
  expect_verified("a.fits");
  expect_verified("b.fits");
  // A map of no bytes still has its one data record.
  EXPECT_EQ(fits::data_records_per_map(fits::DataFormat::R4, 0, 5, 1), 1);
}

// The test presets nothing, so every question is asked in turn; after the format, the two
// remaining answers are consumed, leaving mapn and planen at 2.
TEST_F(CreateFile, DialogueAsksWhatTheCallerLeftOpen) {
  // Maps, columns, rows, then the format: "r4" is no code, the menu comes
  // again; C16 then gives two planes without a question.
  type("2\n8\n4\nr4\nC16\n2\n2\n");
  const auto r = write_open(11, "d.fits", 0, 0, 0, 0, 0, 0, "   ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nmaps, 2);
  EXPECT_EQ(r.ncols, 8);
  EXPECT_EQ(r.nrows, 4);
  EXPECT_EQ(r.nplanes, 2);
  EXPECT_EQ(r.format, "C16");
  EXPECT_EQ(fits::mapn, 2);
  EXPECT_EQ(fits::planen, 2);
  const std::string out = screen();
  const std::string menu =
      " Enter the data format to use:\n"
      "      I1 = Unsigned 8-bit integer\n"
      "      I2 = 16-bit twos-complement binary integer\n"
      "      I4 = 32-bit twos-complement binary integer\n"
      "      R4 = IEEE single precision floating point (default)\n"
      "      R8 = IEEE double precision floating point\n"
      "      C8 = Complex - real and imaginary are R4\n"
      "     C16 = Complex - real and imaginary are R8\n";
  // Searching again from first + 1 proves that the menu was printed twice, the second time because
  // "r4" was refused.
  const auto first = out.find(menu);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(menu, first + 1), std::string::npos) << out;
  EXPECT_NE(out.find(" The map(s) will contain two planes for the real and imaginary parts\n"),
            std::string::npos);
  // Choosing C16 settles the plane count, so no NUMBER_OF_PLANES= prompt may appear.
  EXPECT_EQ(out.find("NUMBER_OF_PLANES="), std::string::npos);
  support::close_unit(11);
  // The complex format is also recorded in the header itself, as CTYPE3 = 'COMPLEX'.
  EXPECT_NE(file("d.fits").find("CTYPE3  = 'COMPLEX '           / "), std::string::npos);
  expect_verified("d.fits");
}

// Two empty answers: the format falls back to R4, and the plane count comes out as 1.
TEST_F(CreateFile, EmptyFormatAnswerTakesR4) {
  type("\n\n");
  const auto r = write_open(11, "e.fits", 1, 0, 1, 0, 5, 5, "   ");
  EXPECT_EQ(r.format, "R4 ");
  EXPECT_EQ(r.nplanes, 1);
  support::close_unit(11);
  expect_verified("e.fits");
}

TEST_F(CreateFile, CountsOutOfRangeAreAskedAgain) {
  // The answers traced: maps 0 and 300 are refused (range 1 to 256) and 1 is taken; columns -5 and
  // 0 are refused and 6 is taken; rows 0 is refused and 7 is taken; planes 0 is refused and 2 is
  // taken; the final empty line answers the last question.
  type("0\n300\n1\n-5\n0\n6\n0\n7\n0\n2\n\n");
  const auto r = write_open(11, "c.fits", 1, 0, 0, 0, 0, 0, "I2 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nmaps, 1);
  EXPECT_EQ(r.ncols, 6);
  EXPECT_EQ(r.nrows, 7);
  EXPECT_EQ(r.nplanes, 2);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  The number of maps must be from 1 to 256"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  The number of columns must be at least 1"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  The number of rows must be at least 1"), std::string::npos);
  EXPECT_NE(out.find(" ERROR:  The number of planes must be at least 1"), std::string::npos);
}

TEST_F(CreateFile, ComplexWithOtherPlaneCountIsReportedAndKept) {
  type("\n");  // the index scan doubts the plane count and waits for a line
  // C8 with three planes: the conflict is printed, but the file is still made and the index keeps
  // NAXIS3 = 3.
  const auto r = write_open(11, "c8.fits", 1, 1, 1, 3, 4, 4, "C8 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_NE(screen().find(" ERROR:  Complex data requires two planes"), std::string::npos);
  EXPECT_EQ(fits::fitsfacts_integer4[11].naxis3[1], 3);
  support::close_unit(11);
  expect_verified("c8.fits");
}

TEST_F(CreateFile, CallerPresetsSuppressTheQuestions) {
  // Every count and the format are given, so the only output is the creation notice.
  const auto r = write_open(11, "p.fits", 2, 2, 2, 3, 4, 4, "I4 ");
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(fits::mapn, 1);  // a preset only suppresses the question
  EXPECT_EQ(fits::planen, 1);
  EXPECT_EQ(screen(), " Creating new file\n");
  support::close_unit(11);
  expect_verified("p.fits");
}

TEST_F(CreateFile, AFileThatCannotBeCreatedIsReported) {
  // A folder that does not exist: reported, and nothing more is asked (no
  // answer is typed: a question would meet the end of input and stop).
  const auto r = write_open(11, "nowhere/x.fits", 0, 0, 0, 0, 0, 0, "   ");
  EXPECT_EQ(r.ierr, 2);
  const std::string out = screen();
  // `rfind(..., 0) == 0` checks that the output begins with exactly these two lines, so no
  // question came between them.
  EXPECT_EQ(out.rfind(" Creating new file\n ERROR:  Occurred while opening file\n", 0), 0u) << out;
  EXPECT_EQ(out.find("Enter"), std::string::npos) << out;
  EXPECT_FALSE(support::is_connected(11));
  // The failed open must not make the missing folder either.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

TEST_F(CreateFile, AMapTooLargeIsRefusedAndLeavesNoFile) {
  // 2147483647 x 2147483647 pixels x 4 planes x 8 bytes is about 1.5e20 bytes, more than a signed
  // 64-bit count can hold; it is refused before any file appears.
  const auto r = write_open(11, "huge.fits", 1, 1, 1, 4, 2147483647, 2147483647, "R8 ");
  EXPECT_EQ(r.ierr, 2);
  EXPECT_NE(screen().find(" ERROR:  The new map would be too large\n"), std::string::npos);
  EXPECT_FALSE(support::is_connected(11));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "huge.fits"));
}

TEST_F(CreateFile, AFailedWriteLeavesNoFile) {
  // The reference: the same file made without failure.
  ASSERT_EQ(write_open(11, "ref.fits", 1, 1, 3, 2, 50, 40, "I2 ").ierr, 0);
  support::close_unit(11);
  const std::string reference = file("ref.fits");

  const int failures = fault_loop(
      [&] {
        support::close_unit(11);
        std::filesystem::remove(dir_ / "new.fits");
      },
      [&] { return write_open(11, "new.fits", 1, 1, 3, 2, 50, 40, "I2 ").ierr; },
      [&](std::int32_t ierr, int n) {
        support::close_unit(11);
        // A run is either whole (identical to the reference) or fails with ierr 2, reports the
        // write error, and leaves no partial file behind.
        if (ierr == 0) {
          EXPECT_EQ(file("new.fits"), reference) << "fault at write " << n;
        } else {
          EXPECT_EQ(ierr, 2);
          EXPECT_FALSE(std::filesystem::exists(dir_ / "new.fits")) << "fault at write " << n;
          EXPECT_NE(screen().find(" ERROR:  Error in writing physical record"), std::string::npos);
        }
      });
  EXPECT_GE(failures, 5);  // the zero records, four headers
}

TEST_F(CreateFile, EndOfInputAtAQuestionLeavesNoFile) {
  type("");  // NUMBER_OF_COLUMNS= gets no answer
  // With no answer available, the question throws StopRequested instead of returning; even so, the
  // file must not exist afterwards.
  EXPECT_THROW(write_open(11, "eof.fits", 1, 1, 1, 1, 0, 4, "R4 "), support::StopRequested);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "eof.fits"));
}

}  // namespace
