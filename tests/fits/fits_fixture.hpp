// A small FITS writer for tests, independent of the library under test:
// headers from card lists, data of any BITPIX with BSCALE/BZERO, padding to
// 2880 bytes, primary + extensions, binary tables, truncated files; and a
// check of a file with fitsverify.
//
//   using namespace fixture;
//   Hdu img = image(16, {100, 50});
//   img.bscale = 2.0; img.bzero = 100.0;
//   img.data = encode(16, stored_values);            // big-endian stored pixels
//   write_file(dir / "a.fits", file_bytes({img}));
//   EXPECT_VERIFIED(dir / "a.fits");
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace fixture {

using Bytes = std::vector<std::byte>;
inline constexpr std::size_t record_size = 2880;

// ---- cards (80 characters each) -------------------------------------------

// `text` cut or blank-padded to 80 characters.
std::string raw_card(std::string_view text);
// keyword in 1-8, "= " in 9-10, `field` right-aligned in 11-30 (longer
// fields run on), then " / comment" when a comment is given.
std::string value_card(std::string_view keyword, std::string_view field,
                       std::string_view comment = "");
std::string int_card(std::string_view keyword, std::int64_t value, std::string_view comment = "");
// A real value that reads back exactly (17 significant digits, always with
// a point or an exponent).
std::string real_card(std::string_view keyword, double value, std::string_view comment = "");
std::string logical_card(std::string_view keyword, bool value, std::string_view comment = "");
// A quoted string starting in column 11: quotes doubled, padded to at least
// 8 characters inside the quotes.
std::string string_card(std::string_view keyword, std::string_view text,
                        std::string_view comment = "");
std::string end_card();

// ---- header-data units ----------------------------------------------------

struct Hdu {
  bool primary = true;            // SIMPLE header; otherwise XTENSION
  std::string xtension = "IMAGE";  // extension type
  int bitpix = 16;
  std::vector<std::int64_t> axes;  // NAXIS1 .. NAXISn
  bool extend = false;             // EXTEND = T (primary only)
  std::int64_t pcount = 0;         // extensions: PCOUNT, GCOUNT
  std::int64_t gcount = 1;
  std::optional<double> bscale;
  std::optional<double> bzero;
  std::vector<std::string> cards;  // further cards after the mandatory ones
  bool end = true;                 // write the END card
  // Stored data bytes (big-endian, as in the file).  Empty: zeros of the
  // size the header declares.  Otherwise written as given, then padded.
  Bytes data;
  bool pad_data = true;  // pad the data to a multiple of 2880 bytes
};

// A primary image or an IMAGE extension with the given axes.
Hdu image(int bitpix, std::vector<std::int64_t> axes, bool primary = true);
// A primary header without data (NAXIS 0), EXTEND = T.
Hdu empty_primary();
// A binary table of `rows` rows of `width` characters (one field of type
// nA), with the given text in each row.
Hdu bintable(std::int64_t width, const std::vector<std::string>& rows);

// The cards of the header, in order (the END card included when wanted).
std::vector<std::string> header_cards(const Hdu& h);
// Bytes the header declares for the data (|BITPIX|/8 * GCOUNT * (PCOUNT +
// product of the axes)).
std::int64_t declared_data_bytes(const Hdu& h);
// Cards laid into 2880-byte records, the rest blank.
Bytes records_of_cards(const std::vector<std::string>& cards);
// The same records as text, and record `n` (from 1) of a file's bytes as text.
std::string records_text(const std::vector<std::string>& cards);
std::string record_text(std::string_view bytes, std::int64_t n);
// The header records and the data records of one unit.
Bytes hdu_bytes(const Hdu& h);
// A whole file.
Bytes file_bytes(const std::vector<Hdu>& hdus);

// ---- data -------------------------------------------------------------------

// Stored values as big-endian bytes of the given BITPIX: 8 unsigned byte
// (values taken modulo 256), 16 and 32 two's complement, -32 and -64 IEEE.
Bytes encode(int bitpix, std::span<const double> stored);
// `n` stored values first, first + step, first + 2 step, ...
std::vector<double> ramp(std::size_t n, double first = 0.0, double step = 1.0);
// The stored values of a file's bytes (the inverse of encode).
std::vector<double> decode(int bitpix, std::span<const std::byte> bytes);

// ---- files ------------------------------------------------------------------

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);
std::string as_string(const Bytes& bytes);
Bytes as_bytes(std::string_view text);
// A file of one R4 image, columns x rows, whose pixel (c, r) is 1000 r + c.
std::string ramp_image_file(int columns, int rows);

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// ---- fitsverify -------------------------------------------------------------

struct Verification {
  bool clean = false;   // 0 warnings and 0 errors
  std::string output;   // what fitsverify printed
};
Verification fitsverify(const std::filesystem::path& path);

// gtest assertion: the file passes fitsverify with no warning and no error.
::testing::AssertionResult verified(const std::filesystem::path& path);
// The same with astropy: the file opens, its headers pass astropy's
// checks and every map's data and table column can be read.
Verification astropy_check(const std::filesystem::path& path);
::testing::AssertionResult read_by_astropy(const std::filesystem::path& path);

#define EXPECT_VERIFIED(path) EXPECT_TRUE(::fixture::verified(path))
#define ASSERT_VERIFIED(path) ASSERT_TRUE(::fixture::verified(path))

}  // namespace fixture
