// The setup-file index and the curve styles built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colplot/curve_styles.hpp"
#include "colplot/setup_file.hpp"
#include "support/units.hpp"
#include "tests/colplot/colplot_fixture.hpp"

namespace {

using colplot::Section;
using colplot::xyplot__setup;
using colplot::xyplot__setup_char;

// index() fills xyplot__setup and xyplot__setup_char from the given lines. text() copies a
// character area as it stands, NULs included. nul(n) is what an area holds when no key wrote it
// after the fixture's reset.
class SetupIndex : public colplot_test::ColplotSession {
 protected:
  static void index(const std::vector<std::string>& lines) { colplot::index_setup_lines(lines); }
  static std::string text(std::span<char> s) { return std::string(s.data(), s.size()); }
  static std::string nul(std::size_t n) { return std::string(n, '\0'); }
};

// The six numeric sections. Each one has a key line and a count of value lines.
constexpr Section all_sections[] = {Section::line_vector_style, Section::pen_width,
                                    Section::line_type,         Section::symbol,
                                    Section::symbol_height,     Section::color};

TEST_F(SetupIndex, FiveLineColourAndTitleFile) {
  index({"COLOR", "255", "65280", "TITLE", "My data"});
  EXPECT_EQ(xyplot__setup.lines(), 5);
  EXPECT_EQ(xyplot__setup.key_line(Section::color), 1);
  EXPECT_EQ(xyplot__setup.value_count(Section::color), 2);
  for (const Section s : all_sections) {
    if (s == Section::color) continue;
    EXPECT_EQ(xyplot__setup.key_line(s), 5);
    EXPECT_EQ(xyplot__setup.value_count(s), -1);
  }
  EXPECT_EQ(text(xyplot__setup_char.title()), support::padded("My data", 50));
  EXPECT_EQ(text(xyplot__setup_char.xlabel()), nul(50));
  EXPECT_EQ(text(xyplot__setup_char.ylabel()), nul(50));
  EXPECT_EQ(text(xyplot__setup_char.invert_x()), nul(7));
  EXPECT_EQ(text(xyplot__setup_char.invert_y()), nul(7));
}

TEST_F(SetupIndex, SymbolHeightBeforeSymbolIsFoundByBothSearches) {
  index({"SYMBOL HEIGHT", "10", "20", "SYMBOL", "5", "COLOR", "1"});
  EXPECT_EQ(xyplot__setup.key_line(Section::symbol_height), 1);
  EXPECT_EQ(xyplot__setup.key_line(Section::symbol), 1);
  // Neither section is ended by the SYMBOL line; both run to COLOR.
  EXPECT_EQ(xyplot__setup.value_count(Section::symbol_height), 4);
  EXPECT_EQ(xyplot__setup.value_count(Section::symbol), 4);
}

// Each case is a line list, the section looked at, and its expected key line and count. A key on a
// line that is not seen, such as lower case or past column 80, leaves the key at a later line or
// unfound (the line count with -1).
TEST_F(SetupIndex, SectionBoundaries) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    Section section;
    int key_line;
    int count;
  };
  const Case cases[] = {
      {"key followed by a key", {"PEN WIDTH", "LINE TYPE", "1"}, Section::pen_width, 1, 0},
      {"the next key's section", {"PEN WIDTH", "LINE TYPE", "1"}, Section::line_type, 2, 1},
      {"key on the last line", {"1", "COLOR"}, Section::color, 2, 0},
      {"X LABEL: ends a numeric section", {"COLOR", "1", "X LABEL:", "2"}, Section::color, 1, 1},
      {"a second COLOR line is a value line", {"COLOR", "1", "COLOR", "2"}, Section::color, 1, 3},
      {"blank and other lines are value lines", {"LINE TYPE", "", "junk", "0"}, Section::line_type,
       1, 3},
      {"SYMBOL HEIGHT ends SYMBOL", {"SYMBOL", "4", "SYMBOL HEIGHT", "9"}, Section::symbol, 1, 1},
      {"SYMBOL ends other sections", {"COLOR", "1", "SYMBOL", "4"}, Section::color, 1, 1},
      {"keys are upper case", {"color", "1"}, Section::color, 2, -1},
      {"only the first 80 characters are seen",
       {std::string(80, ' ') + "COLOR", "COLOR", "7"}, Section::color, 2, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from the empty record, so nothing from the previous case carries over.
    xyplot__setup = {};
    index(c.lines);
    EXPECT_EQ(xyplot__setup.key_line(c.section), c.key_line) << c.what;
    EXPECT_EQ(xyplot__setup.value_count(c.section), c.count) << c.what;
  }
}

