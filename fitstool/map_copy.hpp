// Test 10 (copies of maps between files) and the dialogues with which the
// operations choose their input maps and make their output maps.
//
// Every output is written so that nothing half-done is ever left: a new
// file is created exclusively (an existing file of that name is never
// touched) and removed again when it cannot be completed; an existing file
// grows through one fail-safe rewrite (fits/file_growth) that covers the
// rewrite of a plain image into extension form, every appended map and
// every pixel written, so that on any failure it is byte-identical to what
// it was.  Ctrl-C, Ctrl-\, SIGTERM and SIGHUP wait while a file is being
// written.
// Headers and data that do not change are copied as bytes in large chunks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "support/fixed_text.hpp"

namespace fitstool {

inline constexpr int input_unit = 11;
inline constexpr int output_unit = 12;

// Chosen map numbers in the order chosen; the entry after the last one
// holds the integer end marker when fewer than 256 are chosen.
using MapList = std::array<std::int32_t, fits::max_maps>;

// What the caller will do with the chosen maps.
enum class MapUse {
  records,  // copy their records (any extension)
  pixels,   // move their pixels: only whole, readable images may be chosen
};

// Opens the input file on `lu` ("FILE_IN=" when `filename` is blank) and
// lets the user choose maps ("MAPS_IN=", default all, when the file has
// several).  ierr: 0; 1 or 2 from openfits; 1 when a chosen map does not
// exist (reported, one line per entry) or, for MapUse::pixels, when the
// only map of the file holds no readable pixels.  Entries below 1, and for
// MapUse::pixels maps without readable pixels, are refused and asked again.
// On any error the file is closed again.
void get_input_fits_maps(int lu, support::FixedText<80>& filename, MapList& maps,
                         std::int32_t& nmaps, std::int32_t& ierr,
                         MapUse use = MapUse::records);

// One map to be made by get_output_fits_maps.
struct NewMap {
  fits::DataFormat format = fits::DataFormat::R4;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t planes = 1;
  // Cards placed before END in the new header (80 characters each).
  std::vector<std::string> cards;
};

// The output maps of an operation, from their creation to the commit.  The
// data of new maps read as zeros until written.  When the object goes out
// of scope without a successful finish(), the output is put back: a new
// file is removed, an existing one made byte-identical to before.
class OutputMaps {
 public:
  OutputMaps();
  ~OutputMaps();
  OutputMaps(const OutputMaps&) = delete;
  OutputMaps& operator=(const OutputMaps&) = delete;

  // The output map number of the k-th requested map (from 0).
  std::int32_t map_number(std::size_t k) const;
  // Writes `bytes` (stored pixels) at `offset` bytes from the start of the
  // data of the k-th map.  Refuses to write beyond its declared data.
  std::error_code write_data(std::size_t k, std::int64_t offset, std::span<const std::byte> bytes);
  // Pushes everything to the disk and keeps it.  0, or 2 after a reported
  // failure (the output is then put back).
  int finish();
  // Gives the output up after a failure of the operation: a failed write is
  // reported, and the output is put back (which is said).
  void cancel();

  struct State;

 private:
  friend int get_output_fits_maps(int, support::FixedText<80>&, std::span<const NewMap>,
                                  OutputMaps&, bool);
  std::unique_ptr<State> state_;
};

// Creates the output maps on `lu` ("FILE_OUT=" when `filename` is blank): a
// new file of the maps (one map: a plain image; several: a primary header
// and one IMAGE extension each), or the maps appended to an existing file
// (a plain image is rewritten into extension form first).  With
// `choose_map` (one map requested), the user may instead name an existing
// map of an existing file ("MAP=", default one after the last); it must
// have the same size, plane count and format, and its CHECKSUM and DATASUM
// cards are blanked.  Returns 0 with `out` ready for writing; 1 when the
// file is already open; 2 after any other reported failure (nothing then
// exists or has changed).
int get_output_fits_maps(int lu, support::FixedText<80>& filename, std::span<const NewMap> maps,
                         OutputMaps& out, bool choose_map = false);

// Copies the chosen maps of the open, indexed unit `lu_in` to a new file,
// or appends them to an existing one, on `lu_out` ("FILE_OUT=" when
// `filename` is blank).  ierr: set to 1 when the output is already open
// or cannot be opened or used, 2 when a record cannot be read or written;
// otherwise left as passed in.  On failure no new file exists and an
// existing one is unchanged.  On return lu_out is connected to the output
// when it exists; callers close both units.
void copy_fits_records(int lu_in, int lu_out, support::FixedText<80>& filename,
                       const MapList& maps, std::int32_t nmaps, std::int32_t& ierr);

// Test 10 of the menu.  False when it ended without doing what was asked.
bool copy_fits_maps();

// --- shared by the operations ------------------------------------------------

// The cards of map `map`'s header up to and including END (control bytes
// as blanks).  False after a reported read failure or when no END is found.
bool read_header_cards(int lu, int map, std::vector<std::string>& cards);

// The cards among `cards` whose keyword is BSCALE, BZERO or BLANK, as they
// stand: what a copy of the stored values needs to keep their meaning.
std::vector<std::string> scaling_cards(const std::vector<std::string>& cards);

// Bytes of the stored pixels of a map of this size (pixel_bytes x columns
// x rows x planes); nothing when a factor is negative or the product does
// not fit in 64 bits.
std::optional<std::int64_t> pixel_bytes_of(std::int64_t pixel_bytes, std::int64_t columns,
                                           std::int64_t rows, std::int64_t planes);

// Whether the map's stored pixels can be read whole: an image with a data
// format, at least one pixel on every axis, whose file holds all its
// declared data.
bool map_pixels_readable(int lu, int map);

// Why the pixels of `map` have no values: an integer map whose BSCALE is 0
// (a damaged header) gives every stored integer the same value, and none
// can be written.  Empty for any other map.  The tests that move pixels
// refuse such a map before they make anything.
std::string unscaled_map_refusal(const fits::MapInfo& map);

// Reads `bytes.size()` bytes of the data of `map` at `offset` from its
// first data byte.
std::error_code read_map_data(int lu, int map, std::int64_t offset, std::span<std::byte> bytes);

// A line written to the dialogue log and the terminal as it stands.
void log_and_show(std::string_view line);

}  // namespace fitstool
