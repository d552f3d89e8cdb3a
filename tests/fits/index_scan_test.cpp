// The header index: every layout a file may have, the faults it must not
// repeat (data read as cards, ENDTIME taken for END, the primary taken for a
// lone extension) and files it cannot use.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fits/index.hpp"
#include "support/stop.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;
using fits::fitsfacts_integer4;
using fits::fitsfacts_logicals;
using fits::fitsfacts_real8;

constexpr int lu = 11;

class IndexScan : public fits_testing::FitsSession {
 protected:
  // Writes the file, checks it with fitsverify when asked, connects it on
  // unit 11 and indexes it.
  void index(const Bytes& bytes, bool verify = true) {
    const auto path = put("t.fits", bytes);
    if (verify) {
      ASSERT_VERIFIED(path);
    }
    connect(lu, "t.fits");
    fits::get_fits_info(lu);
  }
  const fits::UnitIntegers& f4() const { return fitsfacts_integer4[lu]; }
  const fits::UnitLogicals& fl() const { return fitsfacts_logicals[lu]; }
  const fits::UnitReals& f8() const { return fitsfacts_real8[lu]; }
};

TEST_F(IndexScan, PlainImage) {
  Hdu h = image(16, {100, 50});  // 10000 bytes: records 2-5
  h.cards = {string_card("OBJECT", "M31")};
  index(file_bytes({h}));
  // SIMPLE BITPIX NAXIS NAXIS1 NAXIS2 OBJECT END
  EXPECT_EQ(f4().state, fits::IndexState::ok);
  EXPECT_EQ(f4().form, fits::FileForm::plain_image);
  EXPECT_EQ(f4().record_count, 5);
  EXPECT_EQ(f4().hdu_count, 1);
  EXPECT_EQ(f4().map_count, 1);
  for (int m : {0, 1}) {
    EXPECT_EQ(f4().header_records[m].first, 1);
    EXPECT_EQ(f4().header_records[m].last, 1);
    EXPECT_EQ(f4().header_card_count[m], 7);
    EXPECT_EQ(f4().bitpix[m], 16);
    EXPECT_EQ(f4().naxis[m], 2);
    EXPECT_EQ(f4().naxis1[m], 100);
    EXPECT_EQ(f4().naxis2[m], 50);
    EXPECT_EQ(f4().naxis3[m], 1);
    EXPECT_EQ(f8().bscale[m], 1.0);
    EXPECT_EQ(f8().bzero[m], 0.0);
    EXPECT_EQ(f4().hdu_type[m], fits::HduType::primary);
  }
  EXPECT_EQ(f4().data_records[1].first, 2);
  EXPECT_EQ(f4().data_records[1].last, 5);
  EXPECT_EQ(f4().data_bytes[1], 10000);
  EXPECT_FALSE(fl().truncated[1]);
  EXPECT_TRUE(fl().simple);
  EXPECT_EQ(f4().extend_state, fits::ExtendState::none);
  EXPECT_TRUE(fits::map_holds_pixels(lu, 1));
  EXPECT_EQ(fits::map_format(lu, 1), fits::DataFormat::I2);
  EXPECT_EQ(fits::no_of_fits_maps(lu), 1);
  EXPECT_EQ(screen(), "");
}

