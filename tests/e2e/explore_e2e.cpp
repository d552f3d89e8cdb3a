// fitstool run the way people really use it: answers that are too long,
// damaged files, names that do not fit.  Each case is a fault once found
// by hand; the runs check what reaches the terminal and every byte of the
// files left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/e2e/fitstool_e2e_common.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

// A 4 x 3 image of 16-bit integers with a few cards of its own.
Hdu observed_image() {
  Hdu h = image(16, {4, 3});
  h.data = encode(16, ramp(12, 0, 10));
  h.cards = {string_card("OBJECT", "M31"), real_card("EXPOSURE", 120.0, "seconds"),
             string_card("TELESCOP", "2.2m")};
  return h;
}

// A keyword typed longer than 8 characters is refused: cutting it would
// blank or write a different card ("EXPOSURE_TIME" is not "EXPOSURE").
TEST(FitstoolByHand, KeywordTypedTooLongIsRefusedNotCut) {
  E2E_REQUIRE("fitstool");
  const Hdu h = observed_image();
  const std::string bytes = as_string(file_bytes({h}));
  const std::string refusal = " is too long: a keyword has at most 8 characters";

  Dialogue d;
  d.start(16, "h.fits");
  d.one_map(3, 4, "I2 ");
  d.ask(keyword_text, "KEYWORD=", "EXPOSURE_TIME");
  d.error("\"EXPOSURE_TIME\"" + refusal);
  d.ask(keyword_text, "KEYWORD=", "OBJECT");
  const auto r = run_expecting({{"h.fits", bytes}}, "16\nh.fits\nEXPOSURE_TIME\nOBJECT\n", 0, d);
  EXPECT_EQ(r.file("h.fits"), with_cards(h, replaced(h, "OBJECT", "")));
  EXPECT_TRUE(verified_in(r, "h.fits"));

  // The same for a string card: no TELESCOP card from "TELESCOPE".
  Dialogue w;
  w.start(14, "h.fits");
  w.one_map(3, 4, "I2 ");
  w.ask(keyword_text, "KEYWORD=", "TELESCOPE");
  w.error("\"TELESCOPE\"" + refusal);
  const auto t = run_expecting({{"h.fits", bytes}}, "14\nh.fits\nTELESCOPE\n", 1, [&] {
    Dialogue e = w;
    e.ask_eof(keyword_text, "KEYWORD=");
    return e;
  }());
  EXPECT_EQ(t.file("h.fits"), bytes);
}

