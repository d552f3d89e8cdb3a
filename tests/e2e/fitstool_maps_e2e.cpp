// fitstool tests 7 (rotations), 10 (map copies) and 11 (maps to planes) run
// end to end: the dialogue as the user sees it, every file written read
// back with astropy and numpy and checked with fitsverify, the input left
// byte-identical, and fault loops in which the Nth write fails.
#include <gtest/gtest.h>

#include <cmath>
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
using fitstool_e2e::names;
using fitstool_e2e::run_fitstool;
using fitstool_e2e::with_data;
using namespace fixture;

// A 3 x 2 map of 16-bit integers stored as unsigned values (BZERO 32768)
// in hundredths (BSCALE 0.01) with a BLANK value: row 1 a b c, row 2 d e f.
std::string example_3x2() {
  Hdu h = image(16, {3, 2});
  h.bscale = 0.01;
  h.bzero = 32768.0;
  h.cards = {int_card("BLANK", -32768)};
  return file_of({with_data(h, {-32768, -1, 0, 1, 32767, 12345})});
}

// The dialogue of the start of every run of these tests.
void start(Dialogue& d, int test) {
  d.menu();
  d.itest(test);
}
void input_file(Dialogue& d, const std::string& name) {
  d.line("Open the input file");
  d.ask("Enter the filename:  (<CR> for default)", "FILE_IN=", name);
}
void output_file(Dialogue& d, const std::string& name) {
  d.line("Open the output file");
  d.ask("Enter the filename:", "FILE_OUT=", name);
}
void rotation_menu(Dialogue& d, const std::string& answer) {
  d.line("Enter a command:");
  d.line("     1 = Rotates by 90 degrees clockwise (default)");
  d.line("     2 = Rotates by 180 degrees clockwise");
  d.line("     3 = Rotates by 90 degrees counterclockwise");
  d.ask(" ", "COMMAND=", answer);
}
std::string table_line(int in, int out) {
  return std::string(7, ' ') + Dialogue::i4(in) + std::string(17, ' ') + Dialogue::i4(out);
}

// What follows the menu when the 3 x 2 example "in.fits" is turned into
// "out.fits": its map, the new file and the turn's title and table.
void the_example_turned(Dialogue& d, const std::string& title) {
  input_file(d, "in.fits");
  d.one_map(2, 3, "I2 ");
  output_file(d, "out.fits");
  d.line(" ");
  d.line("Creating new file");
  d.line(" ");
  d.line(title);
  d.line("Input Map No.       Output Map No.");
  d.raw(table_line(1, 1));
}

// ---------------------------------------------------------------------------
// Rotations.

TEST(FitstoolRotations, TheThreeByTwoExampleForEachCommand) {
  E2E_REQUIRE("fitstool");
  const std::string in = example_3x2();
  const struct {
    int command;
    std::string title;
    int k;  // np.rot90 turns
  } cases[] = {{1, "   Rotating 90 Degrees Clockwise", 1},
               {2, "     Rotating 180 Degrees", 2},
               {3, "Rotating 90 Degrees Counterclockwise", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto r = run_fitstool({{"in.fits", in}},
                                "7\n" + std::to_string(c.command) + "\nin.fits\nout.fits\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    Dialogue d;
    start(d, 7);
    rotation_menu(d, std::to_string(c.command));
    the_example_turned(d, c.title);
    fitstool_e2e::expect_dialogue(r, d);
    EXPECT_EQ(r.file("in.fits"), in);
    EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits", "out.fits"}));
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
    expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                  "a = data('in.fits', 0); b = data('out.fits', 0)\n"
                  "same(b.reshape(b.shape[-2:]), np.rot90(a, " + std::to_string(c.k) + "), 'turned')\n"
                  "h = head('out.fits', 0)\n"
                  "assert h['BSCALE'] == 0.01 and h['BZERO'] == 32768 and h['BLANK'] == -32768, repr(h)\n");
  }
}

// A command outside 1-3 turns nothing: the menu is shown and asked again.
TEST(FitstoolRotations, CommandsOutsideTheMenuAreAskedAgain) {
  E2E_REQUIRE("fitstool");
  const std::string in = example_3x2();
  const auto r = run_fitstool({{"in.fits", in}}, "7\n0\n4\n-1\n2\nin.fits\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  start(d, 7);
  for (const char* answer : {"0", "4", "-1", "2"}) rotation_menu(d, answer);
  the_example_turned(d, "     Rotating 180 Degrees");
  fitstool_e2e::expect_dialogue(r, d);
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                "a = data('in.fits', 0); b = data('out.fits', 0)\n"
                "same(b.reshape(b.shape[-2:]), np.rot90(a, 2), 'turned')\n");
}

TEST(FitstoolRotations, ComplexThreePlaneAndWideIntegerMapsKeepEveryBit) {
  E2E_REQUIRE("fitstool");
  Hdu complex = image(-32, {4, 3, 2}, false);
  complex.cards = {string_card("CTYPE3", "COMPLEX")};
  Hdu planes = image(-64, {3, 5, 3}, false);
  Hdu ints = image(32, {5000, 2}, false);
  ints.bzero = 0.5;
  std::vector<double> big(10000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = 2147483647.0 - static_cast<double>(i * 97 % 5000);
  big[1] = -2147483648.0;
  std::vector<double> c_vals = ramp(24, -1.5, 0.37);
  c_vals[5] = std::nan("");
  const std::string in = file_of({empty_primary(), with_data(complex, c_vals),
                                  with_data(planes, ramp(45, 1e300, -3e298)), with_data(ints, big)});
  for (const int command : {1, 2, 3}) {
    SCOPED_TRACE(command);
    const auto r = run_fitstool({{"in.fits", in}}, "7\n" + std::to_string(command) + "\nin.fits\n\nout.fits\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    // Maps 2 and 3 are added to the new file as to an existing one.
    EXPECT_TRUE(fitstool_e2e::has(r.out, " Creating new file\n  \n Writing to an existing file\n"
                                         " There is one map in the file\n Creating   1 new map\n"
                                         "  \n Writing to an existing file\n"
                                         " There are   2 maps in the file\n Creating   1 new map\n"))
        << r.out;
    for (const int m : {1, 2, 3}) EXPECT_NE(r.out.find(table_line(m, m)), std::string::npos) << r.out;
    EXPECT_EQ(r.file("in.fits"), in);
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
    const int k = command == 1 ? 1 : command == 2 ? 2 : -1;
    expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                  "for m in (1, 2, 3):\n"
                  "    a = data('in.fits', m); b = data('out.fits', m)\n"
                  "    if a.ndim == 2: a = a.reshape((1,) + a.shape)\n"
                  "    same(b, np.rot90(a, " + std::to_string(k) + ", axes=(1, 2)), 'map %d' % m)\n"
                  "assert head('out.fits', 1)['CTYPE3'].strip() == 'COMPLEX'\n"
                  "assert head('out.fits', 3)['BZERO'] == 0.5\n");
  }
}

TEST(FitstoolRotations, AppendedToASingleImageWhichBecomesMapOne) {
  E2E_REQUIRE("fitstool");
  const std::string in = example_3x2();
  const std::string old = file_of({with_data(image(-32, {2, 2}), {1.5, 2.5, 3.5, 4.5})});
  const auto r = run_fitstool({{"in.fits", in}, {"out.fits", old}}, "7\n3\nin.fits\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" Writing to an existing file\n There is one map in the file\n Creating   1 new map\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find(table_line(1, 2)), std::string::npos);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}, {"old.fits", old}},
                "assert head('out.fits', 0)['NAXIS'] == 0\n"
                "same(data('out.fits', 1), data('old.fits', 0), 'old image')\n"
                "b = data('out.fits', 2)\n"
                "same(b.reshape(b.shape[-2:]), np.rot90(data('in.fits', 0), -1), 'turned')\n");
}