TEST_F(IndexScan, EmptyPrimaryAndThreeImageExtensions) {
  Hdu a = image(-32, {10, 10}, false);      // 400 bytes: 1 record
  Hdu b = image(16, {100, 50, 2}, false);   // 20000 bytes: 7 records
  Hdu c = image(-64, {720}, false);         // 5760 bytes: exactly 2 records
  b.bscale = 2.0;
  b.bzero = 100.0;
  index(file_bytes({empty_primary(), a, b, c}));
  EXPECT_EQ(f4().form, fits::FileForm::extensions);
  EXPECT_EQ(f4().map_count, 3);
  EXPECT_EQ(f4().hdu_count, 4);
  EXPECT_EQ(f4().extend_state, fits::ExtendState::yes);
  EXPECT_EQ(f4().record_count, 1 + 2 + 8 + 3);
  const std::int64_t headers[4] = {1, 2, 4, 12};
  for (int m = 0; m <= 3; ++m) {
    EXPECT_EQ(f4().header_records[m].first, headers[m]) << m;
    EXPECT_EQ(f4().header_records[m].last, headers[m]) << m;
  }
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(f4().data_records[m].first, f4().header_records[m].last + 1);
    const std::int64_t end = m < 3 ? f4().header_records[m + 1].first - 1 : f4().record_count;
    EXPECT_EQ(f4().data_records[m].last, end);
    EXPECT_EQ(f4().hdu_type[m], fits::HduType::image);
    EXPECT_TRUE(fits::map_holds_pixels(lu, m));
  }
  EXPECT_EQ(f4().naxis3[2], 2);
  EXPECT_EQ(f8().bscale[2], 2.0);
  EXPECT_EQ(f8().bzero[2], 100.0);
  EXPECT_EQ(f8().bscale[3], 1.0);
  EXPECT_EQ(f4().header_card_count[1], 8);  // XTENSION .. GCOUNT, END
  EXPECT_EQ(fits::map_format(lu, 1), fits::DataFormat::R4);
  EXPECT_EQ(fits::map_format(lu, 3), fits::DataFormat::R8);
  EXPECT_FALSE(fits::map_holds_pixels(lu, 4));
  EXPECT_EQ(screen(), "");
}

TEST_F(IndexScan, HeaderOfFortyCards) {
  Hdu h = image(8, {10, 10});
  for (int i = 0; i < 34; ++i) h.cards.push_back(raw_card("COMMENT card " + std::to_string(i)));
  index(file_bytes({h}));  // 5 + 34 cards, END is card 40: card 4 of record 2
  EXPECT_EQ(f4().header_records[1].first, 1);
  EXPECT_EQ(f4().header_records[1].last, 2);
  EXPECT_EQ(f4().header_card_count[1], 40);
  EXPECT_EQ(f4().data_records[1].first, 3);
  EXPECT_EQ(f4().data_records[1].last, 3);
}

TEST_F(IndexScan, PrimaryWithoutAxesIsForcedToOneMap) {
  type("C\n");
  index(file_bytes({empty_primary()}));
  EXPECT_EQ(screen(),
            " POSSIBLE ERROR:  The file contained no maps\n"
            " Enter \"C\" if you wish to proceed\n"
            " Forcing number of maps to be 1\n");
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_EQ(f4().naxis3[0], 0);
  EXPECT_EQ(f4().naxis3[1], 0);
  EXPECT_EQ(f4().state, fits::IndexState::ok);
  EXPECT_FALSE(fits::map_holds_pixels(lu, 0));
  EXPECT_FALSE(fits::map_holds_pixels(lu, 1));
}

TEST_F(IndexScan, LoneExtensionIsTheMap) {
  Hdu ext = image(-32, {30, 20}, false);  // 2400 bytes
  ext.bzero = 5.0;
  index(file_bytes({empty_primary(), ext}));
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_EQ(f4().form, fits::FileForm::extensions);
  // Map 1 holds the extension's facts, not the primary header's.
  EXPECT_EQ(f4().bitpix[1], -32);
  EXPECT_EQ(f4().naxis1[1], 30);
  EXPECT_EQ(f4().naxis2[1], 20);
  EXPECT_EQ(f8().bzero[1], 5.0);
  EXPECT_EQ(f4().header_records[1].first, 2);
  EXPECT_EQ(f4().data_records[1].first, 3);
  EXPECT_EQ(f4().data_records[1].last, 3);
  EXPECT_EQ(f4().hdu_type[1], fits::HduType::image);
  // Map 0 keeps the primary header.
  EXPECT_EQ(f4().bitpix[0], 8);
  EXPECT_EQ(f4().naxis[0], 0);
  EXPECT_EQ(f4().header_records[0].first, 1);
}

TEST_F(IndexScan, PrimaryImageWithExtensions) {
  Hdu p = image(16, {2000});  // 4000 bytes of primary data: records 2-3
  p.extend = true;
  index(file_bytes({p, image(16, {4}, false), image(16, {5}, false)}));
  EXPECT_EQ(f4().map_count, 2);
  EXPECT_EQ(f4().data_records[0].first, 2);
  EXPECT_EQ(f4().data_records[0].last, 3);
  EXPECT_EQ(f4().header_records[1].first, 4);
  EXPECT_EQ(f4().naxis1[1], 4);
  EXPECT_EQ(f4().naxis1[2], 5);
  EXPECT_EQ(f4().naxis1[0], 2000);
}

