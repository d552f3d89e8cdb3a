// End-to-end runs of the FITS writers through fits_write_driver: creating a
// file through the dialogue, adding maps to a plain image and writing cards,
// and what a full disk (a file-size limit) or a file that is not FITS does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fixture;

// A plain I2 image of `cols` x `rows` with `extra` cards and pixel i = i - 100.
Hdu plain_i2(int cols, int rows, std::vector<std::string> extra = {}) {
  Hdu h = image(16, {cols, rows});
  h.cards = std::move(extra);
  h.data = encode(16, ramp(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), -100));
  return h;
}

std::string file_of(const Hdu& h) { return as_string(file_bytes({h})); }

// fitsverify on the bytes, written to a file of their own.
::testing::AssertionResult verified_bytes(const std::string& bytes) {
  const TempDir dir;
  write_file(dir / "f.fits", as_bytes(bytes));
  return verified(dir / "f.fits");
}

TEST(FitsWrite, CreatingTwoMapsThroughTheDialogue) {
  E2E_REQUIRE("fits_write_driver");
  e2e::RunOptions o;
  o.program = "fits_write_driver";
  o.input = "new.fits\n2\n10\n5\nr4\nI4\n\n2\n";
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string menu =
      " Enter the data format to use:\n"
      "      I1 = Unsigned 8-bit integer\n"
      "      I2 = 16-bit twos-complement binary integer\n"
      "      I4 = 32-bit twos-complement binary integer\n"
      "      R4 = IEEE single precision floating point (default)\n"
      "      R8 = IEEE double precision floating point\n"
      "      C8 = Complex - real and imaginary are R4\n"
      "     C16 = Complex - real and imaginary are R8\n"
      "  \n";
  EXPECT_EQ(r.out,
            " Enter the filename:  (<CR> for default)\n"
            " FILE_OUT= Creating new file\n"
            " Enter the number of maps desired in the new file:  (default = 1)\n"
            " NUMBER_OF_MAPS= Enter the number of columns for the new file:\n"
            " NUMBER_OF_COLUMNS= Enter the number of rows for the new file:\n"
            " NUMBER_OF_ROWS=" +
                menu + " DATA_FORMAT=" + menu +
                " DATA_FORMAT= Enter the number of planes for the new file (default = 1):\n"
                " NUMBER_OF_PLANES=          1\n"
                " Enter the map number:  (default = 1)\n"
                " MAP= openfits 12 IERR=0 OLD=0 NMAPS=2 NPLANES=1 NCOLS=10 NROWS=5 "
                "FORMAT='I4 ' MAPN=2 PLANEN=1\n");
  EXPECT_EQ(r.file("fort.49"),
            " FILE_OUT=new.fits\n NUMBER_OF_MAPS=2\n NUMBER_OF_COLUMNS=10\n"
            " NUMBER_OF_ROWS=5\n DATA_FORMAT=r4\n DATA_FORMAT=I4\n NUMBER_OF_PLANES=\n"
            "          1\n MAP=2\n");
  const std::string log = r.file("fort.7");
  EXPECT_NE(log.find(" Creating new file\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" DATA_FORMAT=r4\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" MAP=2\n"), std::string::npos) << log;

  const std::string f = r.file("new.fits");
  ASSERT_EQ(f.size(), 5u * 2880);
  EXPECT_EQ(record_text(f, 1), records_text({"SIMPLE  =                    T / Standard FITS file",
                                      "BITPIX  =                   32 / ",
                                      "NAXIS   =                    0 / ",
                                      "EXTEND  =                    T / ", "END"}));
  for (std::size_t rec : {2u, 4u})
    EXPECT_EQ(record_text(f, rec),
              records_text({"XTENSION= 'IMAGE   '           / Image extension",
                          "BITPIX  =                   32 / ", "NAXIS   =                    3 / ",
                          "NAXIS1  =                   10 / ", "NAXIS2  =                    5 / ",
                          "NAXIS3  =                    1 / ", "PCOUNT  =                    0 / ",
                          "GCOUNT  =                    1 / ", "END"}));
  EXPECT_EQ(record_text(f, 3) + record_text(f, 5), std::string(2 * 2880, '\0'));
  EXPECT_TRUE(verified_bytes(f));
}