TEST(FitstoolRotations, RefusesMapsWithoutPixelsAndAsksAgain) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({empty_primary(), bintable(4, {"abcd"}), with_data(image(8, {2, 1}, false), {7, 9})});
  const auto r = run_fitstool({{"in.fits", in}}, "7\n2\nin.fits\n0\n1\n2\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  Map numbers start at 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ERROR:  Map 1 holds no image pixels that can be read\n"), std::string::npos);
  expect_python({{"out.fits", r.file("out.fits")}}, "same(data('out.fits', 0).ravel(), [9, 7], 'half turn')\n");
}

// A map with an axis of length 0 holds no pixels: a turn refuses it (a
// quarter turn once divided by its output row of 0 bytes), and nothing is
// written.
TEST(FitstoolRotations, RefusesAMapWithAnEmptyAxis) {
  E2E_REQUIRE("fitstool");
  for (const auto& [axes, command] : {std::pair{std::vector<std::int64_t>{6, 0}, "1"},
                                      std::pair{std::vector<std::int64_t>{0, 3}, "2"},
                                      std::pair{std::vector<std::int64_t>{2, 2, 0}, "3"}}) {
    const std::string in = file_of({image(16, axes)});
    const auto r = run_fitstool({{"in.fits", in}}, std::string("7\n") + command + "\nin.fits\n");
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find(" ERROR:  The map holds no image pixels that can be read\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.file("in.fits"), in);
    EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
  }
}

// ---------------------------------------------------------------------------
// Map copies.

std::vector<Hdu> three_maps() {
  Hdu a = image(16, {3, 2}, false);
  a.cards = {string_card("EXTNAME", "FIRST"), int_card("EXTVER", 1)};
  Hdu b = image(-32, {2, 2, 3}, false);
  b.cards = {string_card("EXTNAME", "SECOND")};
  Hdu c = image(32, {4, 1}, false);
  c.bzero = 2147483648.0;
  return {empty_primary(), with_data(a, ramp(6, -3)), with_data(b, ramp(12, 0.25, 0.5)),
          with_data(c, {2147483647.0, -2147483648.0, 0, 1})};
}

TEST(FitstoolMapCopy, MapsThreeAndOneToANewFile) {
  E2E_REQUIRE("fitstool");
  const auto hdus = three_maps();
  const std::string in = file_of(hdus);
  const auto r = run_fitstool({{"in.fits", in}}, "10\nin.fits\n3,1\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  start(d, 10);
  input_file(d, "in.fits");
  d.line("There are   3 maps in the file");
  d.reading(2, 3, "I2 ", 1);
  d.line("There is one plane in this map");
  d.screen += " Enter the input map numbers:  (default = all)\n MAPS_IN=";
  d.log += " Enter the input map numbers:  (default = all)\n MAPS_IN=3,1\n";
  d.save += " MAPS_IN=3,1\n";
  output_file(d, "out.fits");
  d.line("Creating new file");
  d.raw(" Writing map    3");
  d.raw(" Writing map    1");
  fitstool_e2e::expect_dialogue(r, d);
  EXPECT_EQ(r.file("out.fits"), file_of({hdus[0], hdus[3], hdus[1]}));
  EXPECT_EQ(r.file("in.fits"), in);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits", "out.fits"}));
}

TEST(FitstoolMapCopy, OneMapBecomesASingleImage) {
  E2E_REQUIRE("fitstool");
  auto hdus = three_maps();
  hdus[2].cards.push_back(int_card("EXTVER", 2));
  hdus[2].cards.push_back(value_card("CHECKSUM", "'0000000000000000'"));
  const std::string in = file_of(hdus);
  const auto r = run_fitstool({{"in.fits", in}}, "10\nin.fits\n2\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out.find("Writing map"), std::string::npos);
  const std::string out = r.file("out.fits");
  EXPECT_EQ(out.substr(0, 80), raw_card("SIMPLE  =                    T / Standard FITS file"));
  // The extension's own cards are blank in their places; the data follow.
  auto cards = header_cards(hdus[2]);
  const std::string head = record_text(out, 1);
  for (std::size_t i = 1; i < cards.size(); ++i) {
    const std::string k = cards[i].substr(0, 8);
    const bool blanked = k == "PCOUNT  " || k == "GCOUNT  " || k == "EXTNAME " || k == "EXTVER  " ||
                         k == "CHECKSUM";
    EXPECT_EQ(head.substr(i * 80, 80), blanked ? std::string(80, ' ') : cards[i]) << i;
  }
  EXPECT_EQ(out.substr(2880), as_string(hdu_bytes(hdus[2])).substr(2880));
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", out}}, "same(data('out.fits', 0), data('in.fits', 2), 'map 2')\n");
}

TEST(FitstoolMapCopy, MapsAppendedToASingleImage) {
  E2E_REQUIRE("fitstool");
  const auto hdus = three_maps();
  const std::string in = file_of(hdus);
  Hdu single = image(16, {2, 3});
  single.cards = {value_card("DATASUM", "'12345'")};
  const std::string old = file_of({with_data(single, ramp(6, 100))});
  const auto r = run_fitstool({{"in.fits", in}, {"out.fits", old}}, "10\nin.fits\n2:3\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" Writing map    2\n Writing map    3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.file("in.fits"), in);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  // The appended maps are the input's records, byte for byte.
  const std::string out = r.file("out.fits");
  const std::string tail = as_string(hdu_bytes(hdus[2])) + as_string(hdu_bytes(hdus[3]));
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  expect_python({{"in.fits", in}, {"out.fits", out}, {"old.fits", old}},
                "same(data('out.fits', 1), data('old.fits', 0), 'old image')\n"
                "same(data('out.fits', 2), data('in.fits', 2), 'map 2')\n"
                "same(data('out.fits', 3), data('in.fits', 3), 'map 3')\n"
                "assert 'DATASUM' not in head('out.fits', 1)\n");
}

TEST(FitstoolMapCopy, APrimaryWithOneExtensionOrWithDataIsKept) {
  E2E_REQUIRE("fitstool");
  // An empty primary and one extension: one map, copied whole.
  const std::string one = file_of({empty_primary(), with_data(image(16, {2, 2}, false), {1, 2, 3, 4})});
  auto r = run_fitstool({{"in.fits", one}}, "10\nin.fits\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("out.fits"), one);
  // A single image appended from such a file stays an extension.
  const std::string single = file_of({with_data(image(8, {2, 1}), {5, 6})});
  r = run_fitstool({{"in.fits", one}, {"out.fits", single}}, "10\nin.fits\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  EXPECT_EQ(r.file("out.fits").substr(r.file("out.fits").size() - 5760), one.substr(2880));

  // A primary data unit is carried when maps are chosen from the file.
  Hdu primary = with_data(image(16, {2, 2}), {9, 8, 7, 6});
  primary.extend = true;
  auto hdus = three_maps();
  hdus[0] = primary;
  const std::string in = file_of(hdus);
  r = run_fitstool({{"in.fits", in}}, "10\nin.fits\n2,1\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.file("out.fits"), file_of({hdus[0], hdus[2], hdus[1]}));
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
}

// A file that ends inside its last record (its padding cut off) is copied
// whole, the missing padding made up as the standard pads: zeros after
// data, blanks after a header.  Test 8's Save As goes the same way.
TEST(FitstoolMapCopy, AFileWithoutItsLastPaddingIsCopiedAsWholeRecords) {
  E2E_REQUIRE("fitstool");
  const std::string whole = file_of({with_data(image(16, {3, 2}), {1, 2, 3, 4, 5, 6})});
  const std::string header_only = file_of({empty_primary()});
  // The header, the 12 data bytes and 5 bytes of their padding.
  const std::string cut = whole.substr(0, 2880 + 17);
  const std::string made_whole = cut + std::string(2880 - 17, '\0');
  struct Case {
    std::string in, out, input;
  };
  const Case cases[] = {
      {cut, made_whole, "10\nin.fits\n\nout.fits\n"},
      {header_only.substr(0, 2000), header_only, "10\nin.fits\n\nout.fits\n"},
      {cut, made_whole, "8\nin.fits\n0\n1\nSA\nout.fits\n"},
  };
  for (const Case& c : cases) {
    const auto r = run_fitstool({{"in.fits", c.in}}, c.input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.file("in.fits"), c.in);
    EXPECT_EQ(r.file("out.fits"), c.out) << c.input;
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits")) << c.input;
  }
}

// A file cut short inside the last record of its last map's data: test 10
// refuses that map (chosen alone, or among all) and makes no output; the
// other map is still copied.  Cut just after the data (only padding
// missing), the map is copied whole.
TEST(FitstoolMapCopy, AMapCutShortInsideItsLastRecordIsRefused) {
  E2E_REQUIRE("fitstool");
  // Map 2: 2000 16-bit pixels, 4000 bytes: one data record and 1120 bytes
  // of the next.
  const std::string whole =
      file_of({empty_primary(), with_data(image(16, {3, 2}, false), {1, 2, 3, 4, 5, 6}),
               with_data(image(16, {50, 40}, false), ramp(2000, -1000))});
  const std::size_t last_record = whole.size() - 2880;
  const std::string refusal =
      " FILE_OUT= ERROR:  The file ends before the data of map 2; nothing was copied\n";
  for (const std::size_t kept : {std::size_t{1}, std::size_t{1000}, std::size_t{1118},
                                 std::size_t{1119}}) {
    const std::string cut = whole.substr(0, last_record + kept);
    for (const std::string maps : {"", "2", "1,2"}) {
      SCOPED_TRACE(std::to_string(kept) + " bytes kept, maps " + maps);
      const auto r = run_fitstool({{"in.fits", cut}}, "10\nin.fits\n" + maps + "\nout.fits\n");
      EXPECT_TRUE(r.exited_with(1)) << r.describe();
      EXPECT_TRUE(fitstool_e2e::has(r.out, refusal)) << r.out;
      EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
      EXPECT_EQ(r.file("in.fits"), cut);
    }
    const auto first = run_fitstool({{"in.fits", cut}}, "10\nin.fits\n1\nout.fits\n");
    EXPECT_TRUE(first.exited_with(0)) << first.describe();
    EXPECT_TRUE(fitstool_e2e::verified_in(first, "out.fits"));
  }
  // Only the padding missing: map 2 is copied, its last record made up
  // with zeros, into a new file or appended to an existing one.
  const std::string padless = whole.substr(0, last_record + 1120);
  const std::string old = file_of({with_data(image(16, {2, 2}), {9, 8, 7, 6})});
  for (const std::string maps : {"2", "2,1"}) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE("padding missing, maps " + maps + (append ? ", appended" : ""));
      std::map<std::string, std::string> files{{"in.fits", padless}};
      if (append) files["out.fits"] = old;
      const auto r = run_fitstool(files, "10\nin.fits\n" + maps + "\nout.fits\n");
      EXPECT_TRUE(r.exited_with(0)) << r.describe();
      EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
      expect_python({{"out.fits", r.file("out.fits")}},
                    "with fits.open('out.fits') as f: n = len(f)\n"
                    "first = n - " + std::to_string(maps.size() == 1 ? 1 : 2) + "\n"
                    "same(data('out.fits', first), np.arange(-1000, 1000, dtype=np.int16)"
                    ".reshape(40, 50), 'map 2')\n");
    }
  }
}

TEST(FitstoolMapCopy, RefusalsLeaveEveryFileAlone) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of(three_maps());
  // A map that does not exist.
  auto r = run_fitstool({{"in.fits", in}}, "10\nin.fits\n4\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  You have requested an input map which does not exist\n"), std::string::npos);
  EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
  // An output that is not a FITS file.
  r = run_fitstool({{"in.fits", in}, {"out.fits", "not fits"}}, "10\nin.fits\n1\nout.fits\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.file("out.fits"), "not fits");
  // The input itself as the output.
  r = run_fitstool({{"in.fits", in}}, "10\nin.fits\n1\nin.fits\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  The file is already open\n"), std::string::npos);
  EXPECT_EQ(r.file("in.fits"), in);
}

// A file holds at most 256 maps: one of 255 takes one more (tests 10 and
// 7), then no other, a refused file left alone; test 11 may write into its
// last map and offers none beyond.
TEST(FitstoolMapCopy, AnOutputTakesMapsUpTo256) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({with_data(image(8, {3, 2}), ramp(6))});
  std::vector<Hdu> hdus{empty_primary()};
  for (int m = 1; m <= 255; ++m) hdus.push_back(image(8, {3, 2}, false));
  const std::string full_less_one = file_of(hdus);
  for (const std::string input : {"10\nin.fits\nout.fits\n", "7\n2\nin.fits\nout.fits\n"}) {
    SCOPED_TRACE(input);
    auto r = run_fitstool({{"in.fits", in}, {"out.fits", full_less_one}}, input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    const std::string full = r.file("out.fits");
    EXPECT_EQ(full.size(), full_less_one.size() + 2 * 2880);
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
    r = run_fitstool({{"in.fits", in}, {"out.fits", full}}, "10\nin.fits\nout.fits\n");
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find(" ERROR:  The file would hold more than 256 maps; the file was not changed\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.file("out.fits"), full);
    // Test 11 may write into the last map, and offers no map beyond it.
    r = run_fitstool({{"in.fits", in}, {"out.fits", full}}, "11\nin.fits\nout.fits\n257\n256\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_NE(r.out.find(" MAP= ERROR:  The map number must be from 1 to 256\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.file("out.fits").size(), full.size());
  }
}

// Turned maps go to a new file of a primary header and one extension
// each; the planes of test 11 go into an existing map of the same size,
// plane count and data format, a map that differs in any of them refused
// and the map asked again.
TEST(FitstoolMapOutputs, SeveralMapsAndExistingMapsThatDiffer) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({empty_primary(), with_data(image(8, {3, 2}, false), ramp(6)),
                                  with_data(image(8, {3, 2}, false), ramp(6, 10))});
  auto r = run_fitstool({{"in.fits", in}}, "7\n2\nin.fits\n1,2\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                "with fits.open('out.fits') as f:\n"
                "    assert len(f) == 3 and f[0].header['NAXIS'] == 0, f.info()\n"
                "for m in (1, 2):\n"
                "    same(data('out.fits', m).reshape(2, 3), np.rot90(data('in.fits', m), 2), 'map')\n");

  const std::string old = file_of({empty_primary(), image(-32, {3, 2}, false),
                                   image(8, {3, 2, 2}, false), image(8, {3, 2}, false)});
  r = run_fitstool({{"in.fits", in}, {"out.fits", old}}, "11\nin.fits\n1\nout.fits\n1\n2\n3\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  for (const char* refused : {" ERROR:  Map 1 has another size, plane count or data format than the output\n",
                              " ERROR:  Map 2 has another size, plane count or data format than the output\n"})
    EXPECT_NE(r.out.find(refused), std::string::npos) << r.out;
  EXPECT_EQ(r.file("out.fits").size(), old.size());
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                "same(data('out.fits', 3).reshape(2, 3), data('in.fits', 1), 'map 3')\n");
}