// A file whose last record is cut short inside the image's data: writing
// the last row must not lengthen the file (the bytes in between would be
// made up), and says why nothing was written.
TEST(FitstoolByHand, WritingBeyondTheEndOfACutFileLeavesItAlone) {
  E2E_REQUIRE("fitstool");
  Hdu h = image(-32, {10, 8});
  h.data = encode(-32, std::vector<double>(80, 1.0));
  std::string bytes = as_string(file_bytes({h}));
  bytes.resize(2880 + 100);  // the header and the first 25 pixels
  const auto r = run_fitstool({{"cut.fits", bytes}}, "5\n\ncut.fits\n8\n1 3\n5\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.file("cut.fits"), bytes);
  EXPECT_NE(r.out.find("ERROR:"), std::string::npos) << r.out;
}

// BSCALE and BZERO together say what the stored pixels mean: a run that
// ends after the BSCALE answer (end of input) must not leave the new BSCALE
// with the old BZERO.  Both are asked first, then both written.
TEST(FitstoolByHand, ScalingIsWrittenOnlyWhenBothAnswersAreIn) {
  E2E_REQUIRE("fitstool");
  Hdu h = observed_image();
  h.bscale = 0.5;
  h.bzero = 1000.0;
  const std::string bytes = as_string(file_bytes({h}));
  Dialogue d;
  d.start(15, "h.fits");
  d.one_map(3, 4, "I2 ");
  d.ask("Enter a value for BSCALE (default = 1.0)", "BSCALE=", "2");
  d.ask_eof("Enter a value for BZERO (default = 0.0)", "BZERO=");
  const auto r = run_expecting({{"h.fits", bytes}}, "15\nh.fits\n2\n", 1, d);
  EXPECT_EQ(r.file("h.fits"), bytes);

  // Answered in full, both cards are written.
  const auto both = run_fitstool({{"h.fits", bytes}}, "15\nh.fits\n2\n-3\n");
  ASSERT_TRUE(both.exited_with(0)) << both.describe();
  const std::string header = both.file("h.fits").substr(0, 2880);
  EXPECT_NE(header.find("BSCALE  =  0.2000000000000E+01 / Scaling factor"), std::string::npos);
  EXPECT_NE(header.find("BZERO   = -0.3000000000000E+01 / Zero offset"), std::string::npos);
  EXPECT_TRUE(verified_in(both, "h.fits"));
}

// When the file of a writing test cannot be opened (here: not a FITS file,
// to which no map can be added), the one error of the file dialogue ends
// the run; no second message about "the chosen map" follows, and the file
// is left alone.
TEST(FitstoolByHand, FileThatCannotBeOpenedForWritingEndsTheRun) {
  E2E_REQUIRE("fitstool");
  const std::string text = "hello world\n";
  for (const int test : {5, 6}) {
    SCOPED_TRACE(test);
    Dialogue d;
    d.menu();
    d.itest(test);
    d.ask("Does the map storage exist?  (default = Y)", "IOFL=", "N");
    d.file("notes.txt");
    d.line("Writing to an existing file");
    d.error("The file is not a FITS file; the file was not changed");
    const auto r = run_expecting({{"notes.txt", text}},
                                 std::to_string(test) + "\nN\nnotes.txt\n1\n1 2\n", 1, d);
    EXPECT_EQ(r.file("notes.txt"), text);
    EXPECT_EQ(other_files(r), std::vector<std::string>{"notes.txt"});
  }

  // A new file in a folder that does not exist cannot be created: the run
  // ends without asking for the new file's sizes and without a word about
  // NAXIS (the file has no maps to check).
  const auto r = run_fitstool({}, "5\nN\nnodir/x.fits\n1\n4\n3\nR4\n1\n1\n1 2\n5\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" Creating new file\n ERROR:  Occurred while opening file\n"), std::string::npos)
      << r.out;
  for (const char* question : {"NUMBER_OF_MAPS=", "NUMBER_OF_COLUMNS=", "NUMBER_OF_ROWS=",
                               "DATA_FORMAT=", "NUMBER_OF_PLANES=", "Enter the data format"})
    EXPECT_EQ(r.out.find(question), std::string::npos) << question << "\n" << r.out;
  EXPECT_EQ(r.out.find("NAXIS"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("IROW="), std::string::npos) << r.out;
  EXPECT_TRUE(other_files(r).empty());
}

// A file that may only be read, outside the run's folder (named by its full
// path), in a folder anyone may enter: mode 0444, for runs made as an
// unprivileged user (nothing keeps root from writing it), or, made by root,
// also the immutable flag, which denies root too (EPERM, where modes give
// EACCES).  Removed again with the flag cleared.
class ReadOnlyFile {
 public:
  ReadOnlyFile(const std::string& bytes, bool immutable) {
    char pattern[] = "/tmp/fitstool-ro-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    path_ = dir_ / "ro.fits";
    write_file(path_, as_bytes(bytes));
    std::filesystem::permissions(path_, std::filesystem::perms(0444));
    std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    usable_ = !immutable || (geteuid() == 0 && set_immutable(true));
    immutable_ = immutable && usable_;
  }
  ~ReadOnlyFile() {
    if (dir_.empty()) return;
    if (immutable_) set_immutable(false);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool usable() const { return usable_; }
  std::string path() const { return path_.string(); }

 private:
  bool set_immutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  std::filesystem::path path_;
  bool usable_ = false;
  bool immutable_ = false;
};

// A file that may not be written is refused as soon as it is opened by a
// test that would change it, before its questions, and the run fails;
// reading it works as ever.  Run as an unprivileged user on a file of mode
// 0444 and, where root may set it, as root on an immutable file.
TEST(FitstoolByHand, ReadOnlyFileIsRefusedBeforeTheQuestions) {
  E2E_REQUIRE("fitstool");
  const std::string bytes = as_string(file_bytes({observed_image()}));
  for (const bool immutable : {false, true}) {
    SCOPED_TRACE(immutable ? "immutable, run as root" : "mode 0444, run unprivileged");
    const ReadOnlyFile file(bytes, immutable);
    if (!file.usable()) {
      ASSERT_TRUE(immutable) << "no read-only file could be made";
      continue;  // neither root nor a file system with the flag here
    }
    const bool unprivileged = !immutable;
    const std::string refusal =
        "The file " + file.path() + " may not be written: nothing was changed";
    for (const int test : {5, 6, 13, 14, 15, 16}) {
      SCOPED_TRACE(test);
      Dialogue d;
      d.start(test, file.path());
      d.one_map(3, 4, "I2 ");
      d.fatal(refusal);
      const std::string input = std::to_string(test) + (test <= 6 ? "\n\n" : "\n") +
                                file.path() + "\n1\n1 2\n5\n";
      run_expecting({}, input, 1, d, unprivileged);
      EXPECT_EQ(as_string(read_file(file.path())), bytes);
    }
    const auto r = run_fitstool({}, "1\n" + file.path() + "\n2\n1 2\n", unprivileged);
    EXPECT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_NE(r.out.find("      1       40.00000    \n      2       50.00000    \n"),
              std::string::npos)
        << r.out;
    // Printing the header changes nothing: the file is not refused.
    const auto h = run_fitstool({}, "12\n" + file.path() + "\n", unprivileged);
    EXPECT_TRUE(h.exited_with(0)) << h.describe();
    EXPECT_EQ(h.out.find("may not be written"), std::string::npos) << h.out;
    EXPECT_NE(h.out.find("*** Map Header ***"), std::string::npos) << h.out;
  }
}

}  // namespace
