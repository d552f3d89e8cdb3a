// Data curves of a graph page: polylines and marker symbols, converted from
// data units to inches through the scale stored at the end of each column.
#pragma once

#include <cstdint>
#include <span>

namespace graph {

// The axis frame curves are drawn into (inches, relative to the plot
// origin) and the scale geometry of both axes.
struct CurveFrame {
  float xorig = 0.0f;
  float yorig = 0.0f;
  float xlen = 6.0f;
  float ylen = 5.0f;
  float xintv = 6.0f;  // interval count along the axis
  float yintv = 5.0f;
  float xlead = 0.0f;  // part of an interval before the first tick
  float ylead = 0.0f;
  bool invert_x = false;
  bool invert_y = false;
};

// One entry of the driver's symbol-override table: `code` is the symbol
// code word of points first .. first + count - 1 of curve `curve` (0: the
// entry and all after it are unused).
struct SymbolOverride {
  std::int32_t curve = 0;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t code = 0;
};
inline constexpr int symbol_override_entries = 100;

// Draws one curve: x and y are its column of nn values (the first value
// and step of the axis at rows nn - 1 and nn), points 1, 1 + inc, ... up to
// npts.  mode 0 a polyline; otherwise a marker at every |mode|-th drawable
// point inside the frame (joined by lines when mode > 0).  ish: bits 0-7
// the marker, bits 8-15 a character drawn instead.  End markers and
// non-finite values are not drawn; a polyline breaks there.
void line(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
          const CurveFrame& frame, std::int32_t mode, std::int32_t ish, float height);

// As `line`, with the symbol code words of the override table entries for
// curve `kplot` in place of ish.
void line_symbl(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
                const CurveFrame& frame, std::int32_t mode, std::int32_t ish, float height,
                std::span<const SymbolOverride> table, int kplot);
// The same with a caller's work array of at least nn code words.
void line_symbl2(std::span<const float> x, std::span<const float> y, int nn, int npts, int inc,
                 const CurveFrame& frame, std::int32_t mode, std::int32_t ish, float height,
                 std::span<std::int32_t> work, std::span<const SymbolOverride> table, int kplot);

}  // namespace graph