// ---------------------------------------------------------------------------
// Maps to planes.

// Python lines indented by four blanks.
std::string indented(const std::string& lines) {
  std::string out;
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at);
    out += "    " + lines.substr(at, end - at) + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(FitstoolMapsToPlanes, PlanesThreeAndOneStacked) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({empty_primary(), with_data(image(16, {3, 2, 4}, false), ramp(24, -10)),
                                  with_data(image(16, {3, 2}, false), ramp(6, 1000, 7))});
  const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n\n3 1\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  Dialogue d;
  start(d, 11);
  input_file(d, "in.fits");
  d.line("There are   2 maps in the file");
  d.reading(2, 3, "I2 ", 1);
  d.line("There are    4 planes in this map");
  // An empty answer keeps all maps: the log and save file record them.
  d.screen += " Enter the input map numbers:  (default = all)\n MAPS_IN=";
  d.log += " Enter the input map numbers:  (default = all)\n MAPS_IN=\n          1\n          2\n";
  d.save += " MAPS_IN=\n          1\n          2\n";
  d.raw(" Map number   1 has   4 planes");
  d.ask("Enter the input plane numbers (default = 1):", "PLANE_NUMBERS=", "3 1");
  output_file(d, "out.fits");
  d.line("Creating new file");
  fitstool_e2e::expect_dialogue(r, d);
  EXPECT_EQ(r.file("in.fits"), in);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                "a = data('in.fits', 1); b = data('in.fits', 2)\n"
                "same(data('out.fits', 0), np.stack([a[2], a[0], b]), 'planes')\n");
}

