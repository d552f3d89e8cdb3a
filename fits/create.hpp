// Creating a FITS file on a unit (the branch of openfits for writing to a
// file that does not exist yet), and the pieces that adding maps shares with
// it: the headers of new maps, the data size of a map and the questions for
// counts, sizes and the data format.
//
// A file of one map is a plain image: its header, then its data.  A file of
// several maps is a primary header without data (NAXIS 0, EXTEND T)
// followed by one IMAGE extension per map.  Every new header fits in one
// record; data records are zero-filled.  The file is written whole and
// checked before it is kept: any failure removes it again.  Ctrl-C, Ctrl-\,
// SIGTERM and SIGHUP wait while it is written; one that arrived then ends the
// program (status 1), saying that the new file was completed first (or
// removed, after a failure).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fits/index.hpp"
#include "support/fixed_text.hpp"

namespace fits {

// The branch of openfits that creates `name` on `lu` (see open_write.hpp
// for the arguments).  When the file cannot be created, or its records
// cannot be written, the failure is reported, IERR is 2, the unit is left
// unconnected and no further question is asked.
void create_fits_file(int lu, const std::string& name, std::int32_t map_preset,
                      std::int32_t plane_preset, std::int32_t& nmaps, std::int32_t& nplanes,
                      std::int32_t& ncols, std::int32_t& nrows, support::FixedText<3>& format,
                      std::int32_t& ierr);

// --- shared with adding maps -----------------------------------------------

// The cards of the primary header of a file of several maps: SIMPLE, BITPIX,
// NAXIS 0, EXTEND, END.
std::vector<std::string> primary_header_cards(DataFormat format);

// The cards of an image header: the one header of a plain image (SIMPLE ...)
// or an extension (XTENSION ... PCOUNT, GCOUNT), with CTYPE3 'COMPLEX ' for
// the complex formats, END last.
std::vector<std::string> image_header_cards(DataFormat format, std::int32_t ncols,
                                            std::int32_t nrows, std::int32_t nplanes,
                                            bool extension);

// The cards as whole 2880-byte records, blank after the last card.
std::string header_block(const std::vector<std::string>& cards);

// Data records of a map of that size: (bytes - 1) / 2880 + 1, so that a
// map of 0 bytes still has one record.  nullopt when the map is too large
// to be held (beyond 2^53 bytes, so that
// the sizes and offsets of 256 such maps stay within 64 bits).
std::optional<std::int64_t> data_records_per_map(DataFormat format, std::int32_t ncols,
                                                 std::int32_t nrows, std::int32_t nplanes);

}  // namespace fits
