#pragma once
// One page of the graph driver, in three steps: the device step (which
// devices, "DEVICES=" when the call names none), the page itself (scales,
// devices opened, axes, histograms, curves, title), and the end of the
// page.  The cursor commands that redraw run the page step again.

#include "graph/call.hpp"
#include "graph/curves.hpp"

namespace graph {

// Takes the device codes of the call, asks "DEVICES=" when it names none
// (or prompts, or after the command I), and registers the devices.
void device_step(const Call& call);

// Draws the page from its scaling step; leaves the plot origin at the
// page's origin and the page's scale in xyplot_facts.scale.
void draw_page(const Call& call);

// Pen 18, then (unless the call keeps the page) the origin moved back and
// the end of the page.
void end_page(const Call& call);

// The frame the curves of the page are drawn into.
CurveFrame page_frame(const Call& call);

}  // namespace graph