TEST(FitstoolMapsToPlanes, IntegersNearTwoToThe31AndWideRowsCarryOverExactly) {
  E2E_REQUIRE("fitstool");
  std::vector<double> a(10000), b(10000);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = 2147483647.0 - static_cast<double>(i);
    b[i] = -2147483648.0 + static_cast<double>(i * 3);
  }
  const std::string in = file_of({empty_primary(), with_data(image(32, {5000, 2}, false), a),
                                  with_data(image(32, {5000, 2}, false), b)});
  const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n2,1\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                "same(data('out.fits', 0), np.stack([data('in.fits', 2), data('in.fits', 1)]), 'stack')\n");
}

// Inputs written by another library into an integer output: the output
// declares BLANK only when some input pixel is undefined (BLANK, NaN), and
// then a stored integer no defined pixel takes (the input's BLANK, else
// the format's lowest, else its highest, else the lowest free one); defined
// values the output can hold stay as they are, uncounted, those it cannot
// take the nearest stored integer and are counted; only when the defined
// pixels take every stored integer do those on BLANK move to a neighbour,
// counted.  BSCALE and BZERO stay apart, and 32-bit integers above 2^24
// exact.  The stored integers and cards are worked out by hand.
TEST(FitstoolMapsToPlanes, UndefinedPixelsBecomeBlankAndClippedValuesAreCounted) {
  E2E_REQUIRE("fitstool");
  const std::string maps = "fits.HDUList([fits.PrimaryHDU(), a, b][:n]).writeto('made.fits')\n";
  const struct {
    const char* what;
    std::string made, answers, check, clipped;
  } cases[] = {
      {"BLANK of I2 and NaN of R4 into I2",
       "a = fits.ImageHDU(np.array([[-32768, 5, 32767, -32767]], dtype=np.int16))\n"
       "a.header['BLANK'] = -32768\n"
       "b = fits.ImageHDU(np.array([[np.nan, 40000, -32768, 7.5]], dtype=np.float32))\nn = 3\n",
       "\n16\n",
       "assert o.header['BLANK'] == -32766\n"
       "same(o.data, np.array([[[-32766, 5, 32767, -32767]], [[-32766, 32767, -32768, 8]]], "
       "dtype=np.int16), 'planes')\n",
       "1"},
      {"NaN of R4 and R8 into I4 taking both limits: the lowest free integer as BLANK",
       "a = fits.ImageHDU(np.array([[np.nan, 1.5, -2.5, 3e9]], dtype=np.float32))\n"
       "b = fits.ImageHDU(np.array([[16777217, 2147483647, -2147483648, np.nan]]))\nn = 3\n",
       "\n32\n",
       "assert o.header['BLANK'] == -2147483647\n"
       "same(o.data, np.array([[[-2**31 + 1, 2, -3, 2**31 - 1]], [[16777217, 2**31 - 1, -2**31, "
       "-2**31 + 1]]], dtype=np.int32), 'planes')\n",
       "1"},
      {"an I4 BLANK that I2 cannot hold, both limits clipped onto: the lowest free as BLANK",
       "a = fits.ImageHDU(np.array([[-2147483648, 70000, 5, -40000]], dtype=np.int32))\n"
       "a.header['BLANK'] = -2147483648\n"
       "b = fits.ImageHDU(np.array([[1, 2, 3, 4]], dtype=np.int16))\nn = 3\n",
       "\n16\n",
       "assert o.header['BLANK'] == -32767\n"
       "same(o.data, np.array([[[-32767, 32767, 5, -32768]], [[1, 2, 3, 4]]], dtype=np.int16), "
       "'planes')\n",
       "2"},
      {"an I4 BLANK that I2 cannot hold, the limits free: the lowest integer as BLANK",
       "a = fits.ImageHDU(np.array([[-2147483648, 7, 5, -4]], dtype=np.int32))\n"
       "a.header['BLANK'] = -2147483648\n"
       "b = fits.ImageHDU(np.array([[1, 2, 3, 4]], dtype=np.int16))\nn = 3\n",
       "\n16\n",
       "assert o.header['BLANK'] == -32768\n"
       "same(o.data, np.array([[[-32768, 7, 5, -4]], [[1, 2, 3, 4]]], dtype=np.int16), "
       "'planes')\n",
       ""},
      {"0 of bytes beside 0 of R4, no pixel undefined, into bytes: no BLANK, nothing clipped",
       "a = fits.ImageHDU(np.array([[0, 1, 0, 255]], dtype=np.uint8))\n"
       "b = fits.ImageHDU(np.array([[0, 2, 0, 3]], dtype=np.float32))\nn = 3\n",
       "\n8\n",
       "assert 'BLANK' not in o.header\n"
       "same(o.data, np.array([[[0, 1, 0, 255]], [[0, 2, 0, 3]]], dtype=np.uint8), 'planes')\n",
       ""},
      {"unsigned 16 bits from 0 beside R4, no pixel undefined: no BLANK, nothing clipped",
       "a = fits.ImageHDU(np.array([[0, 1, 65535, 100]], dtype=np.uint16))\n"
       "b = fits.ImageHDU(np.array([[0, 5, 0, 7]], dtype=np.float32))\nn = 3\n",
       "\n16\n1 32768\n",
       "assert 'BLANK' not in o.header and o.header['BZERO'] == 32768\n"
       "same(o.data, np.array([[[-32768, -32767, 32767, -32668]], [[-32768, -32763, -32768, "
       "-32761]]], dtype=np.int16), 'planes')\n",
       ""},
      {"unsigned 16 bits from 0 beside R4 with NaN: the highest integer, free, as BLANK",
       "a = fits.ImageHDU(np.array([[0, 1, 60000, 100]], dtype=np.uint16))\n"
       "b = fits.ImageHDU(np.array([[0, np.nan, 0, 7]], dtype=np.float32))\nn = 3\n",
       "\n16\n1 32768\n",
       "assert o.header['BLANK'] == 32767 and o.header['BZERO'] == 32768\n"
       "same(o.data, np.array([[[-32768, -32767, 27232, -32668]], [[-32768, 32767, -32768, "
       "-32761]]], dtype=np.int16), 'planes')\n",
       ""},
      {"bytes taking every value beside R4 with NaN: BLANK 0, the 0 moved to 1 and counted",
       "a = fits.ImageHDU(np.arange(256, dtype=np.uint8).reshape(1, 256))\n"
       "b = fits.ImageHDU(np.full((1, 256), 9.0, dtype=np.float32)); b.data[0, 3] = np.nan\n"
       "n = 3\n",
       "\n8\n",
       "assert o.header['BLANK'] == 0\n"
       "w = np.stack([np.arange(256).reshape(1, 256), np.full((1, 256), 9)])\n"
       "w[0, 0, 0] = 1; w[1, 0, 3] = 0\n"
       "same(o.data, w.astype(np.uint8), 'planes')\n",
       "1"},
      {"I4 whose lowest 2^16 integers and highest are taken, R8 with NaN: the next as BLANK",
       "a = fits.ImageHDU((np.arange(65536, dtype=np.int64) - 2**31).astype(np.int32)"
       ".reshape(1, 65536))\n"
       "b = fits.ImageHDU(np.full((1, 65536), 2.0**31 - 1)); b.data[0, 5] = np.nan\n"
       "b.data[0, 6] = -2**31 + 65537\nn = 3\n",
       "\n32\n",
       "assert o.header['BLANK'] == -2**31 + 65536\n"
       "w = np.stack([np.arange(65536).reshape(1, 65536) - 2**31, np.full((1, 65536), 2**31 - 1)])\n"
       "w[1, 0, 5] = -2**31 + 65536; w[1, 0, 6] = -2**31 + 65537\n"
       "same(o.data, w.astype(np.int32), 'planes')\n",
       ""},
      {"integers without BLANK into bytes: no BLANK, values clipped",
       "a = fits.ImageHDU(np.array([[300, -1, 7, 255]], dtype=np.int16))\n"
       "b = fits.ImageHDU(np.array([[1, 2, 3, 4]], dtype=np.uint8))\nn = 3\n",
       "\n8\n",
       "assert 'BLANK' not in o.header\n"
       "same(o.data, np.array([[[255, 0, 7, 255]], [[1, 2, 3, 4]]], dtype=np.uint8), 'planes')\n",
       "2"},
      {"BSCALE 2 and BZERO 32768 with BLANK carried over apart",
       "a = fits.ImageHDU(np.array([[-32768.0, -32766.0, 32768.0, 98302.0]]))\n"
       "a.scale('int16', bscale=2.0, bzero=32768.0)\n"
       "a.header['BLANK'] = -32768\nb = None\nn = 2\n",
       "\n",
       "assert (o.header['BSCALE'], o.header['BZERO'], o.header['BLANK']) == (2.0, 32768.0, "
       "-32768), repr(o.header)\n"
       "same(o.data, np.array([[[-32768, -32767, 0, 32767]]], dtype=np.int16), 'plane')\n",
       ""},
      {"scaled I2 with BLANK: tenths from 3",
       "a = fits.ImageHDU(np.array([[-3273.8, -3273.7, 3.0, 3279.7]]))\n"
       "a.scale('int16', bscale=0.1, bzero=3.0)\n"
       "a.header['BLANK'] = -32768\nb = None\nn = 2\n",
       "\n",
       "assert (o.header['BSCALE'], o.header['BZERO'], o.header['BLANK']) == (0.1, 3.0, "
       "-32768), repr(o.header)\n"
       "same(o.data, np.array([[[-32768, -32767, 0, 32767]]], dtype=np.int16), 'plane')\n",
       ""},
      {"I4 above 2^24 with BLANK exact",
       "a = fits.ImageHDU(np.array([[16777217, 16777219, -16777217, -2147483648, 2147483647]], "
       "dtype=np.int32))\n"
       "a.header['BLANK'] = -2147483648\nb = None\nn = 2\n",
       "\n",
       "assert o.header['BLANK'] == -2147483648 and 'BSCALE' not in o.header\n"
       "same(o.data, np.array([[[16777217, 16777219, -16777217, -2**31, 2**31 - 1]]], "
       "dtype=np.int32), 'plane')\n",
       ""},
      // 64-bit inputs into a 32-bit floating-point output with BZERO 0.5:
      // each value offset in 64 bits and rounded once (1.00000004 - 0.5
      // gives 0.50000006, not the 0.5 of a value first rounded to 32
      // bits), for the real and the complex format.
      {"R8 beside scaled R4 into R4 with BZERO 0.5",
       "a = fits.ImageHDU(np.array([[1.00000004, 123456.789012345]]))\n"
       "b = fits.ImageHDU(np.array([[1.0, 2.0]], dtype=np.float32)); b.header['BSCALE'] = 2.0\n"
       "n = 3\n",
       "\n-32\n1 0.5\n\n",
       "assert o.header['BZERO'] == 0.5 and o.header['BITPIX'] == -32\n"
       "same(o.data, np.float32(np.array([[[1.00000004, 123456.789012345]], [[2.0, 4.0]]]) - 0.5), "
       "'planes')\n",
       ""},
      {"the real plane of C16 beside scaled R4 into R4 with BZERO 0.5",
       "a = fits.ImageHDU(np.array([[[1.00000004, 123456.789012345]], [[5.0, 6.0]]]))\n"
       "a.header['CTYPE3'] = 'COMPLEX'\n"
       "b = fits.ImageHDU(np.array([[1.0, 2.0]], dtype=np.float32)); b.header['BSCALE'] = 2.0\n"
       "n = 3\n",
       "\n-32\n1\n1 0.5\n\n",
       "assert o.header['BZERO'] == 0.5 and o.header['BITPIX'] == -32\n"
       "same(o.data, np.float32(np.array([[[1.00000004, 123456.789012345]], [[2.0, 4.0]]]) - 0.5), "
       "'planes')\n",
       ""},
      // One value at BSCALE_BZERO=: BZERO keeps its default 0 (no card).
      {"one value typed for BSCALE and BZERO",
       "a = fits.ImageHDU(np.array([[2, 4, 6, 8]], dtype=np.int16))\n"
       "b = fits.ImageHDU(np.array([[3.0, 6.0, 9.0, 12.0]]))\n"
       "b.scale('int16', bscale=3.0, bzero=0.0)\nn = 3\n",
       "\n2\n",
       "assert o.header['BSCALE'] == 2.0 and 'BZERO' not in o.header and 'BLANK' not in o.header\n"
       "same(o.data, np.array([[[1, 2, 3, 4]], [[2, 3, 5, 6]]], dtype=np.int16), 'planes')\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = fitstool_e2e::made_by_astropy(c.made + maps);
    const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n" + c.answers + "out.fits\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    fitstool_e2e::expect_clipped_report(r.out, c.clipped);
    EXPECT_EQ(r.file("in.fits"), in);
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
    expect_python({{"out.fits", r.file("out.fits")}},
                  "with fits.open('out.fits', do_not_scale_image_data=True) as f:\n"
                  "    o = f[0]\n" +
                      indented(c.check));
  }
}

// Integer inputs with BLANK into a floating-point output (the formats
// differ, so BITPIX_OUT= is asked; BSCALE_BZERO= and WANT_COMPLEX= keep
// their defaults): a BLANK pixel comes out as NaN, every other pixel as
// BSCALE * stored + BZERO worked out from the stored integers, and the
// output declares no BLANK.
TEST(FitstoolMapsToPlanes, BlankPixelsBecomeNaNInAFloatingPointOutput) {
  E2E_REQUIRE("fitstool");
  const std::string scaled_i2 =
      "a = fits.ImageHDU(np.array([[-3273.8, -3273.7, 3.0, 3279.7]]))\n"
      "a.scale('int16', bscale=0.1, bzero=3.0)\n"
      "a.header['BLANK'] = -32768\n";
  const struct {
    const char* what;
    std::string made, bitpix, check;
  } cases[] = {
      {"scaled I2 with BLANK and R4 into R4",
       scaled_i2 + "b = fits.ImageHDU(np.array([[1.5, np.nan, -2.0, 4.0]], dtype=np.float32))\n",
       "-32",
       "s = np.array([-32768, -32767, 0, 32767])\n"
       "want = np.stack([np.where(s == -32768, np.nan, s * 0.1 + 3.0), [1.5, np.nan, -2.0, 4.0]])"
       ".astype(np.float32)\n"},
      {"scaled I2 with BLANK and R8 into R8",
       scaled_i2 + "b = fits.ImageHDU(np.array([[1.5, np.nan, -2.0, 4.0]]))\n", "-64",
       "s = np.array([-32768, -32767, 0, 32767])\n"
       "want = np.stack([np.where(s == -32768, np.nan, s * 0.1 + 3.0), [1.5, np.nan, -2.0, 4.0]])\n"},
      {"I4 and I2 each with their BLANK into R8",
       "a = fits.ImageHDU(np.array([[16777217, -2147483648, 7, 2147483647]], dtype=np.int32))\n"
       "a.header['BLANK'] = -2147483648\n"
       "b = fits.ImageHDU(np.array([[5, 6, 7, 7]], dtype=np.int16))\n"
       "b.header['BLANK'] = 7\n",
       "-64",
       "want = np.array([[16777217, np.nan, 7, 2147483647], [5, 6, np.nan, np.nan]])\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = fitstool_e2e::made_by_astropy(
        c.made + "fits.HDUList([fits.PrimaryHDU(), a, b]).writeto('made.fits')\n");
    const auto r =
        run_fitstool({{"in.fits", in}}, "11\nin.fits\n\n" + c.bitpix + "\n\n\nout.fits\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_FALSE(fitstool_e2e::has(r.out, "were out of range")) << r.out;
    EXPECT_EQ(r.file("in.fits"), in);
    EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
    expect_python({{"out.fits", r.file("out.fits")}},
                  c.check +
                      "with fits.open('out.fits') as f:\n"
                      "    h = f[0].header; o = np.array(f[0].data)\n"
                      "assert h['BITPIX'] == " + c.bitpix + " and 'BLANK' not in h, repr(h)\n"
                      "assert 'BSCALE' not in h and 'BZERO' not in h, repr(h)\n"
                      "o = o.reshape(want.shape)\n"
                      "assert o.dtype.newbyteorder('=') == want.dtype, (o.dtype, want.dtype)\n"
                      "assert (np.isnan(o) == np.isnan(want)).all(), repr(o)\n"
                      "assert (o[~np.isnan(o)] == want[~np.isnan(want)]).all(), repr(o)\n");
  }
}

// A map whose BSCALE is 0 (its stored integers have no values) is refused
// at MAPS_IN= and the question asked again; the map chosen then is copied.
// Maps stacked as planes must all have the size of the first: one with
// other rows, or other columns, ends the test before an output is asked.
TEST(FitstoolMapsToPlanes, MapsOfAnotherSizeAreRefused) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({empty_primary(), image(8, {3, 2}, false),
                                  image(8, {3, 4}, false), image(8, {5, 2}, false)});
  for (const std::string maps : {"1,2", "1,3"}) {
    SCOPED_TRACE(maps);
    const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n" + maps + "\nout.fits\n");
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find(" ERROR:  THE INPUT MAPS DIFFER IN SIZE\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FILE_OUT="), std::string::npos) << r.out;
    EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
  }
}

