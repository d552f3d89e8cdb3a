// The write branch of openfits (OLD = 0): creating a new file, or adding
// maps to / choosing a map of an existing one.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixed_text.hpp"

namespace fits {

// Entered by openfits after its frame has settled the file name: `name` is
// the file name without trailing blanks (already stored in the unit's file
// name and in dfile); no unit is connected to that file; `exists` tells
// whether a file of that name exists.  `lu` lies in 11-20 (it may still be
// connected to another file: connecting it closes that one first).  ierr is
// 0 on entry.  The remaining arguments are those of openfits: mapn and
// planen are the caller's presets (the chosen map and plane go to the
// globals fits::mapn and fits::planen); old is set to 1 when an existing
// file is opened.
void openfits_write(int lu, std::int32_t& old, const std::string& name, bool exists,
                    std::int32_t mapn, std::int32_t planen, std::int32_t& nmaps,
                    std::int32_t& nplanes, std::int32_t& ncols, std::int32_t& nrows,
                    support::FixedText<3>& format, std::int32_t& ierr);

}  // namespace fits
