// Stroke fonts: the generated tables, stroke decoding, glyph selection and
// the text control codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "plot/font_tables.hpp"
#include "plot/fonts.hpp"
#include "plot_fixture.hpp"

namespace plot {
namespace {

struct TableSums {
  int glyphs;
  int strokes;
  long byte_sum;
  long weighted_sum;  // each byte times its place in its glyph: the order counts
};

template <std::size_t N>
TableSums sums(const std::array<font_tables::Glyph, N>& table) {
  TableSums s{static_cast<int>(N), 0, 0, 0};
  for (const auto& g : table) {
    s.strokes += g.count;
    for (int i = 0; i < g.count; ++i) {
      s.byte_sum += g.strokes[static_cast<std::size_t>(i)];
      s.weighted_sum += (i + 1) * g.strokes[static_cast<std::size_t>(i)];
    }
    // Bytes past the count are zero: nothing stale can be read.
    for (std::size_t i = g.count; i < g.strokes.size(); ++i) EXPECT_EQ(g.strokes[i], 0);
  }
  return s;
}

// Counted from the font data (counts, the sum of all stroke bytes and the
// sum of each byte times its place in its glyph); a glyph lost, added,
// mistyped or with two strokes swapped in generation changes them.
TEST(FontTables, SizesAndSumsMatchTheFontData) {
  const TableSums latin = sums(font_tables::latin);
  EXPECT_EQ(latin.glyphs, 95);
  EXPECT_EQ(latin.strokes, 647);
  EXPECT_EQ(latin.byte_sum, 79212);
  EXPECT_EQ(latin.weighted_sum, 424460);
  const TableSums greek = sums(font_tables::greek);
  EXPECT_EQ(greek.glyphs, 95);
  EXPECT_EQ(greek.strokes, 638);
  EXPECT_EQ(greek.byte_sum, 76017);
  EXPECT_EQ(greek.weighted_sum, 395291);
  const TableSums markers = sums(font_tables::markers);
  EXPECT_EQ(markers.glyphs, 14);
  EXPECT_EQ(markers.strokes, 84);
  EXPECT_EQ(markers.byte_sum, 9661);
  EXPECT_EQ(markers.weighted_sum, 44012);
}

std::vector<std::uint8_t> bytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

TEST(FontTables, SampleGlyphsByteForByte) {
  using V = std::vector<std::uint8_t>;
  EXPECT_EQ(bytes(glyph_strokes(Font::latin, 'A')), (V{0x84, 0xA4, 0x04, 0x86, 0x8F, 0x9F, 0xA6, 0xA0}));
  EXPECT_EQ(bytes(glyph_strokes(Font::latin, '~')), (V{0x06, 0x8F, 0x96, 0x9F}));
  EXPECT_TRUE(glyph_strokes(Font::latin, ' ').empty());
  // Greek differs where the Greek table says so, and is Latin elsewhere.
  EXPECT_EQ(bytes(glyph_strokes(Font::greek, 'a')), (V{0x24, 0x90, 0x88, 0x81, 0x83, 0x8C, 0x94, 0xA0}));
  EXPECT_EQ(bytes(glyph_strokes(Font::greek, 'Q')),
            (V{0xA0, 0x0B, 0x9B, 0x06, 0xA6, 0x01, 0xC1, 0x21, 0xE1, 0x0C, 0x8A, 0x1C, 0x9A, 0x07,
               0x85, 0x27, 0xA5}));
  EXPECT_EQ(bytes(glyph_strokes(Font::greek, 'A')), bytes(glyph_strokes(Font::latin, 'A')));
  EXPECT_EQ(bytes(glyph_strokes(Font::greek, 'c')), bytes(glyph_strokes(Font::latin, 'c')));
  // The Greek digits are the marker symbols.
  for (int d = 0; d <= 9; ++d) {
    EXPECT_EQ(bytes(glyph_strokes(Font::greek, static_cast<unsigned char>('0' + d))),
              bytes(marker_strokes(d)))
        << d;
  }
  EXPECT_EQ(bytes(glyph_strokes(Font::greek, '@')), bytes(marker_strokes(12)));
  EXPECT_EQ(bytes(marker_strokes(10)),
            (V{0x00, 0x89, 0xA9, 0xB0, 0x29, 0xAD, 0x36, 0x9B, 0x2D, 0x8D, 0x86, 0x0D, 0x89}));
  EXPECT_EQ(bytes(marker_strokes(13)), (V{0x18, 0x9E}));
}

TEST(FontTables, NoGlyphOutsideTheTables) {
  for (int c : {0, 1, 2, 8, 31, 127, 128, 200, 255}) {
    EXPECT_TRUE(glyph_strokes(Font::latin, static_cast<unsigned char>(c)).empty()) << c;
    EXPECT_TRUE(glyph_strokes(Font::greek, static_cast<unsigned char>(c)).empty()) << c;
  }
  for (int k : {-128, -1, 14, 15, 127, 300}) EXPECT_TRUE(marker_strokes(k).empty()) << k;
}

TEST(StrokeDecoding, BitsGiveXYAndPen) {
  struct Case {
    std::uint8_t byte;
    int x, y;
    bool pen;
  };
  const Case cases[] = {
      {0x00, 0, 0, false}, {0x84, 0, 4, true},  {0xA7, 4, 7, true},   {0x3F, 7, 7, false},
      {0xC9, 1, -1, true}, {0x43, 0, -3, false}, {0xE2, 4, -2, true}, {0xFF, 7, -7, true},
  };
  for (const Case& c : cases) {
    const Stroke s = decode_stroke(c.byte);
    EXPECT_EQ(s.x, c.x) << int(c.byte);
    EXPECT_EQ(s.y, c.y) << int(c.byte);
    EXPECT_EQ(s.pen_down, c.pen) << int(c.byte);
  }
}

struct Read {
  std::int16_t x, y;
  std::uint8_t pen;
  friend bool operator==(const Read&, const Read&) = default;
};

std::vector<Read> read_all(std::int32_t n, bool greek) {
  std::vector<Read> out;
  for (std::int32_t i = 1; i <= n; ++i) {
    Read r{};
    if (greek) {
      vecsymgr(i, r.x, r.y, r.pen);
    } else {
      vecsym(i, r.x, r.y, r.pen);
    }
    out.push_back(r);
  }
  return out;
}

class GlyphSelection : public plot_test::PlotState {};

TEST_F(GlyphSelection, NamedRoutinesReadTheSelectedGlyph) {
  std::int32_t n = -1;
  getsym('L', n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(symgen_static.current, 'L');
  EXPECT_EQ(read_all(n, false), (std::vector<Read>{{4, 0, 0}, {0, 0, 1}, {0, 7, 1}}));

  getsymgr('L', n);  // Lambda
  EXPECT_EQ(n, 2);
  EXPECT_EQ(read_all(n, true), (std::vector<Read>{{2, 7, 1}, {4, 0, 1}}));

  specsym(3, n);  // plus
  EXPECT_EQ(n, 4);
  EXPECT_EQ(read_all(n, false), (std::vector<Read>{{3, 0, 0}, {3, 6, 1}, {0, 3, 0}, {6, 3, 1}}));
  EXPECT_EQ(read_all(n, true), read_all(n, false));

  getsym('g', n);  // descender below the baseline
  const auto g = read_all(n, false);
  EXPECT_EQ(g.back(), (Read{0, -2, 1}));

  getsym(127, n);
  EXPECT_EQ(n, 0);
  specsym(14, n);
  EXPECT_EQ(n, 0);
  specsym(-1, n);
  EXPECT_EQ(n, 0);
  // A stroke number outside the glyph reads as a move to the origin.
  getsym('A', n);
  Read r{9, 9, 9};
  vecsym(0, r.x, r.y, r.pen);
  EXPECT_EQ(r, (Read{0, 0, 0}));
  vecsym(n + 1, r.x, r.y, r.pen);
  EXPECT_EQ(r, (Read{0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Text control codes

std::span<const std::uint8_t> u8(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(TextControl, PlainTextHasNoOffset) {
  const std::string t = "AB";
  TextState st;
  const TextOffset o = textcnch(u8(t), 84, 2, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 1);
  EXPECT_EQ(o.dx, 0);
  EXPECT_EQ(o.dy, 0);
  EXPECT_EQ(o.size, 1.0f);
  EXPECT_EQ(o.bx, 0);
  EXPECT_EQ(o.by, 0);
}

TEST(TextControl, LevelStepsLowerRaiseAndReturn) {
  // H = 100: a grid unit is 14 record units.
  const std::string t = "\x0a" "a" "\x0b" "b" "\x0a" "c";
  TextState st;
  TextOffset o = textcnch(u8(t), 100, 6, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 2);
  EXPECT_EQ(st.level, TextLevel::lowered);
  EXPECT_EQ(o.dx, 0);
  EXPECT_EQ(o.dy, -28);  // 2 units down
  EXPECT_FLOAT_EQ(o.size, 0.78f);
  ++st.index;
  st.backspaces = 0;
  o = textcnch(u8(t), 100, 6, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 4);
  EXPECT_EQ(st.level, TextLevel::raised);
  EXPECT_EQ(o.dy, 70);  // 5 units up
  EXPECT_FLOAT_EQ(o.size, 0.78f);
  ++st.index;
  o = textcnch(u8(t), 100, 6, st, 0.0f, 1.0f);
  EXPECT_EQ(st.level, TextLevel::normal);
  EXPECT_EQ(o.dy, 0);
  EXPECT_EQ(o.size, 1.0f);
}

TEST(TextControl, OffsetsTurnWithTheText) {
  // At 90 degrees a lowered character moves right (+x), a raised one left.
  const std::string t = "\x0b" "a";
  TextState st;
  TextOffset o = textcnch(u8(t), 100, 2, st, 1.0f, 0.0f);
  EXPECT_EQ(o.dx, 28);
  EXPECT_EQ(o.dy, 0);
  const std::string t2 = "\x0b\x0b" "a";
  TextState st2;
  o = textcnch(u8(t2), 100, 3, st2, 1.0f, 0.0f);
  EXPECT_EQ(o.dx, -70);
  EXPECT_EQ(o.dy, 0);
}

TEST(TextControl, BackspacesMoveBackWholeCells) {
  const std::string t = "H\x08\x02_";
  TextState st;
  st.index = 2;  // after the H
  const TextOffset o = textcnch(u8(t), 100, 4, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 4);
  EXPECT_EQ(st.backspaces, 2);
  EXPECT_EQ(o.bx, -168);  // 2 cells of 6 units of 14
  EXPECT_EQ(o.by, 0);
  EXPECT_EQ(o.dx, -168);
  EXPECT_EQ(o.dy, 0);
}

TEST(TextControl, FontSwitchesToggleAndTrailingCodesAreConsumed) {
  const std::string t = "a\x09" "a\x0c" "a\x09\x0a";
  TextState st;
  textcnch(u8(t), 84, 7, st, 0.0f, 1.0f);
  EXPECT_EQ(st.font, Font::latin);
  st.index = 2;
  textcnch(u8(t), 84, 7, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 3);
  EXPECT_EQ(st.font, Font::greek);
  st.index = 4;
  textcnch(u8(t), 84, 7, st, 0.0f, 1.0f);
  EXPECT_EQ(st.font, Font::latin);
  st.index = 6;
  textcnch(u8(t), 84, 7, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 8);  // past the end: nothing more is drawn
  EXPECT_EQ(st.font, Font::greek);
  EXPECT_EQ(st.level, TextLevel::lowered);
}

TEST(TextControl, CountBeyondTheCharactersIsBounded) {
  const std::string t = "\x08\x08";
  TextState st;
  const TextOffset o = textcnch(u8(t), 84, 100, st, 0.0f, 1.0f);
  EXPECT_EQ(st.index, 3);
  EXPECT_EQ(st.backspaces, 2);
  EXPECT_EQ(o.bx, -141);  // trunc(12 * 84 * 0.14) = trunc(141.12)
}

}  // namespace
}  // namespace plot
