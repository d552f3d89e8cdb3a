// World coordinates along one axis of a map: the axis description cards
// CTYPEn, CRPIXn, CRVALn, CDELTn and NAXISn (n = 1 for columns, 2 for
// rows) read as the coordinate of the first and last pixel and the step per
// pixel, or written from them.
//
// Pixel p of an axis is centred at coordinate p + 0.5: a CRPIXn of 1.5 puts
// the reference value on the centre of pixel 1.  A header without the cards
// describes the pixel centres themselves ("PIXEL", first pixel 1.5, step 1).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fitstool {

inline constexpr std::size_t axis_type_length = 50;

// Read mode (mode not 0): CTYPE := the axis type (CTYPEn, default "PIXEL",
// one leading blank removed), X0 := world coordinate of pixel 1, XN := of
// the last pixel, DX := step per pixel.  An axis whose step is 0 or whose
// values are not finite gives a warning and the pixel centres.
// Write mode (mode 0): writes CTYPEn, CRPIXn = 1.5, CRVALn = X0 and
// CDELTn = DX with the units of the axis type as comments; XN is not used.
// axis: 1 columns, 2 rows; any other value keeps the axis of the last call
// (1 before the first).
void binvalfits(int lu, int mapn, std::span<char> ctype, float& x0, float& xn, float& dx, int mode,
                int axis);

// "CTYPE1  ": the card name of an axis, blank-padded to 8 characters so
// that CTYPE1 does not also match CTYPE10.
std::string axis_card(std::string_view stem, int axis);

// The units written as comments of CRVALn and CDELTn for an axis type
// (compared blank-padded as a whole); blank for a type not in the table.
struct AxisUnits {
  std::string_view value;
  std::string_view per_pixel;
};
AxisUnits axis_units(std::string_view axis_type) noexcept;

// World coordinate of pixel p: X0 + DX * (p - 1) in 32-bit floating point.
inline float world_coordinate(float x0, float dx, std::int64_t pixel) noexcept {
  return x0 + dx * static_cast<float>(pixel - 1);
}

// x := the world coordinates of pixels first, first + 1, ... (x.size() of
// them).  When one of them is not finite, warns and gives the pixel
// centres instead (first + 0.5, ...), and returns false.
bool world_coordinates(std::span<float> x, float x0, float dx, std::int64_t first, int axis);

// The warning given when an axis falls back to the pixel centres.
void warn_pixel_centres(int axis);

// Tests: the axis binvalfits last chose back to 1 (part of
// fitstool::reset_for_tests).
void reset_world_coordinates_for_tests();

}  // namespace fitstool
