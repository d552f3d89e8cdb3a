#include "plot/fonts.hpp"

#include <algorithm>

#include "plot/font_tables.hpp"
#include "support/numbers.hpp"

namespace plot {

// It starts at 0, which names marker 0 until some glyph is selected.
SymgenStatic symgen_static;

namespace {

using font_tables::Glyph;

std::span<const std::uint8_t> strokes_of(const Glyph& g) noexcept {
  return std::span<const std::uint8_t>(g.strokes.data(), g.count);
}

// Returns null for codes outside 32..126, so a control byte, DEL or a byte above 126 has no glyph
// and callers see zero strokes.
const Glyph* char_glyph(Font font, unsigned char code) noexcept {
  if (code < font_tables::first_char || code > font_tables::last_char) return nullptr;
  const auto& table = font == Font::greek ? font_tables::greek : font_tables::latin;
  return &table[code - font_tables::first_char];
}

const Glyph* marker_glyph(int number) noexcept {
  if (number < 0 || number >= font_tables::marker_count) return nullptr;
  return &font_tables::markers[static_cast<std::size_t>(number)];
}

// The glyph selected last.  Character codes (32..126) and marker numbers
// (0..13) do not overlap, so the one byte tells which table to read.
const Glyph* current_glyph(Font font) noexcept {
  const int code = symgen_static.current;
  if (const Glyph* g = marker_glyph(code)) return g;
  return char_glyph(font, static_cast<unsigned char>(code));
}

void read_stroke(Font font, std::int32_t i, std::int16_t& x, std::int16_t& y,
                 std::uint8_t& pen) {
  const Glyph* g = current_glyph(font);
  if (g == nullptr || i < 1 || i > g->count) {
    x = 0;
    y = 0;
    pen = 0;
    return;
  }
  const Stroke s = decode_stroke(g->strokes[static_cast<std::size_t>(i - 1)]);
  x = s.x;
  y = s.y;
  pen = s.pen_down ? 1 : 0;
}

// trunc of a 32-bit product, kept in a 16-bit field.
std::int16_t trunc16(float v) noexcept { return support::saturate_cast<std::int16_t>(v); }

}  // namespace

std::span<const std::uint8_t> glyph_strokes(Font font, unsigned char code) noexcept {
  const Glyph* g = char_glyph(font, code);
  return g ? strokes_of(*g) : std::span<const std::uint8_t>{};
}

std::span<const std::uint8_t> marker_strokes(int number) noexcept {
  const Glyph* g = marker_glyph(number);
  return g ? strokes_of(*g) : std::span<const std::uint8_t>{};
}

// The count is the glyph's stroke count; the code is stored even when it has no glyph.
void getsym(unsigned char c, std::int32_t& n) {
  symgen_static.current = c;
  n = static_cast<std::int32_t>(glyph_strokes(Font::latin, c).size());
}

void getsymgr(unsigned char c, std::int32_t& n) {
  symgen_static.current = c;
  n = static_cast<std::int32_t>(glyph_strokes(Font::greek, c).size());
}

// 0xFF is neither a marker number nor a code in 32..126, so later reads give (0, 0) with the pen
// up.
void specsym(std::int16_t k, std::int32_t& n) {
  n = static_cast<std::int32_t>(marker_strokes(k).size());
  // A number without a marker selects nothing that could be read as one.
  symgen_static.current = n > 0 ? static_cast<std::uint8_t>(k) : std::uint8_t{0xFF};
}

void vecsym(std::int32_t i, std::int16_t& x, std::int16_t& y, std::uint8_t& pen) {
  read_stroke(Font::latin, i, x, y, pen);
}

void vecsymgr(std::int32_t i, std::int16_t& x, std::int16_t& y, std::uint8_t& pen) {
  read_stroke(Font::greek, i, x, y, pen);
}

bool is_text_control(unsigned char c) noexcept {
  return c == 2 || c == 8 || c == 9 || c == 10 || c == 11 || c == 12;
}

// For example, from index 1 in a text starting 8, 8, 'A', the loop counts two backspaces and stops
// with index 3 on 'A'. The level, unlike the backspaces, carries over from call to call in state.
TextOffset textcnch(std::span<const std::uint8_t> text, std::int16_t height, std::int16_t n,
                    TextState& state, float sina, float cosa) {
  const std::int32_t count =
      std::min<std::int32_t>(std::max<std::int32_t>(n, 0), static_cast<std::int32_t>(text.size()));
  while (state.index >= 1 && state.index <= count) {
    const unsigned char c = text[static_cast<std::size_t>(state.index - 1)];
    if (!is_text_control(c)) break;
    switch (c) {
      case 2:
      case 8:
        state.backspaces = static_cast<std::int16_t>(state.backspaces + 1);
        break;
      case 9:
      case 12:
        state.font = state.font == Font::latin ? Font::greek : Font::latin;
        break;
      default:  // 10, 11
        state.level = state.level == TextLevel::normal    ? TextLevel::lowered
                      : state.level == TextLevel::lowered ? TextLevel::raised
                                                          : TextLevel::normal;
        break;
    }
    ++state.index;
  }

  // One grid unit is 0.14 * H; the products run left to right in single
  // precision, as the stored offsets always were.
  const float h = static_cast<float>(height);
  TextOffset off;
  // At height 100 and angle 0, lowered gives dy -28 and raised gives dy 70, both at size 0.78.
  switch (state.level) {
    case TextLevel::normal:
      break;
    case TextLevel::lowered:
      off.dx = trunc16(((2.0f * sina) * h) * 0.14f);
      off.dy = static_cast<std::int16_t>(-trunc16(((2.0f * cosa) * h) * 0.14f));
      off.size = 0.78f;
      break;
    case TextLevel::raised:
      off.dx = static_cast<std::int16_t>(-trunc16(((5.0f * sina) * h) * 0.14f));
      off.dy = trunc16(((5.0f * cosa) * h) * 0.14f);
      off.size = 0.78f;
      break;
  }
  // Each backspace moves back one 6-unit cell along the text direction, so one backspace at height
  // 100 and angle 0 gives bx -84. The backspace part is then added into dx and dy, so those carry
  // the full offset.
  const auto cells = static_cast<float>(6 * static_cast<std::int32_t>(state.backspaces));
  off.bx = static_cast<std::int16_t>(-trunc16(((cells * cosa) * h) * 0.14f));
  off.by = static_cast<std::int16_t>(-trunc16(((cells * sina) * h) * 0.14f));
  off.dx = static_cast<std::int16_t>(off.dx + off.bx);
  off.dy = static_cast<std::int16_t>(off.dy + off.by);
  return off;
}

}  // namespace plot
