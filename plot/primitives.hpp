// The pen-plotter primitives: move and draw in inches, text and marker
// symbols, numbers and the scale factor.  Each call becomes one or two plot
// records sent through the router (router.hpp).
//
// The `plot` family and the `symbol` family each keep one record buffer for
// the whole run: a call writes only the bytes its record kind sets, the
// other data bytes keep what the previous record of that family held.
// The plain routines send to the plot record file's unit 79; the `_lu`
// forms to unit `lu` (7: every device but the plot record file).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace plot {

// Named global record `plot_save`: last X and Y of `plot`/`plot_lu`
// (inches, as passed) and the last factor.
struct PlotSave {
  float x = 0.0f;
  float y = 0.0f;
  float factor = 0.0f;
};
extern PlotSave plot_save;

void plot(float x, float y, int ipen);
void plot_lu(float x, float y, int ipen, int lu);
void factor(float f);
void factor_lu(float f, int lu);
void newpen();
void vwhere(float& x, float& y, float& f);
void plots();

// Text (n >= 0) or a centred marker symbol (n < 0).  For n = 0 `text` is a
// 4-byte word whose fourth byte is the one character; for n < 0 its first
// byte is the symbol number.  Too short a `text` draws nothing.
void symbol(float x, float y, float height, std::span<const char> text, float angle, int n);
void symbol_lu(float x, float y, float height, std::span<const char> text, float angle, int n,
               int lu);

// The value as text: ndec <= 0 an integer (0: followed by a point; < -1:
// the last |ndec|-1 digits dropped), ndec > 0 fixed point or exponent form.
void number(float x, float y, float height, double value, float angle, int ndec);
void number_lu(float x, float y, float height, double value, float angle, int ndec, int lu);

// The text `number` draws (leading blanks dropped, the digit cut of
// ndec < -1 applied; for ndec = 0 without the point).
std::string number_text(double value, int ndec);

// Tests: record buffers, remembered units and plot_save back to zero.
void reset_primitives_for_tests();

}  // namespace plot
