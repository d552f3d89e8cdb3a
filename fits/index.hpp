// The FITS header index: for each of the ten FITS units (11-20) and each map
// (0-256) of the file connected to it, where the map's header and data
// records lie and the header facts that pixel access and the operations
// need.  The index is static: every unit and map has its entries at all
// times and nothing is allocated.
//
// Records are the file's 2880-byte blocks, numbered from 1; record n holds
// the bytes 2880*(n-1) .. 2880*n-1.  A header record holds 36 cards of 80
// characters.  Map 0 is the primary header with its data; maps 1 to the map
// count are the extensions in file order.  A file without extensions whose
// primary header has 1-3 axes has exactly one map, map 1, which is the
// primary image itself (maps 0 and 1 then hold the same facts).  A file whose
// only extension follows an empty primary header is one map too: map 1 is
// that extension.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fits/card_parse.hpp"
#include "fits/data_formats.hpp"
#include "support/fixed_text.hpp"

namespace fits {

inline constexpr int first_unit = 11;
inline constexpr int last_unit = 20;
inline constexpr int unit_count = last_unit - first_unit + 1;
inline constexpr int max_maps = 256;                // maps 1..256
inline constexpr int map_slots = max_maps + 1;      // maps 0..256
// One FITS record: 2880 bytes, 36 cards of 80.
inline constexpr std::int64_t record_bytes = static_cast<std::int64_t>(cards_per_record * card_length);

inline constexpr bool valid_unit(int lu) noexcept { return lu >= first_unit && lu <= last_unit; }

// Byte offset of the first byte of record `record` (counted from 1).
inline constexpr std::int64_t record_offset(std::int64_t record) noexcept {
  return (record - 1) * record_bytes;
}

// Whole records that hold `bytes` bytes (0 or more), rounded up without
// overflow.
inline constexpr std::int64_t records_holding(std::int64_t bytes) noexcept {
  return bytes / record_bytes + (bytes % record_bytes != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The named global records of the index.

template <class T>
using PerMap = std::array<T, map_slots>;

// A range of records, first..last, counted from 1 (empty when last < first).
struct RecordRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t count() const noexcept { return last >= first ? last - first + 1 : 0; }
};

enum class ExtendState : std::int32_t { none = 0, yes = 1, no = 2 };

// What kind of header a map has.  Pixel rows and areas are only read and
// written on primary and IMAGE maps.
enum class HduType : std::int32_t {
  primary = 0,   // the primary header (map 0, or map 1 of a plain image)
  image = 1,     // XTENSION = 'IMAGE'
  table = 2,     // XTENSION = 'TABLE'
  bintable = 3,  // XTENSION = 'BINTABLE'
  other = 4,     // any other extension type
};

// How the file is laid out.
enum class FileForm : std::int32_t {
  none = 0,         // not indexed (yet)
  plain_image = 1,  // a primary header only (no XTENSION): one map, map 1 = map 0
  extensions = 2,   // a primary header followed by extensions: maps 1.. are extensions
};

// What the last scan of the unit made of the file.
enum class IndexState : std::int32_t {
  none = 0,      // never indexed
  ok = 1,        // a FITS file; the map facts below describe it
  not_fits = 2,  // the file does not begin with a SIMPLE header (or is empty):
                 // map count 0; no routine may read or write maps of it
};

// fitsfacts_integer4: the integer facts of one unit.
struct UnitIntegers {
  std::int64_t record_count = 0;  // records in the file (a final partial record counts)
  std::int32_t hdu_count = 0;     // SIMPLE and XTENSION headers found
  // Position of the map's END card counted from card 1 of its first header
  // record (36 * (last - first header record) + slot of END); 0 until found.
  PerMap<std::int64_t> header_card_count{};
  std::int32_t map_count = 0;
  PerMap<RecordRange> header_records{};  // the records holding the SIMPLE/XTENSION .. END cards
  // The map's data records: first = last header record + 1; last = the
  // record before the next header, or for the last map the record count.
  // Slot 0 holds the primary header's own data range.
  PerMap<RecordRange> data_records{};
  PerMap<std::int32_t> bitpix{};
  PerMap<std::int32_t> naxis{};
  // NAXIS1-3 of the axes that NAXIS declares; an axis beyond NAXIS (or
  // whose card cannot be read) keeps its default, 0 for NAXIS1 and 1 for
  // NAXIS2 and NAXIS3, whatever NAXISn card the header may hold.
  PerMap<std::int32_t> naxis1{};
  PerMap<std::int32_t> naxis2{};
  PerMap<std::int32_t> naxis3{};
  ExtendState extend_state = ExtendState::none;

  // Additions of this implementation.
  IndexState state = IndexState::none;
  FileForm form = FileForm::none;
  PerMap<HduType> hdu_type{};
  // Bytes of data the map's header declares (|BITPIX|/8 * GCOUNT *
  // (PCOUNT + NAXIS1 * ... * NAXISn)); the file holds at least this many
  // bytes from the map's first data record on unless the map is marked
  // truncated.  Pixel access never goes beyond them.  0 when the header
  // does not tell the size or declares more than any file can hold (see
  // too_large_text); otherwise the data, padded to whole records, end
  // within the largest offset a file can have.
  PerMap<std::int64_t> data_bytes{};
  // The value of the map's BLANK card (the stored value of an undefined
  // pixel of an integer format), when the header holds a readable one.
  PerMap<std::optional<std::int64_t>> blank{};
  std::int64_t file_bytes = 0;  // the file's size in bytes when it was indexed
};

// fitsfacts_logicals: the truth values of one unit.
struct UnitLogicals {
  bool simple = false;            // value of the last SIMPLE card found
  PerMap<bool> complex{};         // the map's header has CTYPE3 = 'COMPLEX'
  bool quiet = false;             // openfits leaves out its informational lines
  PerMap<bool> truncated{};       // the file ends before the map's declared data does
  // The map's header has no END card before the next header begins (a
  // SIMPLE or XTENSION card that is not the header's first card): where its
  // data lie is unknown, so it holds no pixels.
  PerMap<bool> header_damaged{};
  // The map's header does not tell the size of its data (an axis NAXIS
  // declares without a readable NAXISn card, a BITPIX without a data
  // format) or declares more than any file can hold: its data_bytes is 0
  // and its data run to the next record that begins an extension header.
  PerMap<bool> size_untold{};
  // The map's header holds a CHECKSUM or DATASUM card (see checksums.hpp).
  PerMap<bool> checksums{};
  // Some header of the file is damaged as above: the file is read, but no
  // header card is written and no map is added (nothing may be rewritten
  // on a guess about where its headers and data lie).
  bool damaged = false;
};

// fitsfacts_real8: BSCALE and BZERO of each map.
struct UnitReals {
  PerMap<double> bscale{};
  PerMap<double> bzero{};
};

// A per-unit table indexed by the unit number 11-20.  A unit outside that
// range is a programming error: it stops the program with a fatal error.
[[noreturn]] void unit_out_of_range(int lu);

template <class Unit>
class PerUnit {
 public:
  Unit& operator[](int lu) { return units_[slot(lu)]; }
  const Unit& operator[](int lu) const { return units_[slot(lu)]; }

 private:
  static std::size_t slot(int lu) {
    if (!valid_unit(lu)) unit_out_of_range(lu);
    return static_cast<std::size_t>(lu - first_unit);
  }
  std::array<Unit, unit_count> units_{};
};

extern PerUnit<UnitIntegers> fitsfacts_integer4;
extern PerUnit<UnitLogicals> fitsfacts_logicals;
extern PerUnit<UnitReals> fitsfacts_real8;
// The file name of each unit, 80 characters blank-padded; set by openfits,
// blanked by closefits.
extern PerUnit<support::FixedText<80>> fitsfacts_character;

// The map and plane chosen at the last map/plane question of openfits (one
// pair for the whole program, not one per unit).
extern std::int32_t mapn;
extern std::int32_t planen;

// The last file name given to openfits (default of its next file question).
struct LastFile {
  support::FixedText<80> name;
  std::int32_t flag = 0;  // written by openfits, read by nobody
};
extern LastFile dfile;

// ---------------------------------------------------------------------------
// Routines.

// Rebuilds the index of unit `lu` (which must be connected) from its file.
// Reads the headers only: after each header's END card the records of that
// header's data are skipped.  Reports through error and message.
void get_fits_info(int lu);

// The unit's map count.  A unit outside 11-20 is the fatal error
// "LU out of range in NO_FITS_MAPS".
std::int32_t no_of_fits_maps(int lu);

// True when the primary header of the file on unit `lu` is not one of its
// maps (the file is in extension form: its maps are the extensions), so
// that map 0 names a header of its own; false for a plain image, whose map
// 1 is the primary image, and for a unit not indexed as a FITS file.
bool primary_header_apart(int lu);

// True when the file on `lu` is in extension form and its primary header
// holds an image of its own: NAXIS 1 to 3, every axis at least one pixel, a
// data format, a sound header, and declared data that are exactly those
// pixels.  Map 0 is then that image: the tests that move pixels offer it
// beside the extensions.  False for a plain image (whose image is map 1),
// for an empty primary header and for a unit not indexed as a FITS file.
bool primary_image_apart(int lu);

// The lowest map whose pixels may be chosen on `lu`: 0 when the primary
// header holds an image apart from the extensions, 1 otherwise.
std::int32_t first_pixel_map(int lu);

// Closes the unit (keeping the file), blanks its file name and clears its
// quiet flag.  The rest of the unit's index stays until the next
// get_fits_info.  A unit that is not connected: only the name and flag.
void closefits(int lu);

// How every path names a file cut short inside the data of map `map`:
// "The file ends before the data of map N".
std::string truncation_text(int map);

// How the index names a map whose header declares more data than any file
// can hold (the size overflows 64 bits, or the data would end beyond the
// last offset a file can have): "The data size declared in the header of
// map N is too large for any file" ("in the primary header" for map 0).
// Such a map is indexed as one whose data size is unknown.
std::string too_large_text(int map);

// The warning (level 0) that the value of `keyword` in the header of map
// `map` cannot be read and that the default is used instead.
void warn_unreadable_value(std::string_view keyword, int map);

// Convenience questions on the index (no file access).
// True when pixel rows and areas may be read and written on the map: the
// unit is indexed, the map lies within 0..map count, its header is the
// primary header or an IMAGE extension and is not damaged, it has at least
// one axis and its BITPIX has a data format.
bool map_holds_pixels(int lu, int map);
// The data format of a map from its BITPIX and COMPLEX flag.
std::optional<DataFormat> map_format(int lu, int map);

}  // namespace fits
