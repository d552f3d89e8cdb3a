// xyplot: the one entry point of the graph driver.

#include "graph/xyplot.hpp"

#include <optional>

#include "graph/call.hpp"
#include "graph/cursor_loop.hpp"
#include "graph/dialogue.hpp"
#include "graph/entry.hpp"
#include "graph/page.hpp"
#include "plot/devices.hpp"

namespace graph {

void xyplot(std::span<float> x, std::span<float> y, std::int32_t ndim, std::int32_t nplot,
            std::span<const std::int32_t> npts, std::span<const std::int32_t> style,
            std::span<const std::int32_t> inc, std::span<const std::int32_t> mode,
            std::span<std::int32_t> ish, std::array<bool, 2>& invert,
            std::span<std::int32_t> icolor, std::int32_t prompt, std::int32_t inter,
            std::string_view xlabel, std::string_view ylabel, std::string_view title,
            std::string_view devs, std::int32_t keep) {
  const Call call{x,      y,      ndim,   nplot,  npts,   style,  inc,    mode,  ish,
                  &invert, icolor, prompt, inter, xlabel, ylabel, title, devs, keep};
  if (!call_fits(call)) return;
  reset_state(call);

  // Dialogue and devices, then pages until the cursor loop ends: a redraw
  // runs the page again, the command I the dialogue and devices first.
  // From the first cursor loop on, a way out of the program other than the
  // loop's own end still finishes the page (LoopSession).
  std::optional<LoopSession> session;
  LoopOutcome next = LoopOutcome::dialogue;
  while (next != LoopOutcome::end && next != LoopOutcome::page_ended) {
    if (next == LoopOutcome::dialogue) {
      axis_dialogue(call);
      device_step(call);
    }
    draw_page(call);
    if (inter != 0 && plot::plotdevques("G*", 1)) {
      if (!session) session.emplace(call);
      next = cursor_loop(call);
    } else {
      next = LoopOutcome::end;
    }
  }
  if (next == LoopOutcome::end) end_page(call);
  if (session) session->finish();
}

}  // namespace graph
