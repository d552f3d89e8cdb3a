// openfits on its read path: the file name dialogue, the map and plane
// questions, what it hands back and what it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fits/open.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"
#include "tests/unprivileged.hpp"

namespace {

using namespace fixture;

// One call of openfits with its arguments kept for inspection.
struct Call {
  // Drives `fits::openfits` through its read path. Answers are queued with `type()` and the screen
  // is read back with `screen()`. The tests check prompts, error lines, the returned counts and
  // format, the globals `mapn`, `planen`, `dfile` and `fitsfacts_character`, and whether the unit
  // is left connected. Each test fills a `Call` whose outputs start at the sentinels -7 and "xyz",
  // so untouched outputs show, and runs it once. IERR is 0 on success, 1 when the file is not
  // opened, and 2 when the opened file's chosen map or plane cannot be used. Tests that open
  // several files close all units between calls; the default unit is 11.
  int lu = 11;
  // 1 takes the read path. 0, the write path, is used only in `FileOpenOnAnotherUnit`.
  std::int32_t old = 1;
  std::string keyword = "FILE=";
  // Left empty, openfits asks for the name at the keyword. Once set, the name is used and nothing
  // is asked.
  support::FixedText<80> filename;
  // 0 asks where there is a choice; any other value is taken as a preset.
  std::int32_t mapn = 0;
  std::int32_t planen = 0;
  // -7 marks an output that openfits has not written.
  std::int32_t nmaps = -7;
  std::int32_t nplanes = -7;
  std::int32_t ncols = -7;
  std::int32_t nrows = -7;
  support::FixedText<3> format{"xyz"};
  std::int32_t ierr = -7;
  fits::MapUse use = fits::MapUse::any;

