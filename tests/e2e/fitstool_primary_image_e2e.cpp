// The image in a primary header that extensions follow, the common layout
// of pipeline and archive files, written here by astropy with checksums: a
// 30 x 40 I2 image (pixel (c, r) holds 100 r + c) followed by a binary
// table, by an R4 image of the same size (half the values), or by that image
// and a 5 x 4 byte mask.  Map 0 is then that image in the tests that move
// pixels: "MAP=" offers it (asked with one extension too, after a line that
// says so, the default still 1), and so does "MAPS_IN=".  Files changed in
// place keep every other byte, pass fitsverify and read back through
// astropy, their checksums verified.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;

const std::string map_text = "Enter the map number:  (default = 1)";
const std::string map_zero = "Map 0 is the primary header's image";
const std::string maps_in = " Enter the input map numbers:  (default = all)\n MAPS_IN=";

// The Python statements that make the primary HDU `primary()` and the
// arrays `img` (its data), `var` and `mask` (the extensions' data).
const std::string layouts_script =
    "r = np.arange(1, 41).reshape(40, 1)\n"
    "c = np.arange(1, 31).reshape(1, 30)\n"
    "img = (100 * r + c).astype('>i2')\n"
    "var = img.astype('>f4') * 0.5\n"
    "mask = (np.arange(20).reshape(4, 5) % 3).astype('u1')\n"
    "def primary():\n"
    "    p = fits.PrimaryHDU(img)\n"
    "    p.header['OBJECT'] = ('M31', 'target')\n"
    "    for k, v in (('CTYPE1', 'X'), ('CTYPE2', 'Y'), ('CRVAL1', 0.0), ('CRVAL2', 0.0),\n"
    "                 ('CRPIX1', 10.0), ('CRPIX2', 20.0)):\n"
    "        p.header[k] = v\n"
    "    p.header['BUNIT'] = 'COUNTS'\n"
    "    return p\n";

// The three layouts, as astropy writes them.
struct Layouts {
  std::string table, image, two;
};

Layouts made_layouts() {
  e2e::RunOptions o;
  o.program = "/usr/bin/python3";
  o.args = {"-c",
            "import numpy as np\nfrom astropy.io import fits\n" + layouts_script +
                "t = fits.BinTableHDU.from_columns([\n"
                "    fits.Column(name='FLUX', format='E', array=np.array([1.5, 2.5])),\n"
                "    fits.Column(name='NAME', format='8A', array=np.array(['a', 'b']))],\n"
                "    name='SOURCES')\n"
                "fits.HDUList([primary(), t]).writeto('table.fits', checksum=True)\n"
                "v = fits.ImageHDU(var, name='VAR')\n"
                "fits.HDUList([primary(), v]).writeto('image.fits', checksum=True)\n"
                "m = fits.ImageHDU(mask, name='MASK')\n"
                "fits.HDUList([primary(), v, m]).writeto('two.fits', checksum=True)\n"};
  const auto r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  return {r.file("table.fits"), r.file("image.fits"), r.file("two.fits")};
}

// The bytes of the primary HDU (header and data) of a layout: the image
// ends where the first extension header begins.
std::string primary_hdu(const std::string& file) {
  return file.substr(0, file.find("XTENSION= "));
}

// Checks the files `files` in Python after the layouts' statements: every
// file's checksums verified (warnings taken as errors), and `checks`.
void expect_astropy(const std::map<std::string, std::string>& files, const std::string& checks) {
  expect_python(files, layouts_script +
                           "import warnings\n"
                           "warnings.simplefilter('error')\n"
                           "for name in " + [&] {
                             std::string list = "[";
                             for (const auto& [name, bytes] : files) list += "'" + name + "', ";
                             return list + "]";
                           }() + ":\n"
                           "    with fits.open(name, checksum=True) as f:\n"
                           "        for h in f:\n"
                           "            h.data\n"
                           "def sums(name, hdu):\n"
                           "    h = head(name, hdu)\n"
                           "    return ('CHECKSUM' in h, 'DATASUM' in h)\n" + checks);
}

