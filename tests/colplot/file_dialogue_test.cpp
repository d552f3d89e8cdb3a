// The file-opening dialogue: every mode and name source.
#include <gtest/gtest.h>

#include <string>

#include "colplot/file_dialogue.hpp"
#include "support/units.hpp"
#include "tests/colplot/colplot_fixture.hpp"

namespace {

using colplot::cfile;
using colplot::opencf;

// Each test opens unit 21 through opencf. name() reads the name back through cfile's trimmed view,
// because cfile holds it padded to 80 characters, as the first test shows.
class OpenCf : public colplot_test::ColplotSession {
 protected:
  // The unit number also picks the file of the unnamed open: fort.21, which is reported as
  // FOR021.DAT.
  static constexpr int unit = 21;
  static std::string name() { return std::string(cfile.trimmed()); }
};

// Mode 3 with source 0 asks for the name and then opens the file read-only. The prompt ends at
// "FILE=" with no line feed because the typed answer is not echoed.
TEST_F(OpenCf, ReadModeAsksTheNameAndOpensForReading) {
  make("data.txt", "1 2\n");
  type("data.txt\n");
  opencf(unit, 3, "FILE=", 0);
  EXPECT_EQ(screen(), " Enter the file name:\n FILE=");
  EXPECT_TRUE(support::is_read_only(unit));
  EXPECT_EQ(cfile.view(), support::padded("data.txt", 80));
  EXPECT_EQ(support::read_line(unit), "1 2");
}

// Without a name placed the question needs an answer: an empty line asks
// again.
TEST_F(OpenCf, TheFirstNameMustBeTyped) {
  make("data.txt", "1 2\n");
  // The first line typed is empty, so the question is asked again and the second line gives the
  // name.
  type("\ndata.txt\n");
  opencf(unit, 3, "FILE=", 0);
  EXPECT_EQ(support::read_line(unit), "1 2");
  EXPECT_EQ(name(), "data.txt");
}

TEST_F(OpenCf, ReadModeWithAPlacedNameAsksNothing) {
  make("run2.dat", "x\n");
  // With source 1 the name already placed in cfile is used, so nothing is shown.
  cfile = "run2.dat";
  opencf(unit, 3, "FILE=", 1);
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(support::unit_name(unit), "run2.dat");
}

TEST_F(OpenCf, MissingFileIsAFatalStopNamingIt) {
  type("nofile.txt\n");
  // A missing file stops the program with status 1 and leaves the unit unconnected.
  EXPECT_EQ(stop_status([] { opencf(unit, 3, "FILE=", 0); }), 1);
  EXPECT_NE(screen().find(" FATAL ERROR:  Cannot open nofile.txt: No such file or directory\n"),
            std::string::npos);
  EXPECT_FALSE(support::is_connected(unit));
}

// A file named by the first forty characters exists. Reading "right" shows that the long name was
// refused, not cut to forty characters and opened.
TEST_F(OpenCf, NameLongerThanFortyCharactersIsAskedAgain) {
  const std::string long_name(45, 'a');
  const std::string forty(40, 'a');
  make(forty, "cut\n");
  make("short.txt", "right\n");
  type(long_name + "\nshort.txt\n");
  opencf(unit, 3, "FILE=", 0);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  A file name may have at most 40 characters\n"), std::string::npos)
      << out;
  EXPECT_EQ(support::read_line(unit), "right");
}

TEST_F(OpenCf, LastEntryIsTheDefault) {
  make("prev.txt", "p\n");
  cfile = "prev.txt";
  type("\n");
  // Source -1 offers the name in cfile as the default. The echoed line is the name padded to 80
  // characters: 8 characters plus 72 blanks.
  opencf(unit, 3, "FILE=", -1);
  EXPECT_EQ(screen(), " Enter the file name:  (default = last entry)\n FILE= prev.txt" +
                          std::string(72, ' ') + "\n");
  EXPECT_EQ(support::unit_name(unit), "prev.txt");
}

// Mode 2 with a placed name moves to numbered extensions. Both questions are answered, yet "out"
// and "out.01" keep their contents and the unit opens "out.02".
TEST_F(OpenCf, NumberedExtensionsForAPlacedName) {
  make("out", "o\n");
  make("out.01", "o1\n");
  cfile = "out";
  type("N\nY\n");
  opencf(unit, 2, "FILE=", 1);
  const std::string out = screen();
  EXPECT_EQ(out,
            " This file already exists;  do you wish to write over it?   (default = Y)\n"
            " WRITE_OVER_FILE= Please think of another file name\n"
            " This file already exists;  do you wish to write over it?   (default = Y)\n"
            " WRITE_OVER_FILE=");
  EXPECT_EQ(name(), "out.02");
  EXPECT_EQ(support::unit_name(unit), "out.02");
  EXPECT_EQ(contents("out"), "o\n");
  EXPECT_EQ(contents("out.01"), "o1\n");
}

// Return at WRITE_OVER_FILE= takes its default, yes: the file named is
// written over.
TEST_F(OpenCf, ReturnAtWriteOverWritesOverTheFile) {
  make("out", "o\n");
  cfile = "out";
  type("\n\n");  // the last entry, then the default answer
  opencf(unit, 2, "FILE=", -1);
  const std::string shown = screen();
  EXPECT_NE(shown.find(" WRITE_OVER_FILE="), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Please think of another file name"), std::string::npos) << shown;
  EXPECT_EQ(name(), "out");
  EXPECT_EQ(support::unit_name(unit), "out");
}

// Even when the bare name is free, a placed name in mode 2 starts at ".01".
TEST_F(OpenCf, PlacedNameNeverCreatesTheBareName) {
  cfile = "fresh";
  opencf(unit, 2, "FILE=", 1);
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(name(), "fresh.01");
  EXPECT_FALSE(exists("fresh"));
  EXPECT_TRUE(exists("fresh.01"));
}

// All of ".01" to ".99" exist, so no extension is left and the program stops with status 1.
TEST_F(OpenCf, GivingUpAfterNinetyNineExtensions) {
  for (int k = 1; k <= 99; ++k) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%02d", k);
    make(std::string("full") + ext, "");
  }
  cfile = "full";
  EXPECT_EQ(stop_status([] { opencf(unit, 2, "FILE=", 1); }), 1);
  EXPECT_EQ(screen(), " FATAL ERROR:  Giving up on creating file extension\n");
}

// With only ".01" to ".98" present, ".99" is still tried and created.
TEST_F(OpenCf, TheNinetyNinthExtensionIsTheLastTried) {
  for (int k = 1; k <= 98; ++k) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%02d", k);
    make(std::string("nearly") + ext, "");
  }
  cfile = "nearly";
  opencf(unit, 2, "FILE=", 1);
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(name(), "nearly.99");
  EXPECT_TRUE(exists("nearly.99"));
}

