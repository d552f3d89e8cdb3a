// The working copy in process: where it is made and under which name, what
// Save does to links and permission bits, and that no copy outlives its
// owner (scope, stop, a copy that cannot be made); the pure parts of the
// arithmetic and the crop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fits/data_formats.hpp"
#include "fits/index.hpp"
#include "fitstool/arithmetic.hpp"
#include "fitstool/crop.hpp"
#include "fitstool/map_copy.hpp"
#include "fitstool/working_copy.hpp"
#include "support/clock.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"
#include "tests/unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using namespace fixture;

// One row of an integer map through (v + bias) * factor: each case gives
// the map's format, scaling and BLANK, the row as read, bias and factor, the
// row to write, and how many results were clipped (outside the stored
// integers, or on BLANK: the nearest stored integer other than BLANK).
TEST(Arithmetic, IntegerRowsKeepBlankAndClipOffIt) {
  using fits::DataFormat;
  constexpr double i4_min = -2147483648.0;
  struct Case {
    const char* what;
    DataFormat format;
    fits::Scaling scaling;
    std::optional<std::int64_t> blank;
    std::vector<double> row;
    double bias, factor;
    std::vector<double> want;
    std::int64_t clipped;
  };
  const Case cases[] = {
      {"I4 values above 2^24 unchanged", DataFormat::I4, {1, 0}, -2147483648LL,
       {2147483647.0, 16777217.0, i4_min, -3.0}, 0, 1,
       {2147483647.0, 16777217.0, i4_min, -3.0}, 0},
      {"I4 above the range clipped, BLANK kept", DataFormat::I4, {1, 0}, -2147483648LL,
       {2147483647.0, 16777217.0, i4_min, -3.0}, 1, 2,
       {2147483647.0, 33554436.0, i4_min, -4.0}, 1},
      {"I4 below the range clipped off BLANK", DataFormat::I4, {1, 0}, -2147483648LL,
       {-2147483647.0, -1073741824.0, 5.0}, 0, 2, {-2147483647.0, -2147483647.0, 10.0}, 2},
      {"I4 once rounded in 64 bits", DataFormat::I4, {1, 0}, std::nullopt, {700000000.0}, 3, 1.1,
       {(700000000.0 + 3) * 1.1}, 0},
      {"scaled I2 landing on BLANK", DataFormat::I2, {0.1, 3}, -32768LL,
       {-3273.7, -3273.6, 0.1 * -32768 + 3, 3.0}, -0.1, 1,
       {0.1 * -32767 + 3, -3273.7, 0.1 * -32768 + 3, 2.9}, 1},
      {"I2 without BLANK clipped at both ends", DataFormat::I2, {1, 0}, std::nullopt,
       {40000.0, -40000.0, 32767.0, -32768.0}, 0, 1, {32767.0, -32768.0, 32767.0, -32768.0}, 2},
      {"unsigned I2: BLANK stays, 0 moves to 1", DataFormat::I2, {1, 32768}, -32768LL,
       {0.0, 5.0, 65535.0}, -5, 1, {0.0, 1.0, 65530.0}, 1},
      {"BLANK inside the range: the side of the value", DataFormat::I2, {1, 0}, 0LL,
       {0.3, -0.3, 0.0, 2.0}, 0, 1, {1.0, -1.0, 0.0, 2.0}, 2},
      {"BITPIX 8, BLANK 0", DataFormat::I1, {1, 0}, 0LL, {3.0, 200.0, 100.0, 0.0}, -8, 1,
       {1.0, 192.0, 92.0, 0.0}, 1},
      {"BITPIX 8, BLANK 255 at the top", DataFormat::I1, {1, 0}, 255LL, {100.0, 2.0}, 0, 3,
       {254.0, 6.0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pixels = fits::IntegerPixels::of(c.format, c.scaling, c.blank);
    ASSERT_TRUE(pixels);
    std::vector<double> row = c.row;
    EXPECT_EQ(fitstool::add_and_scale(row, c.bias, c.factor, *pixels), c.clipped);
    ASSERT_EQ(row.size(), c.want.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      // What is written: the stored integers.
      EXPECT_EQ(pixels->stored(row[i]), pixels->stored(c.want[i])) << i;
      EXPECT_DOUBLE_EQ(row[i], c.want[i]) << i;
    }
  }
}

// One row of a floating-point map through (v + bias) * factor in its own
// precision: a finite value whose result the precision cannot hold becomes
// an infinity, and is counted; infinities and NaN already there are not.
TEST(Arithmetic, FloatingRowsCountResultsBeyondTheirPrecision) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float big = std::numeric_limits<float>::max();
  std::vector<float> r4 = {1e37f, -1e37f, 1.0f, inf, -inf, std::nanf(""), 0x1p120f, big};
  EXPECT_EQ(fitstool::add_and_scale(std::span<float>(r4), 0.0f, 100.0f), 3);
  const std::vector<float> want = {inf, -inf, 100.0f, inf, -inf, 0.0f, 0x1p120f * 100.0f, inf};
  for (std::size_t i = 0; i < r4.size(); ++i) {
    if (i == 5) {
      EXPECT_TRUE(std::isnan(r4[i]));
    } else {
      EXPECT_EQ(r4[i], want[i]) << i;
    }
  }
  // The sum alone beyond the range; then a factor of 0 makes NaN of it.
  std::vector<float> sum = {big, 1.0f};
  EXPECT_EQ(fitstool::add_and_scale(std::span<float>(sum), big, 0.0f), 1);
  EXPECT_TRUE(std::isnan(sum[0]));
  EXPECT_EQ(sum[1], 0.0f);

  constexpr double dinf = std::numeric_limits<double>::infinity();
  std::vector<double> r8 = {1e307, -1e307, 2.0, dinf};
  EXPECT_EQ(fitstool::add_and_scale(std::span<double>(r8), 0.0, 100.0), 2);
  EXPECT_EQ(r8, (std::vector<double>{dinf, -dinf, 200.0, dinf}));
}

TEST(Crop, ReferencePixelFollowsTheCorner) {
  const std::vector<std::string> before = {
      raw_card("CRPIX1  =                  3.5 / column of the reference"),
      raw_card("CRPIX2  =                 -2.0"),
      raw_card("CRPIX3  =                  7.0"),
      raw_card("CRPIX10 =                  7.0"),
      raw_card("COMMENT CRPIX1 = 5"),
  };
  std::vector<std::string> cards = before;
  fitstool::shift_reference_pixel(cards, fitstool::CropArea{11, 4, 20, 9});
  EXPECT_EQ(cards[0].substr(0, 30), "CRPIX1  = -0.6500000000000E+01");
  EXPECT_EQ(cards[0].substr(30), " / column of the reference" + std::string(24, ' '));
  EXPECT_EQ(cards[1].substr(0, 30), "CRPIX2  = -0.5000000000000E+01");
  for (std::size_t i = 2; i < before.size(); ++i) EXPECT_EQ(cards[i], before[i]) << i;
  // Corner (1, 1): the values keep their meaning.
  cards = before;
  fitstool::shift_reference_pixel(cards, fitstool::CropArea{1, 1, 3, 3});
  EXPECT_EQ(cards[0].substr(0, 30), "CRPIX1  =  0.3500000000000E+01");
}

// The alternate reference pixels and IRAF's LTVj move alike; other axes,
// other letters and longer keywords do not.
TEST(Crop, AlternateReferencePixelsAndLtvFollowTheCorner) {
  const struct {
    std::string card;
    std::string moved;  // the first 30 columns after the crop, "" when unchanged
  } cases[] = {
      {"CRPIX1A =                 10.0", "CRPIX1A =  0.0000000000000E+00"},
      {"CRPIX2Z =                 10.0 / row", "CRPIX2Z =  0.7000000000000E+01"},
      {"LTV1    =                 -4.0", "LTV1    = -0.1400000000000E+02"},
      {"LTV2    =                  0.5", "LTV2    = -0.2500000000000E+01"},
      {"CRPIX3A =                 10.0", ""},
      {"CRPIX1a =                 10.0", ""},
      {"CRPIX1AB=                 10.0", ""},
      {"LTV3    =                 10.0", ""},
      {"LTV12   =                 10.0", ""},
      {"LTM1_1  =                 10.0", ""},
      {"CRPIX1B = 'ten'", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    std::vector<std::string> cards = {raw_card(c.card)};
    fitstool::shift_reference_pixel(cards, fitstool::CropArea{11, 4, 20, 9});
    EXPECT_EQ(cards[0].substr(0, 30), c.moved.empty() ? raw_card(c.card).substr(0, 30) : c.moved);
    if (c.card.find(" / row") != std::string::npos) {
      EXPECT_EQ(cards[0].substr(30, 6), " / row");
    }
  }
}

class WorkingCopies : public fits_testing::FitsSession {
 protected:
  void TearDown() override {
    support::reset_seam();
    FitsSession::TearDown();
  }

  // A file of two maps, `name`, connected on unit 11 and indexed.
  std::string open_input(const std::string& name) {
    Hdu a = image(16, {4, 3}, false);
    a.data = encode(16, ramp(12));
    Hdu b = image(-32, {2, 2}, false);
    b.data = encode(-32, ramp(4));
    const auto bytes = file_bytes({empty_primary(), a, b});
    if (!fs::exists(dir_ / name)) put(name, bytes);
    connect(11, name);
    fits::fitsfacts_character[11] = name;
    fits::get_fits_info(11);
    return as_string(bytes);
  }

  // Save chosen at "CHOICE=" (once: a failed Save asks again and meets
  // the end of input).  False when it did not save.
  bool save(fitstool::WorkingCopy& copy) {
    type("S\n");
    fitstool::MapList maps{};
    maps[0] = 1;
    try {
      return copy.save_save_as(fitstool::save_as_unit, maps, 1);
    } catch (const support::StopRequested&) {
      return false;
    }
  }

  // The files of the folder but the dialogue log.
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "fort.7") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(WorkingCopies, TheCopyLivesBesideTheInputUnderAFreeName) {
  fs::create_directory(dir_ / "data");
  const std::string in = open_input("data/m31.fits");
  // A user's files under the names the copy would take, this second and the next.
  const std::string now = support::time_hh_mm_ss();
  const std::vector<std::string> users = {"data/" + now + "m31.fits"};
  put(users[0], as_bytes("user's own " + now));
  {
    fitstool::WorkingCopy copy;
    ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, {}), 0) << screen();
    const std::string name = copy.name();
    EXPECT_EQ(name.rfind(fs::canonical(dir_ / "data").string() + "/", 0), 0u) << name;
    EXPECT_TRUE(name.ends_with("m31.fits-1") || name.ends_with("m31.fits")) << name;
    EXPECT_EQ(file(name), in);
    EXPECT_EQ(fits::fitsfacts_integer4[fitstool::copy_unit].map_count, 2);
  }  // given up: removed
  for (const auto& u : users) EXPECT_EQ(file(u).rfind("user's own ", 0), 0u) << u;
  EXPECT_EQ(folder(), (std::vector<std::string>{"data"}));
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "data")) ++left;
  EXPECT_EQ(left, 1 + users.size());  // the input and the user's files
}