// A word or label key with no following line leaves its area as NULs. A word value fills its 7
// characters padded with blanks: "YES" plus four blanks.
TEST_F(SetupIndex, WordAndLabelKeysOnTheLastLineLeaveTheirAreas) {
  index({"INVERT X", "YES", "X LABEL", "Flux", "INVERT Y"});
  EXPECT_EQ(text(xyplot__setup_char.invert_x()), "YES    ");
  EXPECT_EQ(text(xyplot__setup_char.xlabel()), support::padded("Flux", 50));
  EXPECT_EQ(text(xyplot__setup_char.invert_y()), nul(7));
  index({"TITLE"});
  EXPECT_EQ(text(xyplot__setup_char.title()), nul(50));
}

// "X LABEL:" with a colon does not set the X label. The section-boundary cases show that it ends a
// numeric section instead.
TEST_F(SetupIndex, XLabelWithAColonIsNotALabelKey) {
  index({"X LABEL:", "not this", "Y LABEL", "Counts"});
  EXPECT_EQ(text(xyplot__setup_char.xlabel()), nul(50));
  EXPECT_EQ(text(xyplot__setup_char.ylabel()), support::padded("Counts", 50));
}

// A 60-character title keeps only its first 50 characters.
TEST_F(SetupIndex, LabelsTakeTheirFirstFiftyCharacters) {
  index({"TITLE", std::string(60, 'T')});
  EXPECT_EQ(text(xyplot__setup_char.title()), std::string(50, 'T'));
}

// --- the dialogue and the curve styles ---------------------------------

class CurveStyles : public colplot_test::ColplotSession {
 protected:
  // Places the setup file and runs the setup dialogue with an empty answer.
  colplot::CurveStyles styles(const std::string& setup, int ncurves) {
    // The file is written under the default setup name, and the empty answer makes the dialogue
    // take that name. The dialogue indexes the file before the styles are built for ncurves
    // curves.
    make("xyplot_setup.dat", setup);
    type("\n");
    colplot::xyplot_setup(support::lu::setup_file);
    return colplot::curve_styles(ncurves, support::lu::setup_file);
  }
};

// Two colours for five curves are used in turn: 1, 2, 1, 2, 1.
TEST_F(CurveStyles, ColoursRepeatCyclically) {
  const auto s = styles("COLOR\n255\n65280\n", 5);
  EXPECT_EQ(s.color, (std::vector<std::int32_t>{255, 65280, 255, 65280, 255}));
}

// Each style is the width times 256 plus the line style, for example 2*256+1 = 513 and 6*256+3 =
// 1539.
TEST_F(CurveStyles, PenWidthJoinsTheLineStyle) {
  const auto s = styles("PEN WIDTH\n2\n4\n6\nLINE VECTOR STYLE\n1\n2\n3\n", 3);
  EXPECT_EQ(s.style, (std::vector<std::int32_t>{513, 1026, 1539}));
}

// Each symbol is the symbol plus the height times 65536. The single height is reused for both
// curves.
TEST_F(CurveStyles, SymbolHeightJoinsTheSymbol) {
  const auto s = styles("SYMBOL\n4\n65\nSYMBOL HEIGHT\n10\n", 2);
  EXPECT_EQ(s.symbol, (std::vector<std::int32_t>{4 + 10 * 65536, 65 + 10 * 65536}));
}

