#include "graph/color_prompts.hpp"

#include <algorithm>
#include <array>

#include "plot/attributes.hpp"
#include "support/dialogue.hpp"
#include "support/messages.hpp"
#include "support/value_lists.hpp"

namespace graph {

namespace {

// The last colour answer, kept from question to question.
std::array<std::int32_t, 3> colour_answer{};

}  // namespace

void color_input(std::int32_t& ic, std::string_view keyword, std::string_view text) {
  support::usrinp(colour_answer, 0, keyword, text);
  switch (support::inel(colour_answer, 3)) {
    case 1:
      ic = colour_answer[0];
      break;
    case 3:
      plot::color_24_triplet(ic, colour_answer[0], colour_answer[1], colour_answer[2], 1);
      break;
    default:
      support::error(-1, "Wrong number of entries in color_input");
      break;
  }
}

void xyplot_f(std::span<std::int32_t> work, int nplot, std::span<std::int32_t> ish) {
  const auto curves = std::min({static_cast<std::size_t>(std::max(nplot, 0)), work.size(),
                                ish.size()});
  if (curves == 0) return;
  for (std::size_t k = 0; k < curves; ++k) work[k] = ish[k] & 255;
  support::usrinp(work.first(curves), 1, "FILL_STYLE=",
                  "Enter the fill style for each plot:  (default = previous)");
  for (std::size_t k = 0; k < curves; ++k) {
    // A shorter answer ends with the end marker: the curves not named keep
    // their styles.
    if (work[k] == support::int_end_marker) break;
    // Added as typed (a style beyond the low byte reaches the higher bits),
    // wrapping in 32 bits.
    ish[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(ish[k] & -256) +
                                       static_cast<std::uint32_t>(work[k]));
  }
}

}  // namespace graph
