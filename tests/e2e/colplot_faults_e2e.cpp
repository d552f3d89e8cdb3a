// colplot on input that used to crash it, lose points or plot wrong values:
// each run ends with a clear message and the house status, or plots what the
// user meant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/colplot_e2e_common.hpp"

namespace {

using namespace colplot_e2e;

// True when `text` ends with `tail`.
bool ends_with(const std::string& text, const std::string& tail) {
  // The size check comes first so that text.size() - tail.size() cannot wrap around as an unsigned
  // value; for text "abc" and tail "bc" the compare starts at 1 and takes 2 characters.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The search resumes one character past each find, so overlapping matches all count: "aa" occurs 3
// times in "aaaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A run that stopped before plotting: status 1, the message last on the
// terminal and in the log, no plot files.
void expect_fatal(const e2e::RunResult& r, const std::string& text) {
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  // The leading " FATAL ERROR:  " and the closing newline make ends_with match the whole last
  // line, not just a tail of some longer line.
  const std::string line = " FATAL ERROR:  " + text + "\n";
  EXPECT_TRUE(ends_with(r.out, line)) << e2e::visible(r.out);
  EXPECT_TRUE(ends_with(r.file("COLPLOT.LOG"), line)) << r.file("COLPLOT.LOG");
  // A run stopped this way must leave neither plot file, whichever device would have been chosen.
  EXPECT_EQ(r.files.count("plot.plt"), 0u);
  EXPECT_EQ(r.files.count("vect.rpl"), 0u);
}

TEST(ColplotFaults, DataFileThatCannotBeOpened) {
  E2E_REQUIRE("colplot");
  // The file map is empty, so the name typed after layout choice 1 is opened and fails; the
  // system's error text follows the colon.
  const e2e::RunResult r = colplot({}, "1\nnofile.txt\n");
  expect_fatal(r, "Cannot open nofile.txt: No such file or directory");
}

TEST(ColplotFaults, FewerLinesThanTheHeaderCount) {
  E2E_REQUIRE("colplot");
  // Two lines against an answer of 5 header lines; the run stops there with no column questions.
  const e2e::RunResult r = colplot({{"d.txt", "a\nb\n"}}, "1\nd.txt\n5\n");
  expect_fatal(r, "d.txt has fewer lines than its 5 header lines");
}

TEST(ColplotFaults, UsedFieldThatIsNotANumber) {
  E2E_REQUIRE("colplot");
  struct Case {
    const char* word;
    const char* said;
  };
  // nan and the infinities count as not numbers; 1e39, in either spelling, lies above the largest
  // float (about 3.4e38) and is refused with its own wording.
  const Case cases[] = {{"abc", "is not a number"},
                        {"nan", "is not a number"},
                        {"inf", "is not a number"},
                        {"-inf", "is not a number"},
                        {"1e39", "is beyond single precision"},
                        {"1.0000000000000000000000e+39", "is beyond single precision"}};
  for (const Case& c : cases) {
    const std::string data = std::string("x y\n1 2\n3 ") + c.word + "\n";
    const e2e::RunResult r = colplot({{"d.txt", data}}, "1\nd.txt\n1\n1\n2\n\n");
    SCOPED_TRACE(c.word);
    expect_fatal(r, std::string("Line 3 of d.txt, column 2: \"") + c.word + "\" " + c.said);
    // The data are checked before the device menu is shown, so a refused value never reaches the
    // DEVICES= prompt.
    EXPECT_EQ(r.out.find("DEVICES="), std::string::npos);
  }
}

TEST(ColplotFaults, UnusedWordsAreNotRead) {
  E2E_REQUIRE("colplot");
  // Only columns 1 and 2 are plotted; the "nan" in column 3 is never parsed, so both data lines
  // give markers.
  const e2e::RunResult r =
      colplot({{"d.txt", "x y note\n1 2 fine\n3 4 nan\n"}}, "1\nd.txt\n1\n1\n2\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 2u);
}

TEST(ColplotFaults, SetupValueLineThatIsNotAnInteger) {
  E2E_REQUIRE("colplot");
  const e2e::RunResult r = colplot({{"d.txt", "h\n1 2\n"}, {"xyplot_setup.dat", "COLOR\n1.5\n"}},
                                   "1\nd.txt\n1\n1\n2\n\n");
  expect_fatal(r, "Line 2 of xyplot_setup.dat: \"1.5\" is not an integer");
}

TEST(ColplotFaults, CountsThatDifferStopTheFirstTwoLayouts) {
  E2E_REQUIRE("colplot");
  const std::string two_lines =
      " The number of columns used as abscissa values must match the number\n"
      " used as ordinate values.\n";
  const Files files = {{"d.txt", "h\n1 2 3 4\n"}, {"e.txt", "h\n5 6 7\n"}};
  // Layout 1 pairs column 1 with the range 2:4 (1 against 3 columns); layout 2 pairs d.txt column
  // 1 with e.txt columns 1 and 2 (1 against 2).
  for (const char* typed : {"1\nd.txt\n1\n1\n2:4\n", "2\nd.txt\n1\n1\ne.txt\n1\n1 2\n"}) {
    const e2e::RunResult r = colplot(files, typed);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_TRUE(ends_with(r.out, two_lines)) << r.out;
    EXPECT_TRUE(ends_with(r.file("COLPLOT.LOG"), two_lines));
    EXPECT_EQ(r.out.find("SETUP_FILE="), std::string::npos) << "nothing plotted";
    // On this failure fort.49 is left behind; compare the successful run later, which leaves none.
    EXPECT_EQ(r.files.count("fort.49"), 1u) << "the answers are kept for another try";
  }
}

TEST(ColplotFaults, ThirdLayoutAsksTheOrdinateColumnsAgain) {
  E2E_REQUIRE("colplot");
  // The abscissa answer "1 1" names two columns, so the single ordinate "2" is refused and asked
  // again; "2 3" is taken, and "0" ends the list of files. One data line gives two markers.
  const e2e::RunResult r =
      colplot({{"d.txt", "h\n1 2 3\n"}}, "3\nd.txt\n1\n1 1\n2\n2 3\n0\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(count_of(r.out, "COLUMNS_ORDINATE="), 2);
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 2u);
}

TEST(ColplotFaults, ColumnListsOutsideOneToSixtyFourAreAskedAgain) {
  E2E_REQUIRE("colplot");
  const e2e::RunResult r =
      colplot({{"d.txt", "h\n1 2\n"}}, "1\nd.txt\n1\n0\n65\n1 70\n1\n2\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(count_of(r.out, " ERROR:  Column numbers must lie between 1 and 64\n"), 3);
  EXPECT_EQ(count_of(r.out, "COLUMNS_ABSCISSA="), 4);
}

TEST(ColplotFaults, TenFilesAtMost) {
  E2E_REQUIRE("colplot");
  Files files;
  std::string typed = "3\nf1.txt\n1\n1\n2\n";
  // Eleven files exist, but only f1 to f10 are typed; f11 tests that no eleventh name is asked
  // for.
  for (int k = 1; k <= 11; ++k) {
    const std::string name = "f" + std::to_string(k) + ".txt";
    files[name] = "h\n" + std::to_string(k) + " " + std::to_string(k) + "\n";
    if (k > 1 && k <= 10) typed += name + "\n1\n1\n2\n";
  }
  // No "0" comes before the empty setup answer, because after the tenth file the run goes straight
  // to the setup question.
  typed += "\nF\n";
  const e2e::RunResult r = colplot(files, typed);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // The prompt follows each of files 1 to 9; after the tenth it is not shown, so the count is 9.
  EXPECT_EQ(count_of(r.out, "enter 0 to continue:"), 9);
  EXPECT_NE(r.out.find(" Ten data files are the most that can be plotted; the plot follows.\n"
                       " Open the setup file:"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 10u);
}

TEST(ColplotFaults, TwoHundredCurvesAtMost) {
  E2E_REQUIRE("colplot");
  std::string row;
  for (int c = 1; c <= 64; ++c) row += std::to_string(c) + " ";
  const Files files = {{"w.txt", "h\n" + row + "\n"}};
  // Four passes of 64 curves would be 256. The replace below rewrites the fourth pass: its
  // abscissa "1:9" is refused because 3 × 64 = 192 leaves 8, then "1:8" and "1:8" reach exactly
  // 200. The replaced text "1:64\n1:64\n" is 10 characters.
  std::string typed = "3\nw.txt\n1\n1:64\n1:64\n";
  for (int k = 0; k < 3; ++k) typed += "w.txt\n1\n1:64\n1:64\n";
  typed.replace(typed.rfind("1:64\n1:64\n"), 10, "1:9\n1:8\n1:8\n");
  typed += "\nF\n";
  const e2e::RunResult r = colplot(files, typed);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  At most 200 curves can be plotted; 8 more can be added\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(" 200 curves are the most that can be plotted; the plot follows.\n"),
            std::string::npos);
  // The row has one data line, so each of the 200 curves gives one marker.
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 200u);
}

TEST(ColplotFaults, FileNamesLongerThanFortyCharactersAreAskedAgain) {
  E2E_REQUIRE("colplot");
  const std::string forty(40, 'n');
  // The decoy file has the first 40 characters of each over-long name; were a name cut short
  // rather than refused, its header "wrong data" would be echoed.
  const Files files = {{forty, "wrong data\n9 9\n"}, {"d.txt", "h\n1 2\n"}};
  const e2e::RunResult r =
      colplot(files, "3\n" + forty + "xyz\nd.txt\n1\n1\n2\n" + forty + "abc\n0\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(count_of(r.out, " ERROR:  A file name may have at most 40 characters\n"), 2);
  EXPECT_EQ(r.out.find("wrong data"), std::string::npos) << r.out;
}

// A name of exactly 40 characters is the longest taken, as the first data
// file and as an additional one; 41 are refused at either question and
// asked again.
TEST(ColplotFaults, FileNamesOfFortyCharactersAreTaken) {
  E2E_REQUIRE("colplot");
  // The 40-character additional name ends in "2" so that it differs from the first file's name;
  // forty_one, at 41 characters, is typed once at each question.
  const std::string forty(40, 'f'), additional = std::string(39, 'a') + "2";
  const std::string forty_one = forty + "1";
  const Files files = {{forty, "h\n1 2\n2 3\n"},
                       {additional, "h\n5 6\n7 8\n9 9\n"},
                       {forty_one, "wrong data\n9 9\n"}};
  const e2e::RunResult r = colplot(
      files, "3\n" + forty_one + "\n" + forty + "\n1\n1\n2\n" + forty_one + "\n" + additional +
                 "\n1\n1\n2\n0\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(count_of(r.out, " ERROR:  A file name may have at most 40 characters\n"), 2);
  EXPECT_EQ(r.out.find("wrong data"), std::string::npos) << r.out;
  // Each accepted file is counted once: 2 data lines in the first, 3 in the second.
  EXPECT_EQ(count_of(r.out, " There are   2 columns of data, and 2 lines of data\n"), 1) << r.out;
  EXPECT_EQ(count_of(r.out, " There are   2 columns of data, and 3 lines of data\n"), 1) << r.out;
  // Both curves: five points.
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 5u);
}

TEST(ColplotFaults, PlotUnitLeavesNoFileAndDeletesNoneItDidNotMake) {
  E2E_REQUIRE("colplot");
  // A fort.79 that exists before the run must survive runs with device F and device A unchanged.
  const Files files = {{"d.txt", "h\n1 2\n"}, {"fort.79", "someone's data\n"}};
  for (const char* devices : {"F\n", "A\n"}) {
    const e2e::RunResult r = colplot(files, std::string("1\nd.txt\n1\n1\n2\n\n") + devices);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.file("fort.79"), "someone's data\n") << devices;
  }
  // Without such a file, a successful run leaves neither fort.79 nor the fort.49 of answers.
  const e2e::RunResult r = colplot({{"d.txt", "h\n1 2\n"}}, "1\nd.txt\n1\n1\n2\n\nF\n");
  EXPECT_EQ(r.files.count("fort.79"), 0u);
  EXPECT_EQ(r.files.count("fort.49"), 0u);
}

TEST(ColplotFaults, SetupFileThatIsNotThereIsNamed) {
  E2E_REQUIRE("colplot");
  // A missing setup file named by the user is reported by its own name, and the run goes on with
  // defaults and ends with status 0.
  const e2e::RunResult r = colplot({{"d.txt", "h\n1 2\n"}}, "1\nd.txt\n1\n1\n2\nmine.dat\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  mine.dat was not found\n Simple defaults will be used instead\n"),
            std::string::npos);
}

TEST(ColplotFaults, HostileSetupFiles) {
  E2E_REQUIRE("colplot");
  std::string junk(5000, '\0');
  // 5000 NUL bytes, a 300-character line and a line holding only an escape and a bell character.
  junk += "\n" + std::string(300, 'z') + "\n\x1b\x07\n";
  // Oversized values for pen width and symbol height, which the run must survive.
  const std::string huge = "PEN WIDTH\n99999999\nSYMBOL\n3\nSYMBOL HEIGHT\n40000\n";
  for (const std::string& setup : {junk, huge}) {
    const e2e::RunResult r = colplot({{"d.txt", "h\n1 2\n3 4\n"}, {"xyplot_setup.dat", setup}},
                                     "1\nd.txt\n1\n1\n2\n\nF\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    // Both points are still plotted, and standard error stays empty.
    EXPECT_TRUE(r.err.empty()) << r.err;  // nothing from the sanitizers either
    EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 2u);
  }
}

TEST(ColplotFaults, EndOfInputAtAPrompt) {
  E2E_REQUIRE("colplot");
  // The input ends right after the header count, so the abscissa prompt reads end of input and the
  // run stops with status 1.
  const e2e::RunResult r = colplot({{"d.txt", "h\n1 2\n"}}, "1\nd.txt\n1\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(ends_with(r.out, " FATAL ERROR:  END OF INPUT\n")) << r.out;
}

// A column the file does not have is refused naming the file and how many
// columns it has; the plot then holds the points of the columns answered.
TEST(ColplotFaults, ColumnsBeyondTheFileAreAskedAgain) {
  E2E_REQUIRE("colplot");
  const Files files = {{"d.txt", "h\n1 2\n3 4\n5 6\n"}, {"e.txt", "h\n7\n8\n9\n"}};
  // The reference plot uses columns 1 and 2 of d.txt and gives three markers, which the refusing
  // runs must reproduce.
  const e2e::RunResult reference = colplot(files, "1\nd.txt\n1\n1\n2\n\nF\n");
  ASSERT_TRUE(reference.exited_with(0)) << reference.describe();
  const std::vector<Point> want = markers(plot_records(reference.file("plot.plt")));
  ASSERT_EQ(want.size(), 3u);
  struct Case {
    std::string typed;
    std::vector<std::string> refusals;
  };
  // Layout 1 refuses "3", then "1 5" for its 5 alone, then ordinate "2 3" for its 3. Layout 2
  // refuses ordinate column 2 of the one-column e.txt. Layout 3 refuses 4, and also 64, which
  // passes the 1-to-64 range check but is beyond d.txt.
  const Case cases[] = {
      {"1\nd.txt\n1\n3\n1 5\n1\n2 3\n2\n\nF\n",
       {"Column 3 is beyond the 2 columns of d.txt", "Column 5 is beyond the 2 columns of d.txt",
        "Column 3 is beyond the 2 columns of d.txt"}},
      {"2\nd.txt\n1\n1\ne.txt\n1\n2\n1\n\nF\n", {"Column 2 is beyond the 1 column of e.txt"}},
      {"3\nd.txt\n1\n4\n1\n64\n2\n0\n\nF\n",
       {"Column 4 is beyond the 2 columns of d.txt", "Column 64 is beyond the 2 columns of d.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const e2e::RunResult r = colplot(files, c.typed);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    std::string said;
    for (const std::string& refusal : c.refusals) said += " ERROR:  " + refusal + "\n";
    std::string seen;
    // Every column refusal line is gathered in order, so the comparison checks both the wording
    // and the sequence, and catches any extra refusal.
    for (std::size_t at = r.out.find(" ERROR:  Column "); at != std::string::npos;
         at = r.out.find(" ERROR:  Column ", at + 1))
      seen += r.out.substr(at, r.out.find('\n', at) + 1 - at);
    EXPECT_EQ(seen, said);
    const std::vector<Point> got = markers(plot_records(r.file("plot.plt")));
    // Layout 2 takes its ordinates from e.txt (7, 8, 9), so its markers differ from the reference;
    // only their number is compared.
    if (c.typed[0] != '2') {
      EXPECT_EQ(got, want);
    } else {
      EXPECT_EQ(got.size(), 3u);
    }
  }
}

// A data file with no data line (or only blank ones) stops the run with
// status 1, naming it; in the third layout it is skipped when another file
// holds data.
TEST(ColplotFaults, FilesThatHoldNoData) {
  E2E_REQUIRE("colplot");
  struct Case {
    Files files;
    std::string typed;
    std::string said;
  };
  // The cases are an empty file read with 0 header lines, a header only, a header followed by
  // blank or whitespace-only lines, an ordinate file whose 2 header lines swallow "k", and two
  // empty files in layout 3. In layout 3 a file without data is followed at once by the next file
  // question, with no column questions.
  const Case fatal_cases[] = {
      {{{"d.txt", ""}}, "1\nd.txt\n0\n", "d.txt holds no data"},
      {{{"d.txt", "x y\n"}}, "1\nd.txt\n1\n", "d.txt holds no data"},
      {{{"d.txt", "x y\n\n   \n\t\n"}}, "1\nd.txt\n1\n", "d.txt holds no data"},
      {{{"d.txt", "h\n1 2\n"}, {"e.txt", "h\nk\n"}}, "2\nd.txt\n1\n1\ne.txt\n2\n",
       "e.txt holds no data"},
      {{{"d.txt", "h\n"}, {"e.txt", ""}}, "3\nd.txt\n1\ne.txt\n0\n0\n",
       "None of the files named holds data"},
  };
  for (const Case& c : fatal_cases) {
    SCOPED_TRACE(c.typed);
    const e2e::RunResult r = colplot(c.files, c.typed);
    expect_fatal(r, c.said);
  }
  const e2e::RunResult reference = colplot({{"d.txt", "h\n1 2\n3 5\n"}}, "1\nd.txt\n1\n1\n2\n\nF\n");
  ASSERT_TRUE(reference.exited_with(0)) << reference.describe();
  // e.txt (header only) and f.txt (empty) are each skipped without column questions; the markers
  // then equal the reference from d.txt alone.
  const e2e::RunResult r = colplot({{"e.txt", "h\n"}, {"d.txt", "h\n1 2\n3 5\n"}, {"f.txt", ""}},
                                   "3\ne.txt\n1\nd.txt\n1\n1\n2\nf.txt\n0\n0\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(count_of(r.out, " holds no data; it is skipped\n"), 2) << r.out;
  EXPECT_NE(r.out.find(" e.txt holds no data; it is skipped\n"), std::string::npos);
  EXPECT_NE(r.out.find(" f.txt holds no data; it is skipped\n"), std::string::npos);
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))),
            markers(plot_records(reference.file("plot.plt"))));
}

// A plot or print file that cannot be made or written: said, and status 1.
TEST(ColplotFaults, PlotFilesThatCannotBeWrittenEndWithStatusOne) {
  E2E_REQUIRE("colplot");
  struct Case {
    Files files;
    std::map<std::string, std::string> links;
    std::string device;
    std::string said;
    bool seen_at_once;  // not only when the file is closed at the end
  };
  // A directory at the plot file's path makes the open fail at once. /dev/full accepts the open
  // but fails on write: for plot.plt the write error is seen at once, while for vect.rpl only the
  // device's error text is looked for.
  const Case cases[] = {
      {{{"plot.plt/kept", "x"}}, {}, "F", " ERROR:  Cannot open plot.plt: Is a directory\n", true},
      {{{"vect.rpl/kept", "x"}}, {}, "A", " ERROR:  Cannot open vect.rpl: Is a directory\n", true},
      {{}, {{"plot.plt", "/dev/full"}}, "F", " ERROR:  Cannot write the plot file plot.plt: ", true},
      {{}, {{"vect.rpl", "/dev/full"}}, "A", "No space left on device", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " " + c.said);
    e2e::RunOptions o;
    o.program = "colplot";
    o.files = c.files;
    o.files["d.txt"] = "h\n1 2\n3 4\n";
    o.links = c.links;
    o.input = "1\nd.txt\n1\n1\n2\n\n" + c.device + "\n";
    const e2e::RunResult r = e2e::run(o);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    // Only where the failure shows before the end of the run is fort.49 expected to be kept.
    if (c.seen_at_once) {
      EXPECT_EQ(r.files.count("fort.49"), 1u) << "the answers are kept for another try";
    }
  }
}

// A write of the plot record file that fails in the middle of the plot (the
// file-size limit reached; SIGXFSZ is ignored) is a plot output failure: it
// is said once, the file takes nothing more, the run ends with status 1 and
// the answers are kept.
TEST(ColplotFaults, PlotFileWriteBeyondTheFileSizeLimit) {
  E2E_REQUIRE("colplot");
  std::string data = "x y\n";
  // 6000 data lines of about 8 bytes make roughly 48000 bytes, below the limit. Each marker needs
  // a 13-byte framed record plus a framed header of at least 14 bytes, so 6000 markers need at
  // least 162000 bytes, above it.
  for (int i = 1; i <= 6000; ++i) data += std::to_string(i) + " " + std::to_string(i % 97) + "\n";
  e2e::RunOptions o;
  o.program = "colplot";
  o.files = {{"d.txt", data}};
  o.input = "1\nd.txt\n1\n1\n2\n\nF\n";
  o.file_size_limit = 100000;  // above every other file, below the plot file
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(count_of(r.out, " ERROR:  Cannot write the plot file plot.plt: File too large\n"), 1)
      << r.out;
  EXPECT_EQ(r.files.count("fort.49"), 1u) << "the answers are kept for another try";
  EXPECT_LE(r.file("plot.plt").size(), 100000u);
  // The failure is reported as an error, not as a fatal one, so the log holds no FATAL line.
  EXPECT_EQ(r.file("COLPLOT.LOG").find("FATAL"), std::string::npos);
}

// A column with values near the float limit: every point is drawn, where
// the scale puts it (the spacing of the markers follows the values).
TEST(ColplotFaults, ValuesNearTheFloatLimitArePlotted) {
  E2E_REQUIRE("colplot");
  const double values[] = {-3e38, 3e38, 0, 1.5e38, -3.4e38};
  std::string data = "x y\n";
  // std::to_string prints these as long fixed-point digit strings, which the run must read as
  // floats.
  for (int i = 0; i < 5; ++i) data += std::to_string(i + 1) + " " + std::to_string(values[i]) + "\n";
  const e2e::RunResult r = colplot({{"d.txt", data}}, "1\nd.txt\n1\n1\n2\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::vector<Point> got = markers(plot_records(r.file("plot.plt")));
  ASSERT_EQ(got.size(), 5u);
  // The scale is taken from the first two points, a span of 6e38; the ratio is computed in double,
  // so the product of the span never leaves range.
  const double units_per_value = (got[1].y - got[0].y) / (values[1] - values[0]);
  for (int i = 0; i < 5; ++i) {
    EXPECT_GE(got[i].y, 0) << i;
    // At 600 record units an inch, 3000 units is 5 inches.
    EXPECT_LE(got[i].y, 3000) << i;  // inside the 5-inch frame
    EXPECT_NEAR(got[i].y, got[0].y + (values[i] - values[0]) * units_per_value, 2.0) << i;
    // The abscissas are 1 to 5, so each x must lie a quarter of the x span further along than the
    // one before.
    EXPECT_NEAR(got[i].x, got[0].x + i * (got[4].x - got[0].x) / 4.0, 2.0) << i;
  }
  EXPECT_GT(got[1].y - got[0].y, 2000) << "the span fills most of the frame";
}

// More abscissa columns than ordinate ones stop the first layout as fewer
// do; the third layout asks the ordinate columns again when there are more
// of them than abscissa columns.
TEST(ColplotFaults, CountsThatDifferEitherWay) {
  E2E_REQUIRE("colplot");
  const Files files = {{"d.txt", "h\n1 2 3 4\n"}};
  // With abscissa "1 2" and ordinate "3", the extra abscissa column stops layout 1 with status 1
  // and the same two-line message.
  const e2e::RunResult r = colplot(files, "1\nd.txt\n1\n1 2\n3\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(ends_with(r.out, " used as ordinate values.\n")) << r.out;
  // In layout 3, ordinate "2 3" against one abscissa is asked again; "2" gives one curve and one
  // marker.
  const e2e::RunResult third = colplot(files, "3\nd.txt\n1\n1\n2 3\n2\n0\n\nF\n");
  ASSERT_TRUE(third.exited_with(0)) << third.describe();
  EXPECT_EQ(count_of(third.out, "COLUMNS_ORDINATE="), 2);
  EXPECT_EQ(markers(plot_records(third.file("plot.plt"))).size(), 1u);
}

// The widest line counts, up to 64 words, wherever it comes.
TEST(ColplotFaults, ColumnCountGrowsToSixtyFour) {
  E2E_REQUIRE("colplot");
  std::string narrow, wide;
  for (int c = 1; c <= 63; ++c) narrow += std::to_string(c) + " ";
  // The second data line has 65 words, one beyond the cap, so the report says 64 columns; column
  // 64 is then accepted as the ordinate.
  wide = narrow + "64 65";
  const e2e::RunResult r =
      colplot({{"d.txt", "h\n" + narrow + "\n" + wide + "\n"}}, "1\nd.txt\n1\n1\n64\n\nF\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(count_report(64, 2)), std::string::npos) << r.out;
}

// A tenth file that holds no data is the last one asked for.
TEST(ColplotFaults, TenthFileWithoutDataEndsTheFiles) {
  E2E_REQUIRE("colplot");
  Files files;
  std::string typed = "3\nf1.txt\n1\n1\n2\n";
  for (int k = 1; k <= 10; ++k) {
    const std::string name = "f" + std::to_string(k) + ".txt";
    // Only f10 holds a header alone, so nine files give one marker each.
    files[name] = k == 10 ? "h\n" : "h\n" + std::to_string(k) + " " + std::to_string(k) + "\n";
    if (k > 1 && k < 10) typed += name + "\n1\n1\n2\n";
  }
  // f10.txt and its header count are answered, with no column answers; the empty line answers the
  // setup question.
  typed += "f10.txt\n1\n\nF\n";
  const e2e::RunResult r = colplot(files, typed);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(count_of(r.out, "enter 0 to continue:"), 9);
  EXPECT_NE(r.out.find(" f10.txt holds no data; it is skipped\n"
                       " Ten data files are the most that can be plotted; the plot follows.\n"
                       " Open the setup file:"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(markers(plot_records(r.file("plot.plt"))).size(), 9u);
}

}  // namespace