// Save through a link replaces the file it names (the link stays a link)
// and gives the result the file's permission bits.
TEST_F(WorkingCopies, SaveReplacesTheLinkedFileWithItsPermissionBits) {
  fs::create_directory(dir_ / "real");
  const std::string in = open_input("real/m.fits");
  support::close_all_units();
  fs::permissions(dir_ / "real/m.fits", fs::perms(0640));
  fs::create_symlink("real/m.fits", dir_ / "link.fits");
  open_input("link.fits");
  fitstool::WorkingCopy copy;
  const fitstool::MapResize crop{1, 2, 2};
  ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, std::span(&crop, 1)), 0) << screen();
  EXPECT_EQ(copy.name().rfind((dir_ / "real").string(), 0), 0u) << copy.name();
  type("S\n");
  fitstool::MapList maps{};
  maps[0] = 1;
  EXPECT_TRUE(copy.save_save_as(fitstool::save_as_unit, maps, 1));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.fits"));
  EXPECT_EQ(fs::status(dir_ / "real/m.fits").permissions(), fs::perms(0640));
  EXPECT_NE(file("real/m.fits"), in);
  EXPECT_EQ(file("link.fits"), file("real/m.fits"));
  EXPECT_EQ(copy.name(), "");
  EXPECT_FALSE(support::is_connected(fitstool::copy_unit));
}

