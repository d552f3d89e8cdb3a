// Data units to inches of the frame, as the curve, error-bar and histogram
// routines convert them, in 32-bit arithmetic and this order of operations.
#pragma once

#include <span>

#include "graph/curves.hpp"

namespace graph {

// The scale a curve is drawn with: the first values stored at row nn - 1
// of its columns and the data per inch of each axis.
struct CurveScale {
  float fx = 0.0f;
  float dxi = 1.0f;
  float fy = 0.0f;
  float dyi = 1.0f;
};
// nn must lie within both spans (checked by the callers).
CurveScale curve_scale(std::span<const float> x, std::span<const float> y, int nn,
                       const CurveFrame& frame);
// Whether the scale places points at all: finite first values and finite,
// non-zero data per inch.
bool places_points(const CurveScale& scale);

float to_inches_x(float value, const CurveScale& scale, const CurveFrame& frame);
float to_inches_y(float value, const CurveScale& scale, const CurveFrame& frame);
// The same from the distance to the first value (value - first), for
// positions worked out relative to it.
float offset_inches_x(float offset, const CurveScale& scale, const CurveFrame& frame);
float offset_inches_y(float offset, const CurveScale& scale, const CurveFrame& frame);

// Onto the frame edges (no tolerance).
float clamp_x(float x, const CurveFrame& frame);
float clamp_y(float y, const CurveFrame& frame);

// Within the frame with 0.003 inch to spare on every side.
bool inside_frame(float x, float y, const CurveFrame& frame);

// A value that can be drawn: neither the end marker nor NaN or infinite.
bool drawable(float v);

}  // namespace graph