// Map 0 is an image of its own where the primary header of a file with
// extensions holds one whose pixels the row and area routines can move: 1
// to 3 axes of at least one pixel, a data format, data that are exactly
// those pixels.  Never in a plain image, whose image is map 1.
TEST_F(IndexScan, PrimaryImageApartFromTheExtensions) {
  const auto with_extend = [](Hdu h) {
    h.extend = true;
    return h;
  };
  Hdu groups = image(16, {0, 3});
  groups.extend = true;
  groups.cards = {logical_card("GROUPS", true), int_card("PCOUNT", 1), int_card("GCOUNT", 2)};
  Hdu parameters = with_extend(image(16, {4, 3}));
  parameters.cards = {int_card("PCOUNT", 2)};
  const Hdu ext = image(-32, {2, 2}, false);
  struct Case {
    const char* what;
    std::vector<Hdu> hdus;
    bool apart;
  };
  const std::vector<Case> cases = {
      {"a plain image", {image(16, {4, 3})}, false},
      {"an empty primary header", {empty_primary(), ext}, false},
      {"two axes, then an image", {with_extend(image(16, {4, 3})), ext}, true},
      {"three axes, then a table", {with_extend(image(8, {4, 3, 2})), bintable(4, {"ab"})}, true},
      {"one axis", {with_extend(image(-64, {7})), ext, ext}, true},
      {"four axes, the last of one pixel", {with_extend(image(16, {2, 2, 2, 1})), ext}, false},
      {"an axis of no pixels", {with_extend(image(16, {4, 0})), ext}, false},
      {"BITPIX 64", {with_extend(image(64, {4, 3})), ext}, false},
      {"random groups", {groups, ext}, false},
      {"parameters beside the pixels", {parameters, ext}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    index(file_bytes(c.hdus), false);
    (void)screen();
    EXPECT_EQ(fits::primary_image_apart(lu), c.apart);
    EXPECT_EQ(fits::first_pixel_map(lu), c.apart ? 0 : 1);
    support::close_unit(lu);
  }
  EXPECT_FALSE(fits::primary_image_apart(12));  // no file on the unit
}

TEST_F(IndexScan, TablesAreMapsWithoutPixels) {
  index(file_bytes({empty_primary(), image(16, {8, 8}, false), bintable(12, {"alpha", "beta"})}));
  EXPECT_EQ(f4().map_count, 2);
  EXPECT_EQ(f4().hdu_type[2], fits::HduType::bintable);
  EXPECT_EQ(f4().naxis1[2], 12);
  EXPECT_EQ(f4().naxis2[2], 2);
  EXPECT_TRUE(fits::map_holds_pixels(lu, 1));
  EXPECT_FALSE(fits::map_holds_pixels(lu, 2));
}

TEST_F(IndexScan, ComplexFlagAndItsConsistencyCheck) {
  Hdu good = image(-32, {4, 4, 2});
  good.cards = {string_card("CTYPE3", "COMPLEX")};
  index(file_bytes({good}));
  EXPECT_TRUE(fl().complex[1]);
  EXPECT_EQ(fits::map_format(lu, 1), fits::DataFormat::C8);
  EXPECT_EQ(screen(), "");
  support::close_unit(lu);

  // Fewer planes than two, and more.
  for (const std::int64_t planes : {1, 3}) {
    Hdu bad = image(-64, {4, 4, planes});
    bad.cards = {string_card("CTYPE3", "COMPLEX")};
    type("C\n");
    index(file_bytes({bad}));
    EXPECT_EQ(screen(),
              " POSSIBLE ERROR:  Inconsistent keyword values for COMPLEX data\n"
              " Enter \"C\" if you wish to proceed\n")
        << planes;
    EXPECT_TRUE(fl().complex[1]);
    EXPECT_EQ(fits::map_format(lu, 1), fits::DataFormat::C16);
    support::close_unit(lu);
  }
}

TEST_F(IndexScan, ScalingValuesAreReadWhole) {
  Hdu h = image(16, {4});
  h.cards = {raw_card("BZERO   = 32768"), raw_card("BSCALE  = 2.5/ scale")};
  index(file_bytes({h}));
  EXPECT_EQ(f8().bzero[1], 32768.0);
  EXPECT_EQ(f8().bscale[1], 2.5);
  support::close_unit(lu);

  // A value longer than 24 characters and a free-format value with its
  // comment inside columns 11-30.
  Hdu g = image(16, {4});
  g.cards = {raw_card("BZERO   = 1234.0000000000000000000000E-3"),
             raw_card("BSCALE  = 0.5 / half"), raw_card("DATAMAX = 7")};
  g.axes = {4};
  index(file_bytes({g}));
  EXPECT_EQ(f8().bzero[1], 1.234);
  EXPECT_EQ(f8().bscale[1], 0.5);
  EXPECT_EQ(screen(), "");
}

TEST_F(IndexScan, UnreadableValuesWarnAndKeepDefaults) {
  Hdu h = image(16, {6, 5});
  h.cards = {raw_card("BSCALE  = 'two'"), raw_card("BZERO   = 1.5.2"), raw_card("BLANK   =")};
  index(file_bytes({h}), false);
  EXPECT_EQ(f8().bscale[1], 1.0);
  EXPECT_EQ(f8().bzero[1], 0.0);
  EXPECT_EQ(screen(),
            " WARNING!  Cannot read the value of BSCALE in the primary header; the default is used\n"
            " Execution continues\n"
            " WARNING!  Cannot read the value of BZERO in the primary header; the default is used\n"
            " Execution continues\n");
  EXPECT_EQ(f4().map_count, 1);
}

TEST_F(IndexScan, ControlBytesAreBlanks) {
  Hdu h = image(16, {3});
  Bytes bytes = file_bytes({h});
  // Put a tab into the blank column 7 of the NAXIS1 card (card 4).
  bytes[3 * 80 + 6] = std::byte{'\t'};
  index(bytes, false);
  EXPECT_EQ(f4().naxis1[1], 3);
}

TEST_F(IndexScan, CardsThatOnlyBeginWithEndDoNotEndTheHeader) {
  Hdu h = image(16, {5, 5});
  h.cards = {string_card("ENDTIME", "12:00:00"), raw_card("ENDOF   = 1"),
             real_card("BSCALE", 3.0)};
  index(file_bytes({h}));
  EXPECT_EQ(f8().bscale[1], 3.0);
  EXPECT_EQ(f4().header_card_count[1], 9);
}

TEST_F(IndexScan, DataThatSpellsEndOrHeadersIsNotScanned) {
  // R4 pixels of 3300.25 are stored as 45 4E 44 10: "END" at every pixel
  // position divisible by 20 starts a card.  The second data record starts
  // with pixels whose bytes are a whole END card: "END" and 77 blanks.
  std::vector<double> pixels(720 * 3, 3300.25);
  pixels[720] = std::bit_cast<float>(std::uint32_t{0x454E4420});  // "END "
  for (std::size_t i = 721; i < 740; ++i) pixels[i] = std::bit_cast<float>(std::uint32_t{0x20202020});
  Hdu a = image(-32, {720, 3}, false);
  a.data = encode(-32, pixels);
  // 8-bit data holding the text of header cards at a record start.
  const std::string fake = raw_card("XTENSION= 'IMAGE   '") + raw_card("BITPIX  = 16") +
                           raw_card("NAXIS   = 1") + raw_card("NAXIS1  = 9") +
                           raw_card("SIMPLE  = T") + end_card();
  Hdu b = image(8, {static_cast<std::int64_t>(fake.size() + 2880)}, false);
  b.data = as_bytes(std::string(2880, 'x') + fake);
  Hdu c = image(16, {7}, false);
  index(file_bytes({empty_primary(), a, b, c}));
  EXPECT_EQ(f4().map_count, 3);
  EXPECT_EQ(f4().header_records[1].first, 2);
  EXPECT_EQ(f4().header_card_count[1], 8);
  EXPECT_EQ(f4().data_records[1].first, 3);
  EXPECT_EQ(f4().data_records[1].last, 5);
  EXPECT_EQ(f4().header_records[2].first, 6);
  EXPECT_EQ(f4().data_records[2].last, 8);
  EXPECT_EQ(f4().header_records[3].first, 9);
  EXPECT_EQ(f4().naxis1[3], 7);
  EXPECT_EQ(f4().bitpix[3], 16);
  EXPECT_EQ(screen(), "");
}

TEST_F(IndexScan, ManyRecordsAreSkippedNotRead) {
  // 16 MB of data behind one header: only the headers are read.
  Hdu a = image(-32, {2048, 2048}, false);
  Bytes bytes = file_bytes({empty_primary(), a, image(16, {2}, false)});
  index(bytes, false);
  EXPECT_EQ(f4().map_count, 2);
  EXPECT_EQ(f4().data_records[1].count(), 2048LL * 2048 * 4 / 2880 + 1);
  EXPECT_EQ(f4().naxis1[2], 2);
}

TEST_F(IndexScan, AxesBeyondThreeCountInTheDataSize) {
  Hdu a = image(16, {10, 10, 2, 3}, false);  // 1200 bytes
  a.data = encode(16, ramp(600));
  index(file_bytes({empty_primary(), a, image(8, {1}, false)}));
  EXPECT_EQ(f4().map_count, 2);
  EXPECT_EQ(f4().naxis[1], 4);
  EXPECT_EQ(f4().naxis3[1], 2);
  EXPECT_EQ(f4().data_bytes[1], 1200);
  EXPECT_EQ(f4().header_records[2].first, 4);
}

// NAXIS may be as large as 999, and NAXIS999 then sizes the data like any
// other axis: a wrong length there must shift the next header.
TEST_F(IndexScan, TheLastAllowedAxisCountsInTheDataSize) {
  std::vector<std::int64_t> axes(999, 1);
  axes.back() = 2900;
  Hdu a = image(8, axes, false);  // 2900 bytes: 2 records
  a.data = Bytes(2900);
  index(file_bytes({empty_primary(), a, image(16, {5}, false)}), false);
  EXPECT_EQ(f4().map_count, 2);
  EXPECT_EQ(f4().naxis[1], 999);
  EXPECT_EQ(f4().data_bytes[1], 2900);
  EXPECT_EQ(f4().data_records[1].count(), 2);
  EXPECT_EQ(f4().naxis1[2], 5);
}

// An axis of 0 declares no data, whatever BITPIX says: a BITPIX without a
// data format leaves the size told (0), where an axis product above 0
// would leave it untold.
TEST_F(IndexScan, NoDataNeedsNoDataFormat) {
  for (const std::int64_t columns : {0, 3}) {
    SCOPED_TRACE(columns);
    Hdu a = image(12, {columns, 2}, false);
    a.data = Bytes(columns == 0 ? 0 : 2880);
    index(file_bytes({empty_primary(), a, image(16, {5}, false)}), false);
    EXPECT_EQ(f4().map_count, 2);
    EXPECT_EQ(fl().size_untold[1], columns != 0);
    EXPECT_EQ(f4().data_bytes[1], 0);
    EXPECT_EQ(f4().naxis1[2], 5);
  }
}

TEST_F(IndexScan, ExtendFalseAndSimpleFlag) {
  Hdu h = image(16, {2});
  h.cards = {logical_card("EXTEND", false)};
  index(file_bytes({h}));
  EXPECT_EQ(f4().extend_state, fits::ExtendState::no);
  EXPECT_TRUE(fl().simple);
}

TEST_F(IndexScan, TruncatedDataIsReported) {
  Hdu h = image(16, {100, 100});  // 20000 bytes: 7 records
  Bytes bytes = file_bytes({h});
  bytes.resize(2880 * 3);
  index(bytes, false);
  EXPECT_EQ(screen(), " ERROR:  The file ends before the data of map 1\n");
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_TRUE(fl().truncated[1]);
  EXPECT_EQ(f4().data_records[1].first, 2);
  EXPECT_EQ(f4().data_records[1].last, 3);
  EXPECT_EQ(f4().data_bytes[1], 20000);
}

// A header may declare more data than any file can hold: the size
// overflows 64 bits, or it fits but rounded up to whole records (or added to
// where the data begin) it would pass the last offset a file can have.  Each
// is said once and indexed as a map of unknown size (its data run to the
// next extension header), so no later sum can overflow; sizes just inside
// the limit stay known (and truncated).
TEST_F(IndexScan, DataTooLargeForAnyFileAreReportedNotOverflowed) {
  constexpr std::int64_t max = INT64_MAX;
  constexpr std::int64_t limit = max / 2880 * 2880 - 2 * 2880;  // after header records 1 and 2
  struct Case {
    const char* name;
    int bitpix;
    std::vector<std::int64_t> axes;
    std::vector<std::string> cards;
    bool too_large;
    std::int64_t bytes;  // when not too large
  };
  const std::vector<Case> cases{
      {"NAXIS1 = 2^63 - 1 bytes", 8, {max}, {}, true, 0},
      {"2^63 - 2880 bytes", 8, {max - 2879}, {}, true, 0},
      {"the last whole record", 8, {limit}, {}, false, limit},
      {"one byte more", 8, {limit + 1}, {}, true, 0},
      {"16-bit pixels overflow", 16, {max / 2 + 1}, {}, true, 0},
      {"the axis product overflows", -64, {3037000500, 3037000500}, {}, true, 0},
      {"an axis of 0 after an overflow", 8, {3037000500, 3037000500, 0}, {}, false, 0},
      {"PCOUNT overflows the sum", 8, {10}, {int_card("PCOUNT", max)}, true, 0},
      {"GCOUNT overflows the product", 8, {10}, {int_card("GCOUNT", max / 5)}, true, 0},
      {"GCOUNT 0", 8, {10}, {int_card("GCOUNT", 0)}, false, 0},
      {"GCOUNT 0 after an overflow", -64, {3037000500, 3037000500}, {int_card("GCOUNT", 0)},
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::close_unit(lu);
    Hdu big = image(c.bitpix, c.axes, false);
    big.cards = c.cards;
    big.data = as_bytes("x");  // the file holds one data record
    Hdu next = image(16, {3}, false);
    next.data = encode(16, ramp(3, 7));
    Bytes bytes = file_bytes({empty_primary(), big, next});
    index(bytes, false);
    // (Axes beyond 32 bits are also warned about, as ever.)
    const std::string said = screen();
    const std::string report =
        " ERROR:  The data size declared in the header of map 1 is too large for any file\n";
    const std::size_t at = said.find(report);
    EXPECT_EQ(at != std::string::npos, c.too_large) << said;
    EXPECT_EQ(said.find(report, at + 1), std::string::npos) << said;
    EXPECT_EQ(said.find("ERROR:  The file ends") != std::string::npos, !c.too_large && c.bytes > 2880)
        << said;
    if (c.too_large) {
      EXPECT_EQ(f4().data_bytes[1], 0);
      EXPECT_FALSE(fl().truncated[1]);
      EXPECT_EQ(f4().map_count, 2);  // the next extension is still found
      EXPECT_EQ(f4().data_records[1].last, 3);
      EXPECT_EQ(f4().naxis1[2], 3);
    } else {
      EXPECT_EQ(f4().data_bytes[1], c.bytes);
      EXPECT_EQ(fl().truncated[1], c.bytes > 2880);
    }
  }
  EXPECT_EQ(fits::too_large_text(0),
            "The data size declared in the primary header is too large for any file");
}

// The bytes count, not the records: a cut inside the last data record
// truncates the map when it takes declared data with it, not when it takes
// only the padding after them.
TEST_F(IndexScan, TruncationIsFoundInsideTheLastRecord) {
  const Bytes whole = file_bytes({image(16, {100, 10})});  // 2000 data bytes in record 2
  for (const auto& [size, truncated] : {std::pair{2880 + 1999, true}, std::pair{2880 + 2000, false},
                                        std::pair{2880 + 2001, false}, std::pair{2880 + 1, true}}) {
    SCOPED_TRACE(size);
    support::close_unit(lu);
    index(Bytes(whole.begin(), whole.begin() + size), false);
    EXPECT_EQ(fl().truncated[1], truncated);
    EXPECT_EQ(screen(), truncated ? " ERROR:  The file ends before the data of map 1\n" : "");
    EXPECT_EQ(f4().record_count, 2);
  }
}

// NAXISn cards beyond NAXIS describe no axis of the data: the index keeps
// the defaults for them.
TEST_F(IndexScan, AxesBeyondNaxisAreNotTaken) {
  Hdu h = image(16, {6});
  h.cards = {int_card("NAXIS2", 40), int_card("NAXIS3", 9)};
  index(file_bytes({h}), false);
  EXPECT_EQ(f4().naxis[1], 1);
  EXPECT_EQ(f4().naxis1[1], 6);
  EXPECT_EQ(f4().naxis2[1], 1);
  EXPECT_EQ(f4().naxis3[1], 1);
  EXPECT_EQ(f4().data_bytes[1], 12);
}

TEST_F(IndexScan, FileEndingInsideAnExtensionHeaderKeepsTheMapsBefore) {
  Bytes bytes = file_bytes({empty_primary(), image(16, {4}, false)});
  Hdu open_ext = image(16, {4}, false);
  open_ext.end = false;
  const Bytes tail = hdu_bytes(open_ext);
  bytes.insert(bytes.end(), tail.begin(), tail.begin() + 2880);
  index(bytes, false);
  EXPECT_EQ(screen(), " ERROR:  The file ends inside the header of map 2\n");
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_EQ(f4().state, fits::IndexState::ok);
  EXPECT_EQ(f4().hdu_type[1], fits::HduType::image);
  // The unfinished header leaves nothing behind.
  EXPECT_EQ(f4().header_records[2].first, 0);
  EXPECT_EQ(f4().bitpix[2], 0);
}

TEST_F(IndexScan, PartialLastRecordCounts) {
  Hdu h = image(8, {100});
  h.data = as_bytes(std::string(100, 'a'));
  h.pad_data = false;
  index(file_bytes({h}), false);  // 2880 + 100 bytes
  EXPECT_EQ(f4().record_count, 2);
  EXPECT_EQ(f4().data_records[1].last, 2);
  EXPECT_FALSE(fl().truncated[1]);
  EXPECT_EQ(screen(), "");
  support::close_unit(lu);

  // A header shorter than a record.
  Hdu tiny = image(16, {0});
  Bytes bytes = records_of_cards(header_cards(tiny));
  bytes.resize(5 * 80);  // SIMPLE BITPIX NAXIS NAXIS1 END
  index(bytes, false);
  EXPECT_EQ(f4().state, fits::IndexState::ok);
  EXPECT_EQ(f4().record_count, 1);
  EXPECT_EQ(f4().header_card_count[1], 5);
}

struct NotFitsCase {
  const char* name;
  std::string bytes;
  const char* screen;
};

class NotFits : public IndexScan, public ::testing::WithParamInterface<NotFitsCase> {};

TEST_P(NotFits, IsRefusedWithoutMaps) {
  index(as_bytes(GetParam().bytes), false);
  EXPECT_EQ(screen(), GetParam().screen);
  EXPECT_EQ(f4().state, fits::IndexState::not_fits);
  EXPECT_EQ(f4().map_count, 0);
  EXPECT_FALSE(fits::map_holds_pixels(lu, 0));
  EXPECT_FALSE(fits::map_holds_pixels(lu, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotFits,
    ::testing::Values(
        NotFitsCase{"empty", "", " ERROR:  The file is not a FITS file\n"},
        NotFitsCase{"text", "1 2 3\n4 5 6\n", " ERROR:  The file is not a FITS file\n"},
        NotFitsCase{"binary", std::string(6000, '\xff'), " ERROR:  The file is not a FITS file\n"},
        NotFitsCase{"extension_first",
                    as_string(file_bytes({image(16, {2}, false)})),
                    " ERROR:  The file is not a FITS file\n"},
        NotFitsCase{"no_end",
                    raw_card("SIMPLE  =                    T") + raw_card("BITPIX  = 8") +
                        raw_card("NAXIS   = 0"),
                    " ERROR:  The file ends inside the primary header\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndexScan, SecondPrimaryHeaderIsTrailingBytes) {
  // Two plain images one after the other: the second is no map of the file.
  index(file_bytes({image(16, {10}), image(-32, {20, 20})}), false);
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_EQ(f4().hdu_count, 1);
  EXPECT_EQ(f4().form, fits::FileForm::plain_image);
  EXPECT_EQ(f4().naxis1[1], 10);
  EXPECT_EQ(f4().bitpix[1], 16);
  EXPECT_EQ(f4().data_records[1].first, 2);
  EXPECT_EQ(f4().data_records[1].last, f4().record_count);
  EXPECT_EQ(screen(), "");
}

TEST_F(IndexScan, MoreThan256ExtensionsKeepTheFirst256) {
  std::vector<Hdu> hdus{empty_primary()};
  for (int i = 1; i <= 258; ++i) hdus.push_back(image(16, {i}, false));
  index(file_bytes(hdus), false);
  EXPECT_EQ(screen(),
            " WARNING!  Only the first 256 maps of the file are used\n Execution continues\n");
  EXPECT_EQ(f4().map_count, 256);
  EXPECT_EQ(f4().naxis1[256], 256);
  // The last indexed map's data run to the end of the file.
  EXPECT_EQ(f4().data_records[256].last, f4().record_count);
}

TEST_F(IndexScan, ReindexingForgetsTheOldFile) {
  index(file_bytes({empty_primary(), image(16, {4}, false), image(16, {4}, false)}));
  ASSERT_EQ(f4().map_count, 2);
  support::close_unit(lu);
  index(file_bytes({image(-32, {3, 3})}));
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_EQ(f4().header_records[2].first, 0);
  EXPECT_EQ(f4().data_records[2].first, 0);
  EXPECT_EQ(f4().bitpix[2], 0);
  EXPECT_EQ(f4().naxis2[2], 1);
}

TEST_F(IndexScan, BitpixWithoutValue) {
  Hdu h = image(16, {});
  Bytes bytes = file_bytes({h});
  std::memcpy(bytes.data() + 80, raw_card("BITPIX  =                    0").data(), 80);
  type("C\n");
  index(bytes, false);
  EXPECT_EQ(screen(), " ERROR:  BITPIX not defined\n"
                      " POSSIBLE ERROR:  The file contained no maps\n"
                      " Enter \"C\" if you wish to proceed\n"
                      " Forcing number of maps to be 1\n");
}

TEST_F(IndexScan, NoOfFitsMapsChecksItsUnit) {
  EXPECT_THROW(fits::no_of_fits_maps(21), support::StopRequested);
  EXPECT_EQ(screen(), " FATAL ERROR:  LU out of range in NO_FITS_MAPS\n");
}

TEST_F(IndexScan, ClosefitsKeepsTheIndexAndTheFile) {
  index(file_bytes({image(16, {4, 4})}));
  fits::fitsfacts_character[lu] = "t.fits";
  fits::fitsfacts_logicals[lu].quiet = true;
  fits::closefits(lu);
  EXPECT_FALSE(support::is_connected(lu));
  EXPECT_EQ(fits::fitsfacts_character[lu].view(), std::string(80, ' '));
  EXPECT_FALSE(fl().quiet);
  EXPECT_EQ(f4().map_count, 1);
  EXPECT_EQ(file("t.fits").size(), 2u * 2880);
  fits::closefits(lu);  // not connected: nothing else happens
  fits::closefits(7);   // not a FITS unit: nothing at all
  EXPECT_EQ(screen(), "");
}

TEST(DataFormats, TableBothWays) {
  struct Row {
    const char* code;
    int bitpix;
    bool complex;
    int bytes;
  };
  const Row rows[] = {{"I1", 8, false, 1},   {"I2", 16, false, 2}, {"I4", 32, false, 4},
                      {"R4", -32, false, 4}, {"R8", -64, false, 8}, {"C8", -32, true, 4},
                      {"C16", -64, true, 8}};
  for (const auto& r : rows) {
    const auto f = fits::format_from_code(r.code);
    ASSERT_TRUE(f) << r.code;
    EXPECT_EQ(fits::format_info(*f).bitpix, r.bitpix);
    EXPECT_EQ(fits::format_info(*f).complex, r.complex);
    EXPECT_EQ(fits::format_info(*f).bytes_per_pixel, r.bytes);
    EXPECT_EQ(fits::format_from_bitpix(r.bitpix, r.complex), f);
    EXPECT_EQ(fits::padded_code(*f), support::padded(r.code, 3));
    EXPECT_EQ(fits::format_from_code(support::padded(r.code, 8)), f);
  }
  EXPECT_EQ(fits::format_from_bitpix(8, true), fits::DataFormat::I1);
  EXPECT_FALSE(fits::format_from_bitpix(0, false));
  EXPECT_FALSE(fits::format_from_bitpix(64, false));
  EXPECT_FALSE(fits::format_from_code("r4"));
  EXPECT_FALSE(fits::format_from_code("R4X"));
  EXPECT_FALSE(fits::format_from_code(""));
}

}  // namespace