TEST(FitstoolMapsToPlanes, AMapWithBscaleZeroIsRefusedAndAskedAgain) {
  E2E_REQUIRE("fitstool");
  Hdu zero = image(16, {4, 3}, false);
  zero.bscale = 0.0;
  const std::string in = file_of({empty_primary(), with_data(zero, ramp(12)),
                                  with_data(image(16, {4, 3}, false), ramp(12, 7))});
  const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n2,1\n2\nout.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(fitstool_e2e::has(r.out, " MAPS_IN= ERROR:  BSCALE of map 1 is 0: its stored integers "
                                       "have no values, so its pixels cannot be used\n"))
      << r.out;
  EXPECT_EQ(r.file("in.fits"), in);
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}},
                "same(data('out.fits', 0), data('in.fits', 2).reshape(1, 3, 4), 'plane')\n");
}

TEST(FitstoolMapsToPlanes, RefusedAnswersAreAskedAgain) {
  E2E_REQUIRE("fitstool");
  Hdu scaled = image(-32, {2, 2}, false);
  scaled.bscale = 2.0;
  const std::string in = file_of({empty_primary(), with_data(image(16, {2, 2, 3}, false), ramp(12)),
                                  with_data(scaled, {0.5, 1.5, 2.5, 3.5})});
  const std::string old = file_of({with_data(image(16, {5, 5}), ramp(25))});
  // Planes outside 1..3, BITPIX 12, BSCALE 0 and map 1 of another size are
  // refused; then two complex planes go to a new map after the old one.
  const auto r = run_fitstool({{"in.fits", in}, {"out.fits", old}},
                              "11\nin.fits\n0,1\n1,2\n12\n-64\n4\n2\n0 0\n\ny\nout.fits\n1\n\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  for (const std::string refusal :
       {"Map numbers start at 1", "The plane numbers must be from 1 to 3",
        "The output BITPIX must be 8, 16, 32, -32 or -64",
        "BSCALE must be a number other than 0, BZERO a number",
        "Map 1 has another size, plane count or data format than the output"})
    EXPECT_NE(r.out.find(" ERROR:  " + refusal + "\n"), std::string::npos) << refusal << "\n" << r.out;
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}, {"old.fits", old}},
                "same(data('out.fits', 1), data('old.fits', 0), 'old')\n"
                "b = data('out.fits', 2)\n"
                "assert b.dtype.kind == 'f' and b.dtype.itemsize == 8 and head('out.fits', 2)['CTYPE3'].strip() == 'COMPLEX'\n"
                "same(b[0], data('in.fits', 1)[1], 'plane 2')\n"
                "same(b[1], data('in.fits', 2) * 2.0, 'scaled map')\n");
}

