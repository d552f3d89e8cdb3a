// Test 8: simple arithmetic on one plane of one map, v -> (v + bias) *
// factor, done on a working copy and kept by Save or Save As.
#pragma once

#include <cstdint>
#include <span>

namespace fitstool {

// The new physical values of one row: (v + bias) * factor, the sum and the
// product each rounded to the row's precision, for every value but those
// equal to `blank` (the physical value of BLANK pixels, when the map has
// BLANK), which stay as they are.
void add_and_scale(std::span<double> row, double bias, double factor, const double* blank);
void add_and_scale(std::span<float> row, float bias, float factor, const float* blank);

// Test 8 of the menu.  False when it ended without doing what was asked.
bool arithmetic_fits_simple();

}  // namespace fitstool