TEST(FitsWrite, AMapAddedToAPlainImageAndCardsWritten) {
  E2E_REQUIRE("fits_write_driver");
  const Hdu plain = plain_i2(100, 50, {string_card("OBJECT", "M31")});
  const std::string before = file_of(plain);
  e2e::RunOptions o;
  o.program = "fits_write_driver";
  o.files = {{"p.fits", before}};
  o.args = {"name=p.fits", "map=2",    "plane=1",          "ncols=4",
            "nrows=3",     "format=I2", "card_map=1",
            "hv=BSCALE,2.5,R8,Scaling factor,0", "hst=OBJECT,O'Brien's field,C,,0",
            "hst=HISTORY,converted by a test,C,,1"};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            " Writing to an existing file\n"
            " There is one map in the file\n"
            " Creating   1 new map\n"
            " openfits 12 IERR=0 OLD=1 NMAPS=2 NPLANES=1 NCOLS=4 NROWS=3 FORMAT='I2 ' MAPN=2 "
            "PLANEN=1\n"
            " card STATUS=0\n card STATUS=0\n card STATUS=0\n");
  const std::string f = r.file("p.fits");
  // Primary, extension header, the 4 data records, the new map's 2 records.
  ASSERT_EQ(f.size(), 8u * 2880);
  // The primary keeps its own cards; its axes move to the extension.
  const std::vector<std::string> old_cards = header_cards(plain);
  EXPECT_EQ(record_text(f, 1), records_text({old_cards.at(0), old_cards.at(1),
                                      "NAXIS   =                    0 / ",
                                      "EXTEND  =                    T / There are FITS extensions",
                                      "OBJECT  = 'M31     '", "END"}));
  const std::string ext = record_text(f, 2);
  EXPECT_EQ(ext.substr(0, 80), raw_card("XTENSION= 'IMAGE   '           / Image extension"));
  EXPECT_NE(ext.find(raw_card("OBJECT  = 'O''Brien''s field ' / ")), std::string::npos) << ext;
  EXPECT_NE(ext.find(raw_card("BSCALE  =  0.2500000000000E+01 / Scaling factor")), std::string::npos);
  EXPECT_NE(ext.find(raw_card("HISTORY converted by a test")), std::string::npos);
  EXPECT_EQ(f.substr(2 * 2880, 4 * 2880), before.substr(2880));  // the pixels, unchanged
  EXPECT_TRUE(verified_bytes(f));
}

TEST(FitsWrite, AFileSizeLimitLeavesTheFileAsItWas) {
  E2E_REQUIRE("fits_write_driver");
  // Adding a map needs the file to grow: a limit at its present size stops it.
  const std::string before = file_of(plain_i2(100, 50));
  e2e::RunOptions o;
  o.program = "fits_write_driver";
  o.files = {{"p.fits", before}};
  o.args = {"name=p.fits", "map=2", "plane=1", "ncols=100", "nrows=50", "format=I2",
            "fsize=" + std::to_string(before.size())};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  Error in writing physical record\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; the file was left unchanged\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IERR=2"), std::string::npos);
  EXPECT_EQ(r.file("p.fits"), before);

  // A header whose END is card 36 cannot grow past the limit either.
  std::vector<std::string> fill;
  for (int i = 0; i < 30; ++i) fill.push_back(int_card("KEY" + std::to_string(i), 1));
  const std::string full = file_of(plain_i2(10, 10, fill));
  e2e::RunOptions g;
  g.program = "fits_write_driver";
  g.files = {{"g.fits", full}};
  g.args = {"name=g.fits", "map=1", "plane=1", "hv=DATAMAX,5,I4,,1",
            "fsize=" + std::to_string(full.size())};
  const e2e::RunResult q = e2e::run(g);
  ASSERT_TRUE(q.exited_with(0)) << q.describe();
  EXPECT_NE(q.out.find(" card STATUS=2\n"), std::string::npos) << q.out;
  EXPECT_EQ(q.file("g.fits"), full);
}

TEST(FitsWrite, AFileSizeLimitDuringCreationLeavesNoFile) {
  E2E_REQUIRE("fits_write_driver");
  e2e::RunOptions o;
  o.program = "fits_write_driver";
  o.args = {"name=big.fits", "map=1", "plane=1", "nmaps=1", "nplanes=1", "ncols=1000",
            "nrows=1000", "format=R8", "fsize=100000"};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  Error in writing physical record\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; the new file was removed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IERR=2"), std::string::npos);
  EXPECT_EQ(r.files.count("big.fits"), 0u);
}

TEST(FitsWrite, AFileThatIsNotFitsIsNeverChanged) {
  E2E_REQUIRE("fits_write_driver");
  e2e::RunOptions o;
  o.program = "fits_write_driver";
  o.files = {{"notes.txt", "These are my notes.\n"}};
  o.args = {"name=notes.txt", "map=2", "plane=1", "ncols=4", "nrows=4", "format=R4"};
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  The file is not a FITS file; the file was not changed\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.file("notes.txt"), "These are my notes.\n");
}

TEST(FitsWrite, EndOfInputDuringCreationLeavesNoFile) {
  E2E_REQUIRE("fits_write_driver");
  e2e::RunOptions o;
  o.program = "fits_write_driver";
  o.input = "half.fits\n3\n";  // then nothing more
  const e2e::RunResult r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" FATAL ERROR:  END OF INPUT"), std::string::npos) << r.out;
  EXPECT_EQ(r.files.count("half.fits"), 0u);
}

}  // namespace