// Maps whose rows or columns differ cannot be planes of one map: the test
// ends before any output exists.
TEST(FitstoolMapsToPlanes, InputMapsOfAnotherSizeAreRefused) {
  E2E_REQUIRE("fitstool");
  const struct {
    const char* what;
    std::vector<std::int64_t> second;
  } cases[] = {{"rows differ", {3, 4}}, {"columns differ", {4, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pixels = static_cast<std::size_t>(c.second[0] * c.second[1]);
    const std::string in = file_of({empty_primary(), with_data(image(16, {3, 2}, false), ramp(6)),
                                    with_data(image(16, c.second, false), ramp(pixels))});
    const auto r = run_fitstool({{"in.fits", in}}, "11\nin.fits\n\nout.fits\n");
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_TRUE(fitstool_e2e::has(r.out, " ERROR:  THE INPUT MAPS DIFFER IN SIZE\n")) << r.out;
    EXPECT_EQ(r.file("in.fits"), in);
    EXPECT_EQ(names(r), (std::set<std::string>{"fort.49", "fort.7", "in.fits"}));
  }
}

// Into an existing map of a file of 5 maps (the count shown in 4 columns):
// only a map of the output's columns, rows, plane count and data format is
// taken; each other is refused and the map number asked again.
TEST(FitstoolMapsToPlanes, AnExistingMapIsTakenOnlyWhenItsShapeAndFormatMatch) {
  E2E_REQUIRE("fitstool");
  const std::string in = file_of({with_data(image(16, {3, 2}), ramp(6, 7))});
  const std::string old =
      file_of({empty_primary(), with_data(image(16, {3, 2, 2}, false), ramp(12)),
               with_data(image(16, {3, 3}, false), ramp(9)),
               with_data(image(16, {2, 2}, false), ramp(4)),
               with_data(image(-32, {3, 2}, false), ramp(6)),
               with_data(image(16, {3, 2}, false), ramp(6, 100))});
  const auto r = run_fitstool({{"in.fits", in}, {"out.fits", old}},
                              "11\nin.fits\nout.fits\n1\n2\n3\n4\n5\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(
      fitstool_e2e::has(r.out, " Writing to an existing file\n There are   5 maps in the file\n"))
      << r.out;
  for (const int refused : {1, 2, 3, 4}) {
    EXPECT_TRUE(fitstool_e2e::has(r.out, " ERROR:  Map " + std::to_string(refused) +
                                             " has another size, plane count or data format than "
                                             "the output\n"))
        << refused << "\n" << r.out;
  }
  EXPECT_FALSE(fitstool_e2e::has(r.out, " ERROR:  Map 5 ")) << r.out;
  EXPECT_TRUE(fitstool_e2e::verified_in(r, "out.fits"));
  expect_python({{"in.fits", in}, {"out.fits", r.file("out.fits")}, {"old.fits", old}},
                "for m in (1, 2, 3, 4):\n"
                "    same(data('out.fits', m), data('old.fits', m), 'map %d' % m)\n"
                "same(data('out.fits', 5), data('in.fits', 0), 'map 5')\n");
}

// ---------------------------------------------------------------------------
// Fault loops: the Nth write fails, N = 1, 2, ... until a run no longer
// reaches it.  Each run either completes (the output is what a clean run
// makes; a fault in the log or save file afterwards is reported) or stops
// with status 1 leaving the input and an existing output byte-identical
// and no new or stray file.

struct FaultCase {
  std::string name;
  std::map<std::string, std::string> files;
  std::string input;
};

void fault_loop(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  e2e::RunOptions o;
  o.program = "fitstool";
  o.files = c.files;
  o.input = c.input;
  const auto clean = e2e::run(o);
  ASSERT_TRUE(clean.exited_with(0)) << clean.describe();
  const std::string good = clean.file("out.fits");
  o.program = "fitstool_fault";
  int reached = 0;
  for (int n = 1; n <= 200; ++n) {
    o.args = {std::to_string(n)};
    const auto r = e2e::run(o);
    const auto pos = r.err.find("seam calls: ");
    ASSERT_NE(pos, std::string::npos) << r.describe();
    if (std::stoi(r.err.substr(pos + 12)) < n) break;
    ++reached;
    EXPECT_TRUE(r.file("in.fits") == c.files.at("in.fits")) << n;
    std::set<std::string> want{"fort.7", "fort.49"};
    for (const auto& [name, bytes] : c.files) want.insert(name);
    // Complete: the fault hit the log or the save file after the output.
    if (r.file("out.fits") == good) continue;
    EXPECT_TRUE(r.exited_with(1)) << n << r.describe();
    std::set<std::string> left = names(r);
    left.erase("fort.7");
    left.erase("fort.49");
    want.erase("fort.7");
    want.erase("fort.49");
    EXPECT_EQ(left, want) << n;
    if (c.files.count("out.fits")) {
      EXPECT_TRUE(r.file("out.fits") == c.files.at("out.fits")) << n;
    }
  }
  EXPECT_GE(reached, 3);
}

TEST(FitstoolMapsFaults, EveryWriteOfEveryOutputMayFail) {
  E2E_REQUIRE("fitstool_fault");
  const std::string three = file_of(three_maps());
  const std::string single = file_of({with_data(image(16, {2, 3}), ramp(6, 100))});
  const std::string stack = file_of({empty_primary(), with_data(image(16, {2, 3, 2}, false), ramp(12)),
                                     with_data(image(16, {2, 3}, false), ramp(6, 50))});
  const FaultCase cases[] = {
      {"rotation, new file", {{"in.fits", three}}, "7\n1\nin.fits\n2,3\nout.fits\n"},
      {"rotation, appended with conversion", {{"in.fits", three}, {"out.fits", single}},
       "7\n2\nin.fits\n1,3\nout.fits\n"},
      {"map copy, new file", {{"in.fits", three}}, "10\nin.fits\n3,1\nout.fits\n"},
      {"map copy, appended with conversion", {{"in.fits", three}, {"out.fits", single}},
       "10\nin.fits\n2,3\nout.fits\n"},
      {"map copy of a single image, appended", {{"in.fits", single}, {"out.fits", three}},
       "10\nin.fits\nout.fits\n"},
      {"maps to planes, new file", {{"in.fits", stack}}, "11\nin.fits\n\n2 1\nout.fits\n"},
      {"maps to planes, appended with conversion", {{"in.fits", stack}, {"out.fits", single}},
       "11\nin.fits\n\n2\nout.fits\n\n"},
      {"maps to planes, into an existing map", {{"in.fits", stack}, {"out.fits", single}},
       "11\nin.fits\n2\n\nout.fits\n1\n"},
  };
  for (const auto& c : cases) fault_loop(c);
}

TEST(FitstoolMapsFaults, NoChildProcess) {
  E2E_REQUIRE("fitstool");
  e2e::RunOptions o;
  o.program = "/usr/bin/strace";
  o.args = {"-f", "-qq", "-e", "trace=execve", "-o", "trace.txt", e2e::program_path("fitstool")};
  o.files = {{"in.fits", file_of(three_maps())}};
  o.input = "10\nin.fits\n3,1\nout.fits\n";
  o.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};  // the leak checker cannot run under ptrace
  const auto r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string trace = r.file("trace.txt");
  std::size_t execs = 0;
  for (std::size_t p = 0; (p = trace.find("execve(", p)) != std::string::npos; ++p) ++execs;
  EXPECT_EQ(execs, 1u) << trace;
}

}  // namespace
