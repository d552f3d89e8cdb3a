// Seams for the unit tests of the plot layer and its back-ends.
#pragma once

#include <functional>
#include <memory>

#include "plot/backend.hpp"

namespace plot {

// Everything of the plot layer back to program start: registry, flags,
// attributes, record buffers, availability lists, terminal driver and text
// modes; every back-end object is dropped (the next use makes a new one
// through make_backend, or uses one installed below).
void reset_plot_layer_for_tests();

// Puts `backend` in place of the factory's object for its family until the
// next reset.
void install_backend_for_tests(std::unique_ptr<Backend> backend);

// Sees every record plt_write receives, before it is routed (nullptr: off).
using RouterTap = std::function<void(const RoutedRecord&)>;
void set_router_tap(RouterTap tap);

}  // namespace plot
