// Loading an image held in memory into the display's frame buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace display {

enum class LoadMode : std::int32_t { block = 0, row = 1 };

// The display level 0-200 of pixel value v for the scaling (zmin, step):
// (v - zmin) / step to the nearest whole level (block mode) or truncated
// (row mode).  NaN gives 0; a step of 0 gives 0 up to zmin and 200 above.
std::uint8_t display_level(float v, float zmin, float step, LoadMode mode) noexcept;

// Places IMAGE (nx columns by ny rows, first row at the bottom) as display
// map `map` with its lower-left corner at frame column x0 and frame row y0
// (counted from the top), levels scaled so that zmin is 0 and zmax 199,
// named `name`; mode 0 sends blocks of whole frame rows, 1 one packet per
// image row, any other mode no pixels.  Only what lies inside the frame is
// sent; a map outside 1-16 is refused.
void saoload(std::span<const float> image, std::int32_t nx, std::int32_t ny, std::int32_t x0,
             std::int32_t y0, float zmin, float zmax, std::string_view name, std::int32_t map,
             std::int32_t mode);

}  // namespace display
