/*
 * Builds plot records for the pen primitives and passes each one to plt_write, using the unit of
 * the latest call. Pen moves, attributes, scale and newpen share one long-lived record buffer;
 * text and markers use a second buffer and a header. plot_lu converts inches to record units,
 * fills the opcode and data words, and then stores the raw position in plot_save. number formats a
 * value through number_text and draws it with symbol_lu, adding a point in a continuation call
 * when ndec is 0. An optional pen tap sees each plot_lu call first; the test reset clears the
 * buffers, the tap and plot_save.
 */
#include "plot/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "plot/attributes.hpp"
#include "plot/coded_messages.hpp"
#include "plot/record.hpp"
#include "plot/router.hpp"
#include "plot/testing.hpp"
#include "support/edit_forms.hpp"
#include "support/numbers.hpp"
#include "support/units.hpp"

namespace plot {

// plot_lu writes x and y here after every call, even when no record was sent (an unplaceable point
// or a rejected pen code). factor_lu writes the factor, and vwhere reads all three.
PlotSave plot_save;

namespace {

// The record buffer and target unit of the `plot` family (plot, plot_lu,
// factor, factor_lu, newpen).
struct PlotFamily {
  PlotRecord record;
  // Unit of the latest plot_lu or factor_lu call. newpen takes no unit, so it sends to whichever
  // unit was stored last (0 before any call).
  int unit = 0;
};
PlotFamily pen_family;

// Optional callback that receives the raw arguments of each plot_lu call before any conversion or
// validation.
PenTap pen_tap;

// The record buffer, header and target unit of the `symbol` family
// (symbol, symbol_lu and, through them, number).
struct SymbolFamily {
  PlotRecord record;
  TextHeader header;
  int unit = 0;
};
SymbolFamily text_family;

// Pen-family records carry no header: has_header is false, with no text and a zero character
// count.
void send_pen_record() {
  static const TextHeader no_header{};
  plt_write(pen_family.record, no_header, false, {}, 0, pen_family.unit);
}

// Keeps the low 16 bits as a two's-complement value: 70000 (0x11170) becomes 4464 (0x1170).
std::int16_t low16(std::int32_t v) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

}  // namespace

void plot(float x, float y, int ipen) { plot_lu(x, y, ipen, support::lu::plot_records); }

void plot_lu(float x, float y, int ipen, int lu) {
  if (pen_tap) pen_tap(x, y, ipen);
  // Stored before the switch, so a later newpen uses this unit even when this call sent nothing.
  pen_family.unit = lu;
  PlotRecord& rec = pen_family.record;
  switch (ipen) {
    case pen::draw:
    case pen::move:
    case pen::draw_new_origin:
    case pen::move_new_origin: {
      const auto px = to_record_units(x);
      const auto py = to_record_units(y);
      if (px && py) {  // a point that cannot be placed draws nothing
        // abs folds -2 into draw and -3 into move. Both data words are set before the record is
        // sent.
        rec.set_opcode(std::abs(ipen) == 2 ? opcode::draw : opcode::move);
        rec.set_word1(*px);
        rec.set_word2(*py);
        send_pen_record();
        // The origin record reuses the coordinate words just written, because only the opcode
        // changes.
        if (ipen < 0) {
          rec.set_opcode(opcode::origin);
          send_pen_record();
        }
      }
      break;
    }
    case pen::line_style:
      rec.set_opcode(opcode::line_style);
      // Each style attribute goes into word1 as its low 16 bits. Word2 keeps whatever the previous
      // pen-family record held.
      rec.set_word1(low16(plot_linestyle));
      send_pen_record();
      break;
    case pen::data_level:
      rec.set_opcode(opcode::data_level);
      rec.set_word1(low16(plot_datalevel));
      send_pen_record();
      break;
    case pen::fill_style:
      rec.set_opcode(opcode::fill_style);
      rec.set_word1(low16(plot_fillstyle));
      send_pen_record();
      break;
    case pen::pen_width:
      rec.set_opcode(opcode::pen_width);
      rec.set_word1(low16(plot_penwidth));
      send_pen_record();
      break;
    case pen::colour:
      rec.set_opcode(opcode::colour);
      // Colours fill all four data bytes as one 32-bit integer.
      rec.set_int_value(plot_color.foreground);
      send_pen_record();
      break;
    case pen::background:
      rec.set_opcode(opcode::background);
      rec.set_int_value(plot_color.background);
      send_pen_record();
      break;
    default:
      // The pens not caught above but listed in opcode_of_pen (1, 4, 7, 9, 10, 13-15, 18, 999,
      // 9999) change only the opcode and resend the old data bytes. Any other code prints the
      // bad-pen message and sends nothing.
      if (const auto op = opcode_of_pen(ipen)) {
        rec.set_opcode(*op);  // data bytes kept
        send_pen_record();
      } else {
        prtmsg(msg_bad_pen, 15);
      }
      break;
  }
  plot_save.x = x;
  plot_save.y = y;
}

void factor(float f) { factor_lu(f, support::lu::plot_records); }

void factor_lu(float f, int lu) {
  pen_family.unit = lu;
  // The scale is stored as the IEEE single bit pattern across all four data bytes.
  pen_family.record.set_opcode(opcode::scale);
  pen_family.record.set_float_value(f);
  send_pen_record();
  plot_save.factor = f;
}

void newpen() {
  // Only the opcode changes: the data bytes and unit remain from the previous pen-family record.
  pen_family.record.set_opcode(opcode::new_pen);
  send_pen_record();
}

void vwhere(float& x, float& y, float& f) {
  x = plot_save.x;
  y = plot_save.y;
  f = plot_save.factor;
}

// Does nothing; the buffers start zeroed as statics.
void plots() {}

void symbol(float x, float y, float height, std::span<const char> text, float angle, int n) {
  symbol_lu(x, y, height, text, angle, n, support::lu::plot_records);
}

void symbol_lu(float x, float y, float height, std::span<const char> text, float angle, int n,
               int lu) {
  // The unit is stored even when one of the checks below returns early.
  text_family.unit = lu;
  const auto h = to_record_units(height);
  const auto a = to_header_angle(angle);
  // A value of exactly 999 in either coordinate continues at the current position: header x and y
  // stay 0 and the continue flag is added to the opcode.
  const bool continues = (x == 999.0f || y == 999.0f);
  std::int16_t hx = 0;
  std::int16_t hy = 0;
  if (!continues) {
    const auto px = to_record_units(x);
    const auto py = to_record_units(y);
    if (!px || !py) return;  // a point that cannot be placed draws nothing
    hx = *px;
    hy = *py;
  }
  // Every early return happens before the record buffer is touched, so a rejected call leaves the
  // buffer's previous bytes intact.
  if (!h || !a) return;

  PlotRecord& rec = text_family.record;
  std::uint8_t op = 0;
  std::span<const char> chars;
  std::int16_t count = 0;
  if (n >= 0) {
    op = opcode::text;
    if (n == 0) {
      if (text.size() < 4) return;
      // For n = 0, text must hold at least four bytes; only the fourth is drawn, as one character.
      chars = text.subspan(3, 1);
      count = 1;
    } else {
      // A count longer than the text draws nothing, so chars never reads past text.
      if (text.size() < static_cast<std::size_t>(n)) return;
      count = low16(n);
      chars = text.first(static_cast<std::size_t>(n));
    }
    rec.set_word2(count);
  } else {
    if (text.empty()) return;
    op = (n == -1) ? opcode::marker : opcode::marker_joined;
    // The symbol number is the first byte sign-extended through signed char, so byte 0xFF gives
    // -1. Markers send no characters.
    rec.set_word2(static_cast<std::int16_t>(static_cast<signed char>(text[0])));
  }
  // The flag is 128, so continued text becomes 132 and a continued single marker becomes 137.
  if (continues) op = static_cast<std::uint8_t>(op + opcode::continue_flag);
  rec.set_opcode(op);
  rec.set_word1(*h);
  // The header is kept in the family even for markers, and it is replaced on every call that gets
  // this far.
  text_family.header = TextHeader{*a, hx, hy};
  // Text sends count characters; markers send a count of 0.
  plt_write(rec, text_family.header, true, chars, n >= 0 ? count : 0, lu);
}

std::string number_text(double value, int ndec) {
  std::string field;
  if (ndec <= 0) {
    // A value without a 32-bit nearest integer (NaN, infinity, beyond the
    // range) does not fit its field: asterisks, never a made-up number.
    const double r = std::round(value);
    // Checks the rounded value, not the value itself, so 2147483647.4 fits but 2147483647.6 does
    // not.
    const bool fits = std::isfinite(r) && r >= -2147483648.0 && r <= 2147483647.0;
    field = fits ? support::format_i(support::nint<std::int32_t>(value), 11) : std::string(11, '*');
  } else {
    const double av = std::fabs(value);
    // Fixed point is used for magnitudes below 10010000 and at least the float nearest 0.0009999,
    // and for exact zero. Everything else uses exponent form with two more digits.
    const bool fixed =
        av < 10010000.0 && (av >= static_cast<double>(0.0009999f) || value == 0.0);
    // More decimals than the field holds give its asterisks either way; the
    // count is bounded first so that ndec + 2 cannot overflow.
    const int decimals = std::min(ndec, 11);
    field = fixed ? support::format_f(value, 11, decimals)
                  : support::format_e(value, 11, decimals + 2);
  }
  // Leading blanks are removed; an all-blank field gives an empty string.
  const auto first = field.find_first_not_of(' ');
  std::string text = first == std::string::npos ? std::string() : field.substr(first);
  if (ndec < -1) {
    // Drops the last -ndec-1 characters. For example, "12345" with ndec -3 keeps 5 - 3 + 1 = 3
    // characters, "123". A negative keep count leaves the text empty.
    const long keep = static_cast<long>(text.size()) + ndec + 1;
    text.resize(keep > 0 ? static_cast<std::size_t>(keep) : 0);
  }
  return text;
}

void number(float x, float y, float height, double value, float angle, int ndec) {
  number_lu(x, y, height, value, angle, ndec, support::lu::plot_records);
}

void number_lu(float x, float y, float height, double value, float angle, int ndec, int lu) {
  const std::string text = number_text(value, ndec);
  // An empty text also skips the trailing point for ndec 0.
  if (text.empty()) return;  // nothing left to draw
  symbol_lu(x, y, height, text, angle, static_cast<int>(text.size()), lu);
  if (ndec == 0) {
    static constexpr char point[] = {'.'};
    // The 999 coordinates place the point immediately after the drawn integer via the continue
    // flag.
    symbol_lu(999.0f, 999.0f, height, point, angle, 1, lu);
  }
}

void set_pen_tap(PenTap tap) { pen_tap = std::move(tap); }

void reset_primitives_for_tests() {
  // Clears the tap as well as the buffers, the remembered units and plot_save.
  pen_tap = nullptr;
  plot_save = PlotSave{};
  pen_family = PlotFamily{};
  text_family = SymbolFamily{};
}

}  // namespace plot
