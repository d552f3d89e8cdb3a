// Stroke fonts: every plotted character and marker symbol is a short list of
// pen strokes on a small grid, the same on every drawing device.
//
// Two fonts of one format, Latin and Greek (glyphs for the codes 32..126),
// and fourteen marker symbols 0..13 shared by both.  A character sits on a
// grid whose origin (0, 0) is the left end of its baseline, 6 units from one
// character origin to the next; a marker on a 7 x 7 grid centred on (3, 3).
//
// The named routines keep the old calling pattern (select a glyph, then read
// its strokes one by one); `glyph_strokes` and `marker_strokes` hand out the
// whole stroke list for code that draws a glyph at once.
#pragma once

#include <cstdint>
#include <span>

namespace plot {

enum class Font { latin, greek };

// One decoded stroke: grid position and pen (true: draw to it).
struct Stroke {
  std::int16_t x;
  std::int16_t y;
  bool pen_down;
};

// x = bits 3-5, y = bits 0-2 negated when bit 6 is set, pen = bit 7.
constexpr Stroke decode_stroke(std::uint8_t byte) noexcept {
  const auto y = static_cast<std::int16_t>(byte & 0x07);
  return Stroke{static_cast<std::int16_t>((byte >> 3) & 0x07),
                static_cast<std::int16_t>((byte & 0x40) ? -y : y), (byte & 0x80) != 0};
}

// The stroke bytes of character `code` in `font`; empty for codes outside
// 32..126 (control codes, DEL, bytes above 126).
std::span<const std::uint8_t> glyph_strokes(Font font, unsigned char code) noexcept;
// The stroke bytes of marker `number`; empty outside 0..13.
std::span<const std::uint8_t> marker_strokes(int number) noexcept;

// Named global record: the code of the glyph selected last (a character
// code or a marker number).  Zero at program start.
struct SymgenStatic {
  std::uint8_t current = 0;
};
extern SymgenStatic symgen_static;

// Select the Latin (getsym) or Greek (getsymgr) glyph of character C, or
// marker K (specsym); N = its stroke count (0 when there is no glyph).
void getsym(unsigned char c, std::int32_t& n);
void getsymgr(unsigned char c, std::int32_t& n);
void specsym(std::int16_t k, std::int32_t& n);
// Stroke I (from 1) of the glyph selected last, read from the Latin
// (vecsym) or Greek (vecsymgr) font; a marker selected by specsym reads the
// marker table with either.  An I outside 1..count gives (0, 0), pen up.
void vecsym(std::int32_t i, std::int16_t& x, std::int16_t& y, std::uint8_t& pen);
void vecsymgr(std::int32_t i, std::int16_t& x, std::int16_t& y, std::uint8_t& pen);

// ---------------------------------------------------------------------------
// Text control codes inside a plotted text: 2 and 8 backspace one cell,
// 9 and 12 switch between the Latin and the Greek font, 10 and 11 step the
// level normal -> lowered -> raised -> normal.  They are never drawn.

enum class TextLevel { normal, lowered, raised };

// The drawing state of one text, kept from one character to the next.
struct TextState {
  std::int32_t index = 1;        // next character of the text, from 1
  std::int16_t backspaces = 0;   // backspaces since the last call
  Font font = Font::latin;
  TextLevel level = TextLevel::normal;
};

// Offset of the next character from the baseline position (record units),
// its size factor, and the backspace part of the offset, which the caller
// keeps on the baseline for good.
struct TextOffset {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  float size = 1.0f;
  std::int16_t bx = 0;
  std::int16_t by = 0;
};

bool is_text_control(unsigned char c) noexcept;

// Handles the control codes at state.index and after (up to the character
// count n, at most text.size()), then gives the offset for the character
// that follows.  `height` is the character height in record units; sina and
// cosa the sine and cosine of the text angle.  The caller clears
// state.backspaces before every call.
TextOffset textcnch(std::span<const std::uint8_t> text, std::int16_t height, std::int16_t n,
                    TextState& state, float sina, float cosa);

}  // namespace plot