TEST_F(WorkingCopies, ACopyThatCannotBeMadeLeavesNothing) {
  const std::string in = open_input("m.fits");
  for (const support::FileOp op : {support::FileOp::open, support::FileOp::extend,
                                   support::FileOp::read, support::FileOp::write}) {
    support::inject_failure(op, 1, ENOSPC);
    fitstool::WorkingCopy copy;
    const fitstool::MapResize crop{2, 1, 1};
    EXPECT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, std::span(&crop, 1)), 2);
    support::reset_seam();
    const std::string out = screen();
    EXPECT_NE(out.find(" ERROR:  "), std::string::npos) << out;
    EXPECT_EQ(copy.name(), "");
    EXPECT_EQ(folder(), (std::vector<std::string>{"m.fits"})) << static_cast<int>(op);
    EXPECT_EQ(file("m.fits"), in);
  }
}

// Save pushes the copy to the disk before it renames it over the input,
// and the folder after: a failed first sync leaves the input as it was; a
// failed second one comes after the rename, with the results in place.
TEST_F(WorkingCopies, SaveSyncsTheCopyBeforeTheRenameAndTheFolderAfter) {
  const std::string in = open_input("m.fits");
  {
    fitstool::WorkingCopy copy;
    const fitstool::MapResize crop{1, 2, 2};
    ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, std::span(&crop, 1)), 0) << screen();
    open_input("m.fits");
    support::inject_failure(support::FileOp::sync, 1, EIO);
    EXPECT_FALSE(save(copy));
    EXPECT_EQ(support::seam_calls(support::FileOp::rename), 0);
    EXPECT_NE(screen().find(" ERROR:  Could not save the results: Input/output error\n The file "),
              std::string::npos)
        << screen();
    EXPECT_EQ(file("m.fits"), in);
  }
  support::reset_seam();
  EXPECT_EQ(folder(), (std::vector<std::string>{"fort.49", "m.fits"}));
  open_input("m.fits");
  fitstool::WorkingCopy copy;
  const fitstool::MapResize crop{1, 2, 2};
  ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, std::span(&crop, 1)), 0) << screen();
  const std::string copied = file(copy.name());
  open_input("m.fits");
  support::inject_failure(support::FileOp::sync, 2, EIO);
  EXPECT_FALSE(save(copy));
  EXPECT_EQ(support::seam_calls(support::FileOp::rename), 1);
  EXPECT_NE(screen().find("The results were saved, but the folder of "), std::string::npos)
      << screen();
  EXPECT_EQ(file("m.fits"), copied);
  EXPECT_EQ(folder(), (std::vector<std::string>{"fort.49", "m.fits"}));
}

