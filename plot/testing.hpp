// Seams for the unit tests of the plot layer and its back-ends.
#pragma once

#include <functional>
#include <memory>

#include "plot/backend.hpp"

namespace plot {

// Every global record of the plot layer back to program start: registry,
// letters and opening flags, attributes, record buffers, availability
// lists, text modes, the terminal driver, the cursor state `where` keeps,
// and every back-end object dropped (the next use makes a new one through
// make_backend, or uses one installed below).  The test seams go back to
// the real thing: router tap off, terminal bytes and pauses real again.
void reset_for_tests();

// Puts `backend` in place of the factory's object for its family until the
// next reset.
void install_backend_for_tests(std::unique_ptr<Backend> backend);

// Sees every record plt_write receives, before it is routed (nullptr: off).
using RouterTap = std::function<void(const RoutedRecord&)>;
void set_router_tap(RouterTap tap);

// Sees every call of plot and plot_lu with its arguments, before the
// position is turned into record units (nullptr: off).
using PenTap = std::function<void(float x, float y, int ipen)>;
void set_pen_tap(PenTap tap);

}  // namespace plot
