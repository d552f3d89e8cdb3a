// Connecting a FITS file to a FITS unit: the file name dialogue, the choice
// between reading and writing, the header index, and the choice of map and
// plane.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/fixed_text.hpp"

namespace fits {

// What the caller of the read path does with the map it chooses.
enum class MapUse {
  any,     // its header or its pixels: MAP= takes any map 0 .. map count; a
           // map that is not an image is reported (IERR 2)
  pixels,  // its pixels: MAP= takes only the maps 1 .. map count whose
           // pixels the row and area routines move, and refuses the others
           // (map 0, tables, maps without an image) with a message
  header,  // only its header: any map 0 .. map count, whatever its data;
           // MAP= is asked also when a single extension follows the primary
           // header, so that the primary header may be chosen
};

// Opens a FITS file on unit `lu` (11-20; any other unit is a fatal error).
//
//   old       not 0: read an existing file; 0: write (create the file, or
//             add maps to / choose a map of an existing one; old becomes 1)
//   keyword   prompt keyword of the file question: its characters up to and
//             including the first "=" ("FILE=")
//   filename  the file name; all blanks to have it asked (it then receives
//             the answer)
//   mapn      map preset: 0 lets the user choose; otherwise the map to use
//   planen    plane preset: 0 lets the user choose; otherwise the plane
//   nmaps, nplanes, ncols, nrows, format
//             the file's map count and the chosen map's planes, columns,
//             rows and data format code (read path: out)
//   use       what the caller does with the map (read path only)
//   ierr      0 success; 1 the file to read does not exist or cannot be
//             used at all (not a FITS file, cannot be opened; the unit is
//             then not connected), or the file is already open; 2 any other
//             failure (the unit stays connected; the caller decides)
//
// The chosen map and plane are left in fits::mapn and fits::planen; the
// file name in dfile and in the unit's fitsfacts_character entry.
void openfits(int lu, std::int32_t& old, std::string_view keyword,
              support::FixedText<80>& filename, std::int32_t mapn, std::int32_t planen,
              std::int32_t& nmaps, std::int32_t& nplanes, std::int32_t& ncols,
              std::int32_t& nrows, support::FixedText<3>& format, std::int32_t& ierr,
              MapUse use = MapUse::any);

}  // namespace fits