// Test 1 on each layout reads a row of map 0, chosen at "MAP=" (the table's
// default refused), and test 3 an area of it.  The files stay as they were.
TEST(FitstoolPrimaryImage, RowsAndAreasOfMapZeroInEachLayout) {
  E2E_REQUIRE("fitstool");
  const Layouts l = made_layouts();
  struct Case {
    std::string name, bytes, count_line;
    bool default_first;  // "MAP=" answered empty first (map 1, the table: refused)
  };
  const Case cases[] = {
      {"table.fits", l.table, "There is one map in the file", true},
      {"image.fits", l.image, "There is one map in the file", false},
      {"two.fits", l.two, "There are   2 maps in the file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogue d;
    d.start(1, c.name);
    d.line(c.count_line);
    d.line(map_zero);
    if (c.default_first) {
      d.ask_default(map_text, "MAP=", echo_int_1);
      d.error("Map 1 is not an image: its pixels cannot be read or written");
    }
    d.ask(map_text, "MAP=", "0");
    d.reading(40, 30, "I2 ", 0);
    d.line("There is one plane in this map");
    d.ask("Enter the row number:  (default = 1)", "IROW=", "40");
    d.ask("Enter the start column and end column:", "COLUMNS=", "29 30");
    d.line("COLUMN       VALUE");
    d.raw("     29       4029.000    ");
    d.raw("     30       4030.000    ");
    const auto r = run_expecting({{c.name, c.bytes}},
                                 "1\n" + c.name + (c.default_first ? "\n\n" : "\n") + "0\n40\n29 30\n",
                                 0, d);
    EXPECT_EQ(r.file(c.name), c.bytes);
  }
  const auto area = run_fitstool({{"two.fits", l.two}}, "3\ntwo.fits\n0\n1 2\n39 40\n");
  ASSERT_TRUE(area.exited_with(0)) << area.describe();
  EXPECT_TRUE(has(area.out, " " + map_zero + "\n " + map_text + "\n MAP= Reading from the file\n"
                            "   40 rows of   30 pixels in I2  format for map number    0\n"))
      << area.out;
  EXPECT_TRUE(has(area.out, " ROW =   39\n COLUMN =    1    VALUE =    3901.000    \n"
                            " COLUMN =    2    VALUE =    3902.000    \n"
                            " ROW =   40\n COLUMN =    1    VALUE =    4001.000    \n"
                            " COLUMN =    2    VALUE =    4002.000    \n"))
      << area.out;
}

// Tests 5 and 6 write pixels of map 0 in place (test 5 also into the
// existing map 0 when "IOFL=" says the storage does not exist): only those
// pixels and the primary header's CHECKSUM and DATASUM change; the
// extensions stay byte for byte with their sums.
TEST(FitstoolPrimaryImage, InPlaceWritesOfMapZeroKeepEveryOtherByte) {
  E2E_REQUIRE("fitstool");
  const Layouts l = made_layouts();
  struct Case {
    std::string name, bytes, input, expect;  // expect: Python, `d` the data expected
  };
  const Case cases[] = {
      {"table.fits", l.table, "5\n\ntable.fits\n0\n3\n2 4\n-7\n", "d[2, 1:4] = -7\n"},
      {"two.fits", l.two, "6\n\ntwo.fits\n0\n1 2\n39 40\n9\n", "d[38:40, 0:2] = 9\n"},
      {"image.fits", l.image, "5\nN\nimage.fits\n0\n40\n30 30\n-1\n", "d[39, 29] = -1\n"},
  };
  std::map<std::string, std::string> written;
  std::string checks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run_fitstool({{c.name, c.bytes}}, c.input);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    const std::string now = r.file(c.name);
    const std::size_t front = primary_hdu(c.bytes).size();
    ASSERT_EQ(now.size(), c.bytes.size());
    EXPECT_EQ(now.substr(front), c.bytes.substr(front));
    EXPECT_TRUE(verified_in(r, c.name));
    written["new_" + c.name] = now;
    checks += "d = img.copy()\n" + c.expect +
              "same(data('new_" + c.name + "', 0), d, '" + c.name + "')\n"
              "assert sums('new_" + c.name + "', 0) == (False, False)\n"
              "assert sums('new_" + c.name + "', 1) == (True, True)\n"
              "assert head('new_" + c.name + "', 0)['OBJECT'] == 'M31'\n";
  }
  expect_astropy(written, checks);
}