  void run() {
    fits::openfits(lu, old, keyword, filename, mapn, planen, nmaps, nplanes, ncols, nrows, format,
                   ierr, use);
  }
};

class OpenRead : public fits_testing::FitsSession {
 protected:
  // A file of three maps: I2 100 x 50, I2 100 x 50 (BSCALE 2), C8 4 x 4 x 2.
  void three_maps(const std::string& name) {
    Hdu a = image(16, {100, 50}, false);
    Hdu b = image(16, {100, 50}, false);
    b.bscale = 2.0;
    Hdu c = image(-32, {4, 4, 2}, false);
    c.cards = {string_card("CTYPE3", "COMPLEX")};
    const auto path = put(name, file_bytes({empty_primary(), a, b, c}));
    ASSERT_VERIFIED(path);
  }
  void plain(const std::string& name) {
    const auto path = put(name, file_bytes({image(16, {100, 50})}));
    ASSERT_VERIFIED(path);
  }
};

TEST_F(OpenRead, DefaultNameThenTheLastNameOnAnyUnit) {
  Call first;
  first.lu = 12;
  // An empty answer takes the default name built from the unit, fits012.fits for unit 12. That
  // file does not exist, so IERR is 1 and unit 12 stays unconnected, yet the name is still kept in
  // `dfile` and for the unit.
  type("\n");
  first.run();
  EXPECT_EQ(first.filename.trimmed(), "fits012.fits");
  EXPECT_EQ(fits::dfile.name.trimmed(), "fits012.fits");
  EXPECT_EQ(fits::fitsfacts_character[12].trimmed(), "fits012.fits");
  EXPECT_EQ(first.ierr, 1);
  const std::string s1 = screen();
  EXPECT_NE(s1.find("Enter the filename:  (<CR> for default)"), std::string::npos) << s1;
  EXPECT_NE(s1.find("fits012.fits"), std::string::npos) << s1;
  EXPECT_NE(s1.find(" ERROR:  The chosen file does not exist\n"), std::string::npos) << s1;
  EXPECT_FALSE(support::is_connected(12));

  // The file now exists. An empty answer on unit 11 takes the name last used, from unit 12, and
  // not a default built from 11.
  plain("fits012.fits");
  Call second;  // unit 11, empty answer: the name used last
  type("\n");
  second.run();
  EXPECT_EQ(second.ierr, 0);
  EXPECT_EQ(second.filename.trimmed(), "fits012.fits");
  EXPECT_NE(screen().find("fits012.fits"), std::string::npos);
  EXPECT_TRUE(support::is_connected(11));
}

TEST_F(OpenRead, KeywordIsCutAfterItsEqualsSign) {
  plain("p.fits");
  Call c;
  // The prompt prints the keyword only up to its '=' and no newline, so the next line follows
  // directly. Trailing blanks would show between them.
  c.keyword = support::padded("FILE=", 40);
  type("p.fits\n");
  c.run();
  const std::string s = screen();
  EXPECT_NE(s.find("FILE="), std::string::npos);
  EXPECT_NE(s.find(" FILE= There is one map"), std::string::npos) << s;  // no trailing blanks
  EXPECT_EQ(c.ierr, 0);
}

// The NUL characters that fill the answer's area become blanks; a NUL
// typed in the answer is refused by the prompt, which asks again.
TEST_F(OpenRead, NulCharactersOfTheAnswerBecomeBlanks) {
  plain("p.fits");
  Call c;
  // The first answer carries two NULs before its newline and is refused. The second one is taken.
  type(std::string("p.fits\0\0", 8) + "\np.fits\n");
  c.run();
  EXPECT_EQ(c.ierr, 0);
  // `view()` spans all 80 characters, so this also checks the blank padding.
  EXPECT_EQ(c.filename.view(), support::padded("p.fits", 80));
  EXPECT_NE(screen().find(" ERROR:  AN ANSWER CANNOT HOLD A NUL CHARACTER\n"), std::string::npos);
}

TEST_F(OpenRead, PlainImage) {
  plain("p.fits");
  Call c;
  c.filename = "p.fits";
  c.mapn = 5;  // not looked at for a file of one map
  // A preset plane beyond a one-plane map raises no error, and planen comes back as 1.
  c.planen = 3;
  c.run();
  // With the name preset, no prompt appears and only the report lines are printed.
  EXPECT_EQ(screen(),
            " There is one map in the file\n"
            " Reading from the file\n"
            "   50 rows of  100 pixels in I2  format for map number    1\n"
            " There is one plane in this map\n");
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(c.nmaps, 1);
  EXPECT_EQ(c.nplanes, 1);
  EXPECT_EQ(c.ncols, 100);
  EXPECT_EQ(c.nrows, 50);
  // The format comes back as three characters, blank padded.
  EXPECT_EQ(c.format.view(), "I2 ");
  EXPECT_EQ(fits::mapn, 1);
  EXPECT_EQ(fits::planen, 1);
  EXPECT_EQ(fits::dfile.name.trimmed(), "p.fits");
  EXPECT_EQ(fits::fitsfacts_character[11].trimmed(), "p.fits");
  EXPECT_TRUE(support::is_connected(11));
}

TEST_F(OpenRead, MapQuestionAskedAgainUntilTheMapExists) {
  three_maps("m.fits");
  Call c;
  c.filename = "m.fits";
  // 4 and -1 are refused, each followed by the question again, and 2 is taken.
  type("4\n-1\n2\n");
  c.run();
  const std::string s = screen();
  EXPECT_NE(s.find(" There are   3 maps in the file\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Enter the map number:  (default = 1)"), std::string::npos) << s;
  EXPECT_NE(s.find(" ERROR:  Requested map does not exist\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" Reading from the file\n"
                   "   50 rows of  100 pixels in I2  format for map number    2\n"
                   " There is one plane in this map\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(fits::mapn, 2);
  EXPECT_EQ(c.nmaps, 3);
}

TEST_F(OpenRead, MapZeroIsThePrimaryHeader) {
  three_maps("m.fits");
  Call c;
  c.filename = "m.fits";
  type("0\n");
  c.run();
  EXPECT_EQ(fits::mapn, 0);
  // Map 0 here is the empty primary header. It has no axes, so ncols is 0, while nrows and nplanes
  // still come back 1.
  EXPECT_EQ(c.ncols, 0);
  EXPECT_EQ(c.nrows, 1);
  EXPECT_EQ(c.nplanes, 1);
  EXPECT_EQ(c.format.view(), "I1 ");
}

TEST_F(OpenRead, PresetMapBeyondTheFileIsAFailure) {
  three_maps("m.fits");
  Call c;
  c.filename = "m.fits";
  // A preset map beyond the file is not asked again. It fails with IERR 2, mapn falls back to 1,
  // and the map outputs keep their sentinels.
  c.mapn = 4;
  c.run();
  EXPECT_EQ(screen(), " There are   3 maps in the file\n ERROR:  Requested map does not exist\n");
  EXPECT_EQ(fits::mapn, 1);
  EXPECT_EQ(c.ierr, 2);
  EXPECT_EQ(c.nplanes, -7);  // left as passed
  EXPECT_EQ(c.format.view(), "xyz");
}

TEST_F(OpenRead, ComplexMapAsksRealOrImaginary) {
  three_maps("m.fits");
  Call c;
  c.filename = "m.fits";
  c.mapn = 3;
  // Map 3 is preset, so both answers go to the plane question: 3 is refused and 2 is taken.
  type("3\n2\n");
  c.run();
  const std::string s = screen();
  EXPECT_NE(s.find("    4 rows of    4 pixels in C8  format for map number    3\n"
                   " There are    2 planes in this map\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("Enter the plane number (real = 1, imaginary =2):  (default = 1)"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" ERROR:  Requested plane does not exist\n"), std::string::npos) << s;
  EXPECT_EQ(fits::planen, 2);
  EXPECT_EQ(c.format.view(), "C8 ");
  EXPECT_EQ(c.nplanes, 2);
  EXPECT_EQ(c.ierr, 0);
}

TEST_F(OpenRead, PlanePresetSkipsTheQuestion) {
  three_maps("m.fits");
  Call c;
  c.filename = "m.fits";
  c.mapn = 3;
  c.planen = 2;
  c.run();
  EXPECT_EQ(fits::planen, 2);
  EXPECT_EQ(screen().find("PLANE="), std::string::npos);
  EXPECT_EQ(c.ierr, 0);

  // Closes unit 11 so that the same file can be connected again, which `FileOpenOnAnotherUnit`
  // shows is refused while it is still open.
  support::close_all_units();
  Call beyond;
  beyond.filename = "m.fits";
  beyond.mapn = 3;
  // A preset plane beyond the two planes fails with IERR 2, and planen falls back to 1.
  beyond.planen = 3;
  beyond.run();
  EXPECT_NE(screen().find(" ERROR:  Requested plane does not exist\n"), std::string::npos);
  EXPECT_EQ(fits::planen, 1);
  EXPECT_EQ(beyond.ierr, 2);
}

TEST_F(OpenRead, PlainPlanesQuestion) {
  put("cube.fits", file_bytes({image(-64, {3, 2, 4})}));
  Call c;
  c.filename = "cube.fits";
  // Four planes of a plain R8 cube give the question without real and imaginary, and an empty
  // answer takes plane 1.
  type("\n");
  c.run();
  const std::string s = screen();
  EXPECT_NE(s.find(" There are    4 planes in this map\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Enter the plane number:  (default = 1)"), std::string::npos) << s;
  EXPECT_EQ(fits::planen, 1);
  EXPECT_EQ(c.format.view(), "R8 ");
}

TEST_F(OpenRead, ComplexMapWithoutTwoPlanes) {
  Hdu h = image(-32, {2, 2, 3});
  h.cards = {string_card("CTYPE3", "COMPLEX")};
  put("c.fits", file_bytes({h}));
  Call c;
  c.filename = "c.fits";
  type("C\nC\n");
  c.run();
  const std::string s = screen();
  // Three planes under CTYPE3 COMPLEX bring only a warning: IERR stays 0.
  EXPECT_NE(s.find(" POSSIBLE ERROR:  Inconsistent number of planes for COMPLEX data\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(fits::planen, 1);
  EXPECT_EQ(c.ierr, 0);
}

TEST_F(OpenRead, QuietFlagLeavesOutTheInformation) {
  three_maps("m.fits");
  // With the quiet flag on unit 11 and both map and plane preset, nothing at all is printed.
  fits::fitsfacts_logicals[11].quiet = true;
  Call c;
  c.filename = "m.fits";
  c.mapn = 2;
  c.planen = 1;
  c.run();
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(c.nrows, 50);
}

TEST_F(OpenRead, FileOpenOnAnotherUnit) {
  plain("p.fits");
  Call c;
  c.filename = "p.fits";
  c.run();
  ASSERT_EQ(c.ierr, 0);
  screen();
  // The same file through another name.
  std::filesystem::create_symlink(dir_ / "p.fits", dir_ / "link.fits");
  Call again;
  again.lu = 13;
  again.filename = "link.fits";
  again.run();
  EXPECT_EQ(screen(), " ERROR:  The file is already open\n");
  EXPECT_EQ(again.ierr, 1);
  EXPECT_FALSE(support::is_connected(13));
  // The name given is recorded for unit 13 even though the open failed.
  EXPECT_EQ(fits::fitsfacts_character[13].trimmed(), "link.fits");

  Call write;
  write.lu = 14;
  // The write path, old 0, meets the same refusal.
  write.old = 0;
  write.filename = "p.fits";
  write.run();
  EXPECT_EQ(screen(), " ERROR:  The file is already open\n");
  EXPECT_EQ(write.ierr, 1);
}

TEST_F(OpenRead, FilesThatAreNotFitsAreLeftAlone) {
  const std::string text = "x y\n1 2\n";
  put("data.txt", as_bytes(text));
  Call c;
  c.filename = "data.txt";
  c.run();
  // A text file is refused with IERR 1. It is left unconnected and unchanged, and nmaps keeps its
  // sentinel.
  EXPECT_EQ(screen(), " ERROR:  The file is not a FITS file\n");
  EXPECT_EQ(c.ierr, 1);
  EXPECT_FALSE(support::is_connected(11));
  EXPECT_EQ(file("data.txt"), text);
  EXPECT_EQ(c.nmaps, -7);
}

TEST_F(OpenRead, DirectoryCannotBeOpened) {
  std::filesystem::create_directory(dir_ / "sub");
  Call c;
  c.filename = "sub";
  c.run();
  const std::string s = screen();
  // Only the start is compared, because the system's reason follows the colon.
  EXPECT_EQ(s.rfind(" ERROR:  Cannot open the file sub: ", 0), 0u) << s;
  EXPECT_EQ(c.ierr, 1);
  EXPECT_FALSE(support::is_connected(11));
}

// A file its user may only read is connected for reading (the open for
// reading and writing refused, the read-only open follows); one the user
// may write, for both.  Checked as an unprivileged user: root may write
// anything.
TEST_F(OpenRead, ReadOnlyFileIsReadable) {
  plain("ro.fits");
  plain("rw.fits");
  namespace fs = std::filesystem;
  fs::permissions(dir_ / "ro.fits", fs::perms(0444));
  fs::permissions(dir_ / "rw.fits", fs::perms(0644));
  // The directory is handed to the unprivileged user first, and an empty reply means the handover
  // worked.
  ASSERT_EQ(unprivileged::hand_over(dir_, true), "");
  // The checks run as that user and gather every failure into one string, which stays empty when
  // all of them hold.
  EXPECT_TRUE(unprivileged::run([&]() -> std::string {
    std::string wrong;
    for (const bool writable : {false, true}) {
      Call c;
      c.filename = writable ? "rw.fits" : "ro.fits";
      c.run();
      const std::string said = screen();
      const std::string name(c.filename.trimmed());
      if (c.ierr != 0) wrong += name + ": IERR " + std::to_string(c.ierr) + ": " + said;
      if (c.nrows != 50 || c.ncols != 100) wrong += name + ": not indexed; ";
      if (!support::is_connected(11)) {
        wrong += name + ": not connected; ";
      } else if (support::is_read_only(11) == writable) {
        wrong += name + (writable ? ": connected for reading only; " : ": connected for writing; ");
      }
      support::close_all_units();
    }
    return wrong;
  }));
}

TEST_F(OpenRead, TablesAndTruncatedMapsAreFailures) {
  put("t.fits", file_bytes({empty_primary(), image(16, {4}, false), bintable(8, {"a", "b"})}));
  Call c;
  c.filename = "t.fits";
  // Map 2 is the table. Choosing it fails with IERR 2 but leaves the unit connected.
  c.mapn = 2;
  c.run();
  EXPECT_NE(screen().find(" ERROR:  The chosen map is not an image: its pixels cannot be read or "
                          "written\n"),
            std::string::npos);
  EXPECT_EQ(c.ierr, 2);
  EXPECT_TRUE(support::is_connected(11));
  support::close_all_units();

  Bytes b = file_bytes({image(16, {100, 100})});
  // Keeps the header record and one data record of the 20000 data bytes (100 x 100 x 2). The
  // truncation line comes first, from indexing, then the usual report, with IERR 2.
  b.resize(2 * 2880);
  put("short.fits", b);
  Call s;
  s.filename = "short.fits";
  s.run();
  EXPECT_EQ(screen(),
            " ERROR:  The file ends before the data of map 1\n"
            " There is one map in the file\n"
            " Reading from the file\n"
            "  100 rows of  100 pixels in I2  format for map number    1\n"
            " There is one plane in this map\n");
  EXPECT_EQ(s.ierr, 2);
}

// A caller that moves pixels is offered at "MAP=" only the maps whose
// pixels can be moved: map 0 (a primary header without an image), tables,
// maps without axes or without a data format are refused with a message
// and the question comes again.
TEST_F(OpenRead, PixelUseRefusesMapsWithoutPixelsAtTheMapQuestion) {
  const Hdu primary = empty_primary();
  Hdu no_axes = image(16, {}, false);
  Hdu bad_format = image(16, {2, 2}, false);
  // BITPIX 24 matches no data format.
  bad_format.bitpix = 24;
  put("p.fits", file_bytes({primary, bintable(8, {"a", "b"}), no_axes, bad_format,
                            image(-64, {3, 2}, false)}));
  Call c;
  c.filename = "p.fits";
  c.use = fits::MapUse::pixels;
  // Answers in turn: 0 is the primary header, 1 a table, 2 no axes, 3 the bad format, 5 and -1 lie
  // beyond the four maps, the empty answer takes the default 1 (a table again), and 4 is the R8
  // image that is finally taken.
  type("0\n1\n2\n3\n5\n-1\n\n4\n");
  c.run();
  const std::string s = screen();
  // Only the text before " Reading" is compared. The empty answer shows as the default 1 echoed
  // after MAP=.
  EXPECT_EQ(s.substr(0, s.find(" Reading")),
            " There are   4 maps in the file\n"
            " Enter the map number:  (default = 1)\n MAP="
            " ERROR:  Map 0 is the primary header: choose a map from 1 to 4\n"
            " Enter the map number:  (default = 1)\n MAP="
            " ERROR:  Map 1 is not an image: its pixels cannot be read or written\n"
            " Enter the map number:  (default = 1)\n MAP="
            " ERROR:  Map 2 holds no image pixels\n"
            " Enter the map number:  (default = 1)\n MAP="
            " ERROR:  Map 3 holds no image pixels\n"
            " Enter the map number:  (default = 1)\n MAP="
            " ERROR:  Requested map does not exist\n"
            " Enter the map number:  (default = 1)\n MAP="
            " ERROR:  Requested map does not exist\n"
            " Enter the map number:  (default = 1)\n MAP=          1\n"
            " ERROR:  Map 1 is not an image: its pixels cannot be read or written\n"
            " Enter the map number:  (default = 1)\n MAP=")
      << s;
  EXPECT_EQ(fits::mapn, 4);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(c.format.view(), "R8 ");
  EXPECT_EQ(c.ncols, 3);
}

// Without a map that holds pixels nothing is asked: map 1 is taken and
// reported as before.  The other uses take map 0 and any table.
TEST_F(OpenRead, WhatEachUseTakesAtTheMapQuestion) {
  put("t.fits", file_bytes({empty_primary(), bintable(8, {"a"}), bintable(8, {"b"})}));
  Call none;
  none.filename = "t.fits";
  none.use = fits::MapUse::pixels;
  none.run();
  std::string s = screen();
  // No map holds pixels, so pixel use asks nothing, takes map 1, reports it as no image and ends
  // with IERR 2.
  EXPECT_EQ(s.find("MAP="), std::string::npos) << s;
  EXPECT_NE(s.find(" ERROR:  The chosen map is not an image: its pixels cannot be read or "
                   "written\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(fits::mapn, 1);
  EXPECT_EQ(none.ierr, 2);
  support::close_all_units();

  // The other uses accept map 0 and the table map 2. Only `any` reports the table as unreadable,
  // with IERR 2, and neither use prints the "ERROR:  Map" refusals that pixel use gives.
  for (const auto use : {fits::MapUse::any, fits::MapUse::header}) {
    for (const std::int32_t map : {0, 2}) {
      Call c;
      c.filename = "t.fits";
      c.use = use;
      type(std::to_string(map) + "\n");
      c.run();
      s = screen();
      EXPECT_EQ(fits::mapn, map);
      const bool reported = s.find("its pixels cannot be read or written") != std::string::npos;
      EXPECT_EQ(reported, use == fits::MapUse::any && map == 2) << s;
      EXPECT_EQ(c.ierr, reported ? 2 : 0) << s;
      EXPECT_EQ(s.find("ERROR:  Map"), std::string::npos) << s;
      support::close_all_units();
    }
  }
}

// One image extension after a primary header: one map, the extension.  For
// its header alone "MAP=" is asked as in a file of more maps, so that map 0,
// the primary header, can be chosen; with a preset map nothing is asked.
// The pixel uses take the extension without a question, and a plain image
// (whose primary header is the map) asks nothing for any use.
TEST_F(OpenRead, OneExtensionAsksForTheMapOnlyForItsHeader) {
  put("x.fits", file_bytes({empty_primary(), image(-32, {3, 2}, false)}));
  plain("p.fits");
  const std::string question = " Enter the map number:  (default = 1)\n MAP=";
  struct Case {
    std::string file;
    fits::MapUse use;
    std::int32_t preset;
    std::string typed;
    bool asked;
    std::int32_t mapn;
  };
  // The third case has 2 and -1 refused before 1 is taken. Pixel and any uses skip the question
  // even when 0 is typed.
  const std::vector<Case> cases = {
      {"x.fits", fits::MapUse::header, 0, "0\n", true, 0},
      {"x.fits", fits::MapUse::header, 0, "\n", true, 1},
      {"x.fits", fits::MapUse::header, 0, "2\n-1\n1\n", true, 1},
      {"x.fits", fits::MapUse::header, 1, "", false, 1},
      {"x.fits", fits::MapUse::pixels, 0, "0\n", false, 1},
      {"x.fits", fits::MapUse::any, 0, "0\n", false, 1},
      {"p.fits", fits::MapUse::header, 0, "0\n", false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file + " " + std::to_string(static_cast<int>(k.use)) + " " + k.typed);
    Call c;
    c.filename = k.file;
    c.use = k.use;
    c.mapn = k.preset;
    type(k.typed);
    c.run();
    const std::string s = screen();
    EXPECT_EQ(s.rfind(" There is one map in the file\n", 0), 0u) << s;
    const bool asked = s.find(question) != std::string::npos;
    EXPECT_EQ(asked, k.asked) << s;
    EXPECT_EQ(fits::mapn, k.mapn);
    EXPECT_EQ(c.nmaps, 1);
    EXPECT_EQ(c.ierr, 0) << s;
    // The refusals must start right after the map count line, so the question, refusals and
    // repeats come first and in this order.
    if (k.typed == "2\n-1\n1\n") {
      EXPECT_EQ(s.find(question + " ERROR:  Requested map does not exist\n" + question +
                       " ERROR:  Requested map does not exist\n" + question),
                std::string(" There is one map in the file\n").size())
          << s;
    }
    if (k.mapn == 0) {
      EXPECT_EQ(c.ncols, 0);  // the primary header has no axes
    } else {
      EXPECT_EQ(c.ncols, k.file == "x.fits" ? 3 : 100);
    }
    support::close_all_units();
  }
}

// A primary header that holds an image, followed by extensions: for its
// pixels map 0 is that image, offered at "MAP=" (asked with one extension
// too) after a line that says so; the default stays 1.  A preset map is
// taken without a question and, when it is no image, without a report: the
// caller chooses among the maps itself.  For a header alone nothing
// changes.
TEST_F(OpenRead, MapZeroIsThePrimaryImageWhereExtensionsFollow) {
  Hdu primary = image(16, {5, 4, 3});
  primary.extend = true;
  primary.bscale = 2.0;
  const Hdu second = image(-32, {3, 2}, false);
  put("t.fits", file_bytes({primary, bintable(8, {"a", "b"})}));
  // The primary holds a 5 x 4 x 3 I2 image with BSCALE 2. t.fits adds a table, i.fits one image,
  // and ii.fits two images.
  put("i.fits", file_bytes({primary, second}));
  put("ii.fits", file_bytes({primary, second, image(8, {2, 2}, false)}));
  const std::string question = " Enter the map number:  (default = 1)\n MAP=";
  const std::string line = " Map 0 is the primary header's image\n";
  struct Case {
    std::string file;
    fits::MapUse use;
    std::int32_t preset;
    std::string typed;
    std::string shown;  // from the map count line on, up to " Reading"
    std::int32_t mapn;
    std::int32_t ierr;
  };
  const std::string one = " There is one map in the file\n";
  const std::string two = " There are   2 maps in the file\n";
  // First case traced: the empty answer takes default 1, which is echoed and refused as a table;
  // -1 and 2 lie beyond the one map; 0 picks the primary image.
  const std::vector<Case> cases = {
      {"t.fits", fits::MapUse::pixels, 0, "\n-1\n2\n0\n",
       one + line + question + "          1\n"
       " ERROR:  Map 1 is not an image: its pixels cannot be read or written\n" + question +
       " ERROR:  Requested map does not exist\n" + question +
       " ERROR:  Requested map does not exist\n" + question,
       0, 0},
      {"t.fits", fits::MapUse::any, 0, "0\n", one + line + question, 0, 0},
      {"t.fits", fits::MapUse::any, 0, "1\n",
       one + line + question +
           " ERROR:  The chosen map is not an image: its pixels cannot be read or written\n",
       1, 2},
      {"t.fits", fits::MapUse::any, 1, "", one, 1, 0},
      {"t.fits", fits::MapUse::header, 0, "0\n", one + question, 0, 0},
      {"i.fits", fits::MapUse::pixels, 0, "\n", one + line + question + "          1\n", 1, 0},
      {"i.fits", fits::MapUse::pixels, 0, "0\n", one + line + question, 0, 0},
      {"ii.fits", fits::MapUse::pixels, 0, "3\n0\n",
       two + line + question + " ERROR:  Requested map does not exist\n" + question, 0, 0},
      {"ii.fits", fits::MapUse::any, 0, "2\n", two + line + question, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file + " " + std::to_string(static_cast<int>(k.use)) + " " + k.typed);
    Call c;
    c.filename = k.file;
    c.use = k.use;
    c.mapn = k.preset;
    // Plane 1 is preset, so the three-plane primary image asks no plane question.
    c.planen = 1;
    type(k.typed);
    c.run();
    const std::string s = screen();
    EXPECT_EQ(s.substr(0, s.find(" Reading")), k.shown) << s;
    EXPECT_EQ(fits::mapn, k.mapn);
    EXPECT_EQ(c.ierr, k.ierr) << s;
    EXPECT_EQ(c.nmaps, k.file == "ii.fits" ? 2 : 1);
    if (k.mapn == 0) {
      EXPECT_EQ(c.ncols, 5);
      EXPECT_EQ(c.nrows, 4);
      EXPECT_EQ(c.nplanes, 3);
      EXPECT_EQ(c.format.view(), "I2 ");
      EXPECT_NE(s.find("    4 rows of    5 pixels in I2  format for map number    0\n"),
                std::string::npos)
          << s;
    }
    support::close_all_units();
  }
}

TEST_F(OpenRead, NoDataFormat) {
  Hdu h = image(16, {4});
  Bytes b = file_bytes({h});
  const std::string bitpix = raw_card("BITPIX  =                   12");
  // Overwrites the second 80-byte card with BITPIX 12, a value no format has.
  std::copy(bitpix.begin(), bitpix.end(), reinterpret_cast<char*>(b.data()) + 80);
  put("odd.fits", b);
  Call c;
  c.filename = "odd.fits";
  c.run();
  // The size is still reported, with "?" as the format, and IERR is 2.
  EXPECT_EQ(screen(),
            " There is one map in the file\n"
            " ERROR:  Error getting data format\n"
            " Reading from the file\n"
            "    1 rows of    4 pixels in ?   format for map number    1\n"
            " There is one plane in this map\n");
  EXPECT_EQ(c.format.view(), "?  ");
  EXPECT_EQ(c.ierr, 2);
}

TEST_F(OpenRead, UnitOutOfRangeIsFatal) {
  Call c;
  // Unit 21 is outside what openfits accepts. It prints a fatal line and stops, which is seen here
  // as StopRequested.
  c.lu = 21;
  EXPECT_THROW(c.run(), support::StopRequested);
  EXPECT_EQ(screen(), " FATAL ERROR:  LU outof range in OPENFITS\n");
}

TEST_F(OpenRead, LogHoldsEveryLine) {
  three_maps("m.fits");
  Call c;
  // The name is typed and an empty answer takes map 1.
  type("m.fits\n\n");
  c.run();
  support::close_all_units();
  const std::string log = file("fort.7");
  // fort.7 receives the lines shown on screen.
  EXPECT_NE(log.find(" There are   3 maps in the file\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   50 rows of  100 pixels in I2  format for map number    1\n"),
            std::string::npos)
      << log;
  // fort.49 keeps the keyword and the name that was typed.
  const std::string save = file("fort.49");
  EXPECT_NE(save.find("FILE="), std::string::npos) << save;
  EXPECT_NE(save.find("m.fits"), std::string::npos) << save;
}

}  // namespace