// Mode 0 asks OLD= once. Answering no to it for an existing file leads to the overwrite question;
// no there asks the name again, and yes then empties the file, so "new" replaces "kept". The
// second round answers OLD= yes, so the file is appended to without the overwrite question.
TEST_F(OpenCf, CreateOrAppendAsked) {
  make("old.txt", "kept\n");
  // OLD= no, the file exists: declining asks the name again, then yes
  // empties it.
  type("N\nold.txt\nN\nold.txt\nY\n");
  opencf(unit, 0, "FILE=", 0);
  const std::string out = screen();
  EXPECT_NE(out.find(" OLD="), std::string::npos);
  EXPECT_NE(out.find("Please think of another file name"), std::string::npos);
  EXPECT_EQ(out.find(" OLD=", out.find(" OLD=") + 1), std::string::npos) << "OLD= asked again";
  (void)support::write_line(unit, "new");
  support::close_unit(unit);
  EXPECT_EQ(contents("old.txt"), "new\n");

  // OLD= yes: appended, no overwrite question.
  type("Y\nold.txt\n");
  opencf(unit, 0, "FILE=", 0);
  EXPECT_EQ(screen().find("WRITE_OVER_FILE="), std::string::npos);
  (void)support::write_line(unit, "more");
  support::close_unit(unit);
  EXPECT_EQ(contents("old.txt"), "new\nmore\n");
}

// Mode 1 appends only to an existing file; a missing one stops the program and creates nothing.
TEST_F(OpenCf, AppendModeNeedsAnExistingFile) {
  type("absent.txt\n");
  EXPECT_EQ(stop_status([] { opencf(unit, 1, "FILE=", 0); }), 1);
  EXPECT_FALSE(exists("absent.txt"));
}

// Mode 7 only stores the typed name in cfile.
TEST_F(OpenCf, ModeSevenAsksButOpensNothing) {
  type("any.txt\n");
  opencf(unit, 7, "FILE=", 0);
  EXPECT_EQ(screen(), " Enter the file name:\n FILE=");
  EXPECT_FALSE(support::is_connected(unit));
  EXPECT_EQ(name(), "any.txt");
}

// Source -2 opens without a name, which reads fort.21 for unit 21.
TEST_F(OpenCf, UnnamedOpenReportsTheOldName) {
  make("fort.21", "default\n");
  opencf(unit, 3, "FILE=", -2);
  EXPECT_EQ(name(), "FOR021.DAT");
  EXPECT_EQ(support::read_line(unit), "default");
}

// Mode 13 opens the file for both reading and writing.
TEST_F(OpenCf, ListFormReadsAndWrites) {
  make("both.txt", "a\n");
  cfile = "both.txt";
  opencf(unit, 13, "FILE=", 1);
  EXPECT_FALSE(support::is_read_only(unit));
}

// Mode 0 with a placed name neither asks a question nor opens a file.
TEST_F(OpenCf, OldModeWithAPlacedNameOpensNothing) {
  cfile = "x.txt";
  opencf(unit, 0, "FILE=", 1);
  EXPECT_EQ(screen(), "");
  EXPECT_FALSE(support::is_connected(unit));
}

}  // namespace
