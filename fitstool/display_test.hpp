// Test 4: one plane of one map of a FITS file shown on the image display,
// then the display's colour tables switched until Q.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fitstool {

// The whole test: file, map and plane, frame buffer, load, command loop.
// Returns only when the data format of the map cannot be found.
void fits_to_sao();

// Fills `image` (nxd x nyd, column index fastest) with every nb-th pixel of
// every nb-th row of plane `plane` of map `map` of unit `lu` (ncol x nrow),
// asks the intensity range and loads it as display map 1, centred.
void fits_to_sao1(std::span<float> image, std::int32_t ncol, std::int32_t nrow, std::int32_t nxd,
                  std::int32_t nyd, std::int32_t nb, std::int32_t map, std::int32_t plane, int lu,
                  std::string_view name, std::string_view format);

// The smallest and largest finite value of `values` (1.0E38 and -1.0E38
// when there is none): the default of an intensity range.
struct ValueRange {
  float low = 1.0e38f;
  float high = -1.0e38f;
};
ValueRange finite_range(std::span<const float> values, ValueRange so_far = {});

// Asks "MINIMUM_MAXIMUM=" with `defaults` until two values with a usable
// scale (different, and a finite step) are given; `heading`, when not
// empty, is printed before every asking.
ValueRange ask_intensity_range(ValueRange defaults, std::string_view text,
                               std::string_view heading = {});

}  // namespace fitstool
