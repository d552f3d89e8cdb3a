// Test 11: chosen planes of several maps of one size, stacked as the planes
// of one map of an output file (a new file, a map added to an existing one,
// or an existing map of the same size, plane count and format).
//
// Pixels move as values (each input's BSCALE and BZERO applied, the
// output's taken off); maps of 32-bit integers or 64-bit floating point go
// through 64-bit values, so that every stored value carries over exactly
// when the formats and scalings agree.
#pragma once

namespace fitstool {

// Test 11 of the menu.  False when it ended without doing what was asked.
bool fits_maps_to_planes();

}  // namespace fitstool
