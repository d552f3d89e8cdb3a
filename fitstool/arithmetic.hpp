// Test 8: simple arithmetic on one plane of one map, v -> (v + bias) *
// factor, done on a working copy and kept by Save or Save As.
#pragma once

#include <cstdint>
#include <span>

#include "fits/data_formats.hpp"

namespace fitstool {

// The new values of one row of a floating-point map: (v + bias) * factor,
// the sum and the product each rounded to the row's precision.  A finite
// value whose result the precision cannot hold becomes an infinity (or
// NaN); returns the count of those.
std::int64_t add_and_scale(std::span<double> row, double bias, double factor);
std::int64_t add_and_scale(std::span<float> row, float bias, float factor);

// The same for one row of an integer map, as read in 64 bits: BLANK pixels
// stay as they are, and a result that the map cannot store (outside its
// range, or on BLANK) becomes the value of the nearest stored integer other
// than BLANK.  Returns the count of such results.
std::int64_t add_and_scale(std::span<double> row, double bias, double factor,
                           const fits::IntegerPixels& pixels);

// Test 8 of the menu.  False when it ended without doing what was asked.
bool arithmetic_fits_simple();

}  // namespace fitstool