// Every numeric section is missing, so each curve takes the simple defaults. The title still comes
// from the file.
TEST_F(CurveStyles, OnlyATitleGivesTheSimpleDefaults) {
  const auto s = styles("TITLE\nMy data\n", 2);
  EXPECT_EQ(s.style, (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(s.mode, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(s.symbol, (std::vector<std::int32_t>{3, 3}));
  EXPECT_EQ(s.color, (std::vector<std::int32_t>{16711680, 16711680}));
  EXPECT_EQ(s.xlabel, support::padded("X Label", 50));
  EXPECT_EQ(s.ylabel, support::padded("Y Label", 50));
  EXPECT_EQ(s.title, support::padded("My data", 50));
  EXPECT_EQ(s.invert, (std::array<bool, 2>{false, false}));
}

// Six values for four curves: only the first four are used.
TEST_F(CurveStyles, MoreValuesThanCurvesUseTheFirst) {
  const auto s = styles("LINE TYPE\n0\n1\n2\n3\n4\n5\n", 4);
  EXPECT_EQ(s.mode, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

// A key with no value lines before the next key gives the default colour.
TEST_F(CurveStyles, SectionWithoutValuesGivesTheDefault) {
  EXPECT_EQ(styles("COLOR\nTITLE\nMine\n", 2).color, (std::vector<std::int32_t>{16711680, 16711680}));
}

// A colour of 0 is kept as it is and not taken as a missing value.
TEST_F(CurveStyles, ZeroColourIsKept) {
  EXPECT_EQ(styles("COLOR\n0\n", 1).color, (std::vector<std::int32_t>{0}));
}

// Only the upper-case words YES, TRUE and .TRUE. set an inversion, so "yes" and "Y" leave it off.
TEST_F(CurveStyles, InversionWords) {
  struct Case {
    const char* x;
    const char* y;
    bool ix, iy;
  };
  const Case cases[] = {{"YES", "NO", true, false},     {"TRUE", "FALSE", true, false},
                        {".TRUE.", ".FALSE.", true, false}, {"yes", "Y", false, false},
                        {"NO", ".TRUE.", false, true}};
  for (const Case& c : cases) {
    xyplot__setup_char = {};
    const auto s = styles(std::string("INVERT X\n") + c.x + "\nINVERT Y\n" + c.y + "\n", 1);
    EXPECT_EQ(s.invert, (std::array<bool, 2>{c.ix, c.iy})) << c.x << " " << c.y;
  }
}

// 99999999*256 does not fit in 32 bits, so the expected values are computed in unsigned arithmetic
// and cast, giving the wrapped word.
TEST_F(CurveStyles, HugeWidthsAndHeightsWrapAsThirtyTwoBitWords) {
  const auto s = styles("PEN WIDTH\n99999999\nSYMBOL\n3\nSYMBOL HEIGHT\n40000\n", 1);
  EXPECT_EQ(s.style[0], static_cast<std::int32_t>(99999999u * 256u));
  EXPECT_EQ(s.symbol[0], static_cast<std::int32_t>(3u + 40000u * 65536u));
}

// The three lines are indexed but hold no key. With no TITLE line either, the title falls back to
// "Untitled".
TEST_F(CurveStyles, JunkFileGivesTheSimpleDefaults) {
  std::string junk(3000, 'x');
  junk += '\n';
  junk += std::string(100, '\0') + "\n\x01\x02 garbage\n";
  const auto s = styles(junk, 2);
  EXPECT_EQ(xyplot__setup.lines(), 3);
  EXPECT_EQ(s.mode, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(s.color, (std::vector<std::int32_t>{16711680, 16711680}));
  EXPECT_EQ(s.title, support::padded("Untitled", 50));
}

// Blanks inside the nine columns of a value are ignored like those around
// it; what follows column 9 is not read; a blank field is 0.
TEST_F(CurveStyles, BlanksInsideAValueFieldAreIgnored) {
  // Only the first nine columns are read, with blanks dropped. " 4     5 99" reads as 45, a blank
  // line as 0, and "+ 7" as 7.
  const auto s = styles("COLOR\n1 2\n -3 0 0\n 4     5 99\n         \n+ 7\n", 5);
  EXPECT_EQ(s.color, (std::vector<std::int32_t>{12, -300, 45, 0, 7}));
}

TEST_F(CurveStyles, ValueLineThatIsNotAnIntegerStops) {
  make("xyplot_setup.dat", "COLOR\n255\nred\n");
  type("\n");
  colplot::xyplot_setup(support::lu::setup_file);
  screen();
  EXPECT_EQ(stop_status([] { colplot::curve_styles(2, support::lu::setup_file); }), 1);
  EXPECT_EQ(screen(), " FATAL ERROR:  Line 3 of xyplot_setup.dat: \"red\" is not an integer\n");
}

// The typed name is tried and not found, so no lines are indexed and every style takes the
// defaults.
TEST_F(CurveStyles, MissingFileNamesTheFileTried) {
  type("mine.dat\n");
  colplot::xyplot_setup(support::lu::setup_file);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  mine.dat was not found\n Simple defaults will be used instead\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(xyplot__setup.lines(), 0);
  const auto s = colplot::curve_styles(1, support::lu::setup_file);
  EXPECT_EQ(s.color, (std::vector<std::int32_t>{16711680}));
  EXPECT_EQ(s.xlabel, support::padded("X Label", 50));
}

// No setup file exists here, so the not-found message shows which name the empty answer tried.
TEST_F(CurveStyles, EmptyAnswerTriesTheDefaultName) {
  type("\n");
  colplot::xyplot_setup(support::lu::setup_file);
  EXPECT_NE(screen().find(" ERROR:  xyplot_setup.dat was not found\n"), std::string::npos);
}

}  // namespace
