// The record router: every plot record passes through plt_write, which
// hands it to the devices of the registry from the last selected to the
// first, each device family at most once per record.
#pragma once

#include <cstdint>
#include <span>

#include "plot/record.hpp"

namespace plot {

// rec: the record; hdr and has_header: the text header of text and symbol
// records; text: the characters (nchar of them are used); lu: the target
// unit (the plot record file is written on this unit; 7: not written).
void plt_write(const PlotRecord& rec, const TextHeader& hdr, bool has_header,
               std::span<const char> text, int nchar, int lu);

}  // namespace plot
