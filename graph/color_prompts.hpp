// The colour and fill-style questions of the cursor commands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace graph {

// Asks for one colour, one 24-bit value or red, green, blue; ic keeps its
// value when the answer is refused.
void color_input(std::int32_t& ic, std::string_view keyword, std::string_view text);

// "FILL_STYLE=": the low byte of each of the first nplot words of ish
// becomes the style typed for that curve; curves not named keep theirs.
// work holds at least nplot words of scratch.
void xyplot_f(std::span<std::int32_t> work, int nplot, std::span<std::int32_t> ish);

}  // namespace graph