// The saved file keeps every permission bit of the input, set-group-ID and
// sticky included (the copy itself is made 0600).
TEST_F(WorkingCopies, SaveKeepsEveryPermissionBitOfTheInput) {
  for (const auto mode : {fs::perms(02751), fs::perms(01604), fs::perms(0644)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    open_input("m.fits");
    support::close_all_units();
    fs::permissions(dir_ / "m.fits", mode);
    open_input("m.fits");
    fitstool::WorkingCopy copy;
    ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, {}), 0) << screen();
    EXPECT_EQ(fs::status(copy.name()).permissions(), fs::perms(0600));
    ASSERT_TRUE(save(copy)) << screen();
    EXPECT_EQ(fs::status(dir_ / "m.fits").permissions(), mode);
  }
}

// A user who may write the file but not its folder cannot have the file
// replaced: Save refuses before anything is done.  Checked as an
// unprivileged user (nothing stops root).
TEST_F(WorkingCopies, SaveRefusesWhenTheFolderMayNotBeWrittenEvenIfTheFileMay) {
  const std::string in = open_input("m.fits");
  support::close_all_units();
  fs::permissions(dir_ / "m.fits", fs::perms(0666));
  open_input("m.fits");
  fitstool::WorkingCopy copy;
  ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, {}), 0) << screen();
  fs::permissions(dir_, fs::perms(0555));
  EXPECT_TRUE(unprivileged::run([&]() -> std::string {
    if (save(copy)) return "saved";
    const std::string said = screen();
    if (said.find(" ERROR:  You may not replace ") == std::string::npos)
      return "not refused as it should: " + said;
    return "";
  }));
  fs::permissions(dir_, fs::perms(0700));
  EXPECT_EQ(file("m.fits"), in);
}

// A copy that cannot be removed is said, never passed over in silence.
TEST_F(WorkingCopies, ACopyThatCannotBeRemovedIsReported) {
  open_input("m.fits");
  std::string name;
  {
    fitstool::WorkingCopy copy;
    ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, {}), 0);
    name = copy.name();
    support::inject_failure(support::FileOp::remove, 1, EBUSY, true);
  }
  support::reset_seam();
  EXPECT_EQ(screen(), " ERROR:  The working copy " + name +
                          " could not be removed: Device or resource busy\n");
  EXPECT_TRUE(fs::exists(name));
}

// End of input at CHOICE=: the program stops, and the stop's clean-up
// removes the copy.
TEST_F(WorkingCopies, TheStopRemovesTheCopy) {
  const std::string in = open_input("m.fits");
  fitstool::WorkingCopy copy;
  ASSERT_EQ(copy.open_temp_fits(11, fitstool::copy_unit, {}), 0);
  EXPECT_EQ(folder().size(), 2u);
  type("");
  fitstool::MapList maps{};
  maps[0] = 1;
  EXPECT_THROW(copy.save_save_as(fitstool::save_as_unit, maps, 1), support::StopRequested);
  EXPECT_EQ(folder(), (std::vector<std::string>{"m.fits"}));
  EXPECT_EQ(file("m.fits"), in);
}

}  // namespace

namespace {

using MapPixels = fits_testing::FitsSession;

// Axes whose pixel count overflows 64 bits: the index calls the size too
// large for any file, and no operation takes the map as readable pixels.
TEST_F(MapPixels, AxesBeyondAnyFileAreNotReadablePixels) {
  const std::int64_t huge = 2147483647;
  put("huge.fits", records_of_cards({raw_card("SIMPLE  =                    T"),
                                     int_card("BITPIX", -64), int_card("NAXIS", 3),
                                     int_card("NAXIS1", huge), int_card("NAXIS2", huge),
                                     int_card("NAXIS3", huge), end_card()}));
  connect(11, "huge.fits");
  EXPECT_FALSE(fitstool::map_pixels_readable(11, 1));
}

}  // namespace