// Test 8 on map 0: Save puts the changed image in place of the input's,
// the extension byte for byte behind it; Save As makes a new file of that
// image alone, or adds it to an existing file as an IMAGE extension.  The
// table, the default map, is no image: the map is asked again.
TEST(FitstoolPrimaryImage, ArithmeticOnMapZeroSavedAndSavedAs) {
  E2E_REQUIRE("fitstool");
  const Layouts l = made_layouts();
  const std::string plain =
      file_of({with_data(fixture::image(-32, {3, 2}), {1, 2, 3, 4, 5, 6})});

  auto saved = run_fitstool({{"table.fits", l.table}}, "8\ntable.fits\n\n0\n1\n2\nS\n");
  ASSERT_TRUE(saved.exited_with(0)) << saved.describe();
  const std::string asked = " There is one map in the file\n " + map_zero + "\n " + map_text +
                            "\n MAP=";
  EXPECT_TRUE(has(saved.out, asked + "          1\n ERROR:  The chosen map is not an image: its "
                                     "pixels cannot be read or written\n"))
      << saved.out;
  EXPECT_TRUE(has(saved.out, asked + " Reading from the file\n"
                                     "   40 rows of   30 pixels in I2  format for map number    0\n"))
      << saved.out;
  const std::string now = saved.file("table.fits");
  const std::size_t front = primary_hdu(l.table).size();
  ASSERT_EQ(now.size(), l.table.size());
  EXPECT_EQ(now.substr(front), l.table.substr(front));
  EXPECT_TRUE(verified_in(saved, "table.fits"));

  const auto fresh = run_fitstool({{"image.fits", l.image}}, "8\nimage.fits\n0\n\n-1\nSA\nnew.fits\n");
  ASSERT_TRUE(fresh.exited_with(0)) << fresh.describe();
  EXPECT_EQ(fresh.file("image.fits"), l.image);
  EXPECT_TRUE(verified_in(fresh, "new.fits"));

  const auto added = run_fitstool({{"two.fits", l.two}, {"plain.fits", plain}},
                                  "8\ntwo.fits\n0\n\n3\nSA\nplain.fits\n");
  ASSERT_TRUE(added.exited_with(0)) << added.describe();
  EXPECT_EQ(added.file("two.fits"), l.two);
  EXPECT_TRUE(verified_in(added, "plain.fits"));

  expect_astropy({{"saved.fits", now}, {"new.fits", fresh.file("new.fits")},
                  {"plain.fits", added.file("plain.fits")}},
                 "same(data('saved.fits', 0), (img + 1) * 2, 'saved')\n"
                 "assert sums('saved.fits', 0) == (False, False)\n"
                 "assert sums('saved.fits', 1) == (True, True)\n"
                 "with fits.open('new.fits') as f: assert len(f) == 1, len(f)\n"
                 "same(data('new.fits', 0), -img, 'saved as')\n"
                 "assert head('new.fits', 0)['OBJECT'] == 'M31'\n"
                 "with fits.open('plain.fits') as f:\n"
                 "    assert len(f) == 3 and f[2].header['XTENSION'] == 'IMAGE', len(f)\n"
                 "same(data('plain.fits', 1), np.arange(1, 7, dtype='>f4').reshape(2, 3), 'old')\n"
                 "same(data('plain.fits', 2), img * 3, 'added')\n"
                 "assert head('plain.fits', 2)['OBJECT'] == 'M31'\n");
}

// Test 9 crops map 0 in place: a primary header of the new size (its
// reference pixels moved with the corner) and the cropped pixels, then the
// extensions byte for byte.  Test 7 turns map 0, the default "all" of a
// file whose only extension is a table, into a new file.
TEST(FitstoolPrimaryImage, CropAndRotationOfMapZero) {
  E2E_REQUIRE("fitstool");
  const Layouts l = made_layouts();
  const auto cropped = run_fitstool({{"two.fits", l.two}}, "9\ntwo.fits\n0\n3 5\n12 20\nS\n");
  ASSERT_TRUE(cropped.exited_with(0)) << cropped.describe();
  EXPECT_TRUE(has(cropped.out, " There are   2 maps in the file\n"));
  EXPECT_TRUE(has(cropped.out, " " + map_zero + "\n" + maps_in + " Define the cropped area\n"))
      << cropped.out;
  const std::string now = cropped.file("two.fits");
  const std::string tail = l.two.substr(primary_hdu(l.two).size());
  ASSERT_GT(now.size(), tail.size());
  EXPECT_EQ(now.substr(now.size() - tail.size()), tail);
  EXPECT_EQ(now.find("XTENSION= "), now.size() - tail.size());
  EXPECT_TRUE(verified_in(cropped, "two.fits"));

  const auto turned = run_fitstool({{"table.fits", l.table}}, "7\n2\ntable.fits\n\nrot.fits\n");
  ASSERT_TRUE(turned.exited_with(0)) << turned.describe();
  EXPECT_TRUE(has(turned.out, " There is one map in the file\n"));
  EXPECT_TRUE(has(turned.out, "Input Map No.       Output Map No.\n"
                              "          0                    1\n"))
      << turned.out;
  EXPECT_EQ(turned.file("table.fits"), l.table);
  EXPECT_TRUE(verified_in(turned, "rot.fits"));

  expect_astropy({{"cropped.fits", now}, {"rot.fits", turned.file("rot.fits")}},
                 "same(data('cropped.fits', 0), img[4:20, 2:12], 'cropped')\n"
                 "h = head('cropped.fits', 0)\n"
                 "assert (h['NAXIS1'], h['NAXIS2'], h['CRPIX1'], h['CRPIX2']) == (10, 16, 8, 16), "
                 "repr(h)\n"
                 "assert h['OBJECT'] == 'M31' and h['EXTEND']\n"
                 "assert sums('cropped.fits', 0) == (False, False)\n"
                 "assert sums('cropped.fits', 1) == (True, True)\n"
                 "same(data('cropped.fits', 1), var, 'variance')\n"
                 "same(data('cropped.fits', 2), mask, 'mask')\n"
                 "same(data('rot.fits', 0).reshape(40, 30), img[::-1, ::-1], 'turned')\n");
}

