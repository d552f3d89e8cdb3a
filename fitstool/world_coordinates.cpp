/*
 * Reads or writes the description of one axis of a map, as the coordinate of the first and last
 * pixel and the step, through binvalfits. The axis a call names is remembered in chosen_axis, so
 * later calls with another axis number use it again. read_axis derives the values from the CRPIX,
 * CRVAL, CDELT and NAXIS cards and falls back to the pixel centres when the result cannot be used.
 * write_axis writes the cards back with the units that unit_table gives for the axis type, and
 * world_coordinates expands a first coordinate and a step into one value per pixel.
 */
#include "fitstool/world_coordinates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "fits/card_readers.hpp"
#include "fits/card_writers.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"

namespace fitstool {
namespace {

// The axis of the last call, 1 or 2.
int chosen_axis = 1;

// Pixel centres of an axis: pixel 1 at 1.5, one per pixel.
constexpr float centre_of_first = 1.5F;
// With a first centre of 1.5 and a step of 1, world_coordinate puts pixel p at p + 0.5.
constexpr float centre_step = 1.0F;

// Units fill a comment field of this many characters.
constexpr std::size_t unit_field = 28;

struct UnitEntry {
  std::string_view type;
  AxisUnits units;
};

// axis_units scans this table in order and takes the first entry whose type matches the whole
// blank-padded axis type.
constexpr std::array<UnitEntry, 14> unit_table{{
    {"PIXEL", {"pixels", "pixels"}},
    {"LAMBDA", {"meters", "meters/pixel"}},
    {"WAVEL(M)", {"meters", "meters/pixel"}},
    {"LOGLAMBDA", {"log(meters)", "log(meters)/pixel"}},
    {"WAVELENGTH", {"Angstroms", "Angstroms/pixel"}},
    {"WAVELENGTH(A)", {"Angstroms", "Angstroms/pixel"}},
    {"WAVEL(A)", {"Angstroms", "Angstroms/pixel"}},
    {"LOG(WAVEL(A))", {"log(Angstroms)", "log(Angstroms)/pixel"}},
    {"FREQUENCY", {"hertz", "hertz/pixel"}},
    {"FREQ", {"hertz", "hertz/pixel"}},
    {"LOG(FREQ)", {"log(hertz)", "log(hertz)/pixel"}},
    {"SPATIAL FREQUENCY", {"pixel pairs/pixel", "pixel pairs/pixel/pixel"}},
    {"LOG(SPATIAL FREQ)", {"log(pixel pairs)/pixel", "log(pixel pairs/pixel)/pixel"}},
    {"ANGLE", {"arc sec", "arc sec/pixel"}},
}};

// Copies the value, blank-padded to the length of the caller's text, into that text.
void fill(std::span<char> text, std::string_view value) {
  const std::string v = support::padded(value, text.size());
  std::copy(v.begin(), v.end(), text.begin());
}

// Example: CRPIX 3.5, CRVAL 10, CDELT 2 and NAXIS 5 give x0 = 10 - (3.5 - 1.5) * 2 = 6 and xn = 6
// + 4 * 2 = 14; a header without these cards gives x0 = 1.5 and dx = 1.
void read_axis(int lu, int mapn, int axis, std::span<char> ctype, float& x0, float& xn, float& dx) {
  // The type, read into the caller's text; a value read with one leading
  // blank (" FREQ") loses that blank.
  support::FixedText<axis_type_length> type;
  fits::chfitsmhv(type, lu, mapn, axis_card("CTYPE", axis), "PIXEL");
  std::string_view value = type.view();
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  fill(ctype, value);

  const float crpix = fits::r4fitsmhv(lu, mapn, axis_card("CRPIX", axis), 1.5F);
  const float crval = fits::r4fitsmhv(lu, mapn, axis_card("CRVAL", axis), 1.5F);
  dx = fits::r4fitsmhv(lu, mapn, axis_card("CDELT", axis), 1.0F);
  const std::int32_t naxis = fits::i4fitsmhv(lu, mapn, axis_card("NAXIS", axis), 0);

  x0 = crval - (crpix - 1.5F) * dx;
  // A NAXIS of 0 makes last -1, so xn comes out one step before x0.
  const double last = static_cast<double>(naxis) - 1.0;
  xn = static_cast<float>(static_cast<double>(x0) + last * static_cast<double>(dx));

  // A step of 0 puts every point on one x, and a value that is not finite
  // cannot be scaled: the pixel centres serve instead.
  if (dx == 0.0F || !std::isfinite(x0) || !std::isfinite(xn) || !std::isfinite(dx)) {
    warn_pixel_centres(axis);
    fill(ctype, "PIXEL");
    x0 = centre_of_first;
    dx = centre_step;
    // The fallback last pixel is 1.5 + (NAXIS - 1); for NAXIS 5 that is 5.5.
    xn = static_cast<float>(static_cast<double>(centre_of_first) + last);
  }
}

void write_axis(int lu, int mapn, int axis, std::string_view ctype, float x0, float dx) {
  const AxisUnits units = axis_units(ctype);
  const std::string value_unit = support::padded(units.value, unit_field);
  const std::string step_unit = support::padded(units.per_pixel, unit_field);
  // CRPIX is always written as 1.5, so CRVAL holds x0 itself, and read_axis gets the same x0 back
  // because (1.5 - 1.5) * dx is 0.
  fits::wrfitsmhst(lu, mapn, axis_card("CTYPE", axis), support::trim_right(ctype), "C", value_unit,
                   0);
  fits::wrfitsmhv(lu, mapn, axis_card("CRPIX", axis), 1.5, "R4",
                  support::padded("pixels", unit_field), 0);
  fits::wrfitsmhv(lu, mapn, axis_card("CRVAL", axis), x0, "R4", value_unit, 0);
  fits::wrfitsmhv(lu, mapn, axis_card("CDELT", axis), dx, "R4", step_unit, 0);
}

}  // namespace

// For example, stem "CRPIX" and axis 2 give "CRPIX2  ".
std::string axis_card(std::string_view stem, int axis) {
  return support::padded(std::string(stem) + std::to_string(axis), 8);
}

AxisUnits axis_units(std::string_view axis_type) noexcept {
  for (const auto& e : unit_table) {
    if (support::equal_padded(e.type, axis_type)) return e.units;
  }
  return {"", ""};
}

void warn_pixel_centres(int axis) {
  support::error(0, "The world coordinates of axis " + std::to_string(axis) +
                        " are unusable (step 0 or not finite): pixel centres are plotted");
}

void binvalfits(int lu, int mapn, std::span<char> ctype, float& x0, float& xn, float& dx, int mode,
                int axis) {
  // An axis other than 1 or 2 leaves chosen_axis as the last valid call set it.
  if (axis == 1 || axis == 2) chosen_axis = axis;
  if (mode != 0) {
    read_axis(lu, mapn, chosen_axis, ctype, x0, xn, dx);
  } else {
    // The whole span goes in, trailing blanks included; write_axis trims them for the card value.
    write_axis(lu, mapn, chosen_axis, std::string_view(ctype.data(), ctype.size()), x0, dx);
  }
}

// One non-finite value replaces the whole array with pixel centres; for example, first = 3 then
// gives 3.5, 4.5 and so on.
bool world_coordinates(std::span<float> x, float x0, float dx, std::int64_t first, int axis) {
  bool finite = true;
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = world_coordinate(x0, dx, first + static_cast<std::int64_t>(i));
    finite = finite && std::isfinite(x[i]);
  }
  if (finite) return true;
  warn_pixel_centres(axis);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = world_coordinate(centre_of_first, centre_step, first + static_cast<std::int64_t>(i));
  }
  return false;
}

void reset_world_coordinates_for_tests() { chosen_axis = 1; }

}  // namespace fitstool
