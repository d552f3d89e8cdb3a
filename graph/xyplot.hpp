#pragma once
// The x-y graph driver: one call draws a page of up to 1000 curves with two
// scaled axes and a title on every selected device, runs the cursor command
// loop on a graphics device when asked, and ends (or keeps) the page.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace graph {

// Curve i (0-based here) is column i of x and y, each column ndim rows long
// (column-major).  Rows ndim-4 .. ndim-1 (0-based) of column 0 are the axis
// control words; rows ndim-2 and ndim-1 of every column receive the page's
// scale.  npts, style, inc, mode, ish and icolor hold nplot elements.
// Counts that do not fit the spans are refused (level -3, nothing drawn).
//
// Written back: the control words and scale rows of x and y, the answers to
// "INVERT=" in invert, fill styles into ish, colours into icolor.
void xyplot(std::span<float> x, std::span<float> y, std::int32_t ndim,
            std::int32_t nplot, std::span<const std::int32_t> npts,
            std::span<const std::int32_t> style,
            std::span<const std::int32_t> inc,
            std::span<const std::int32_t> mode, std::span<std::int32_t> ish,
            std::array<bool, 2>& invert, std::span<std::int32_t> icolor,
            std::int32_t prompt, std::int32_t inter, std::string_view xlabel,
            std::string_view ylabel, std::string_view title,
            std::string_view devs, std::int32_t keep);

}  // namespace graph