// Test 10 takes map 0 in its lists: alone it is a single image, its bytes
// as they were; first it stays the primary image; after another map it
// becomes an IMAGE extension behind a primary header without data, as it
// does appended to an existing file.  "all" (the default) is every image,
// map 0 first: the whole file.
TEST(FitstoolPrimaryImage, MapCopiesTakeMapZero) {
  E2E_REQUIRE("fitstool");
  const Layouts l = made_layouts();
  const std::string other = file_of(
      {fixture::empty_primary(), with_data(fixture::image(16, {2, 2}, false), {5, 6, 7, 8})});
  struct Case {
    std::string in_name, in, maps, out;
    std::string progress;  // the progress lines
  };
  const Case cases[] = {
      {"two.fits", l.two, "0", "alone.fits", ""},
      {"two.fits", l.two, "2,0", "behind.fits", " Writing map    2\n Writing map    0\n"},
      {"two.fits", l.two, "0,2", "first.fits", " Writing map    0\n Writing map    2\n"},
      {"image.fits", l.image, "", "all.fits", " Writing map    0\n Writing map    1\n"},
      {"table.fits", l.table, "0", "other.fits", " Writing map    2\n"},
  };
  std::map<std::string, std::string> outputs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::map<std::string, std::string> files{{c.in_name, c.in}};
    if (c.out == "other.fits") files[c.out] = other;
    const auto r = run_fitstool(files, "10\n" + c.in_name + "\n" + c.maps + "\n" + c.out + "\n");
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_TRUE(has(r.out, " " + map_zero + "\n" + maps_in)) << r.out;
    EXPECT_EQ(has(r.out, " Writing map"), !c.progress.empty()) << r.out;
    if (!c.progress.empty()) {
      EXPECT_TRUE(has(r.out, c.progress)) << r.out;
    }
    EXPECT_EQ(r.file(c.in_name), c.in);
    EXPECT_TRUE(verified_in(r, c.out));
    outputs[c.out] = r.file(c.out);
  }
  const std::string mask_hdu = l.two.substr(l.two.rfind("XTENSION= "));
  EXPECT_EQ(outputs["alone.fits"], primary_hdu(l.two));
  EXPECT_EQ(outputs["first.fits"], primary_hdu(l.two) + mask_hdu);
  EXPECT_EQ(outputs["all.fits"], l.image);
  expect_astropy(outputs,
                 "with fits.open('behind.fits') as f:\n"
                 "    assert len(f) == 3 and f[0].header['NAXIS'] == 0, len(f)\n"
                 "    assert f[2].header['XTENSION'] == 'IMAGE'\n"
                 "same(data('behind.fits', 1), mask, 'mask')\n"
                 "same(data('behind.fits', 2), img, 'image')\n"
                 "assert head('behind.fits', 0)['OBJECT'] == 'M31'\n"
                 "assert head('behind.fits', 2)['CRPIX1'] == 10\n"
                 "assert sums('behind.fits', 1) == (True, True)\n"
                 "with fits.open('other.fits') as f: assert len(f) == 3, len(f)\n"
                 "same(data('other.fits', 1), np.array([[5, 6], [7, 8]], dtype='>i2'), 'old')\n"
                 "same(data('other.fits', 2), img, 'appended')\n");
}

// Test 11 stacks map 0 and the variance map (default "all") as the planes
// of a new map.
TEST(FitstoolPrimaryImage, MapsToPlanesTakeMapZero) {
  E2E_REQUIRE("fitstool");
  const Layouts l = made_layouts();
  const auto r = run_fitstool({{"image.fits", l.image}}, "11\nimage.fits\n\n-32\n\ncube.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(has(r.out, " " + map_zero + "\n" + maps_in +
                             " The data formats of the input maps are not all the same\n"
                             " Map Number     BITPIX\n"
                             "    0             16\n"
                             "    1            -32\n"))
      << r.out;
  EXPECT_EQ(r.file("image.fits"), l.image);
  EXPECT_TRUE(verified_in(r, "cube.fits"));
  expect_astropy({{"cube.fits", r.file("cube.fits")}},
                 "same(data('cube.fits', 0), np.stack([img, var]).astype('>f4'), 'planes')\n");
}

}  // namespace
