// The branch of openfits that writes to an existing FITS file: choosing one
// of its maps, or appending new maps after its last one.  A plain single
// image is first rewritten into extension form; a file already in extension
// form (one map included) gets its new maps appended as they are.  The
// growth is one fail-safe rewrite: on any failure the file is left as it
// was.  A file that is not a usable FITS file is never changed.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixed_text.hpp"

namespace fits {

// See open_write.hpp for the arguments.
void add_fits_maps(int lu, std::int32_t& old, const std::string& name, std::int32_t map_preset,
                   std::int32_t plane_preset, std::int32_t& nmaps, std::int32_t& nplanes,
                   std::int32_t& ncols, std::int32_t& nrows, support::FixedText<3>& format,
                   std::int32_t& ierr);

}  // namespace fits
