/*
 * Turns each pen command from tek into bytes for the terminal kind that terminal_kind finds for
 * plot_chan.code, with one branch per kind in each step. Every byte passes through tek_byte, which
 * tracks whether the terminal is in vector or point addressing and hands the byte to the test sink
 * or the raw terminal write. The flags in TekDriverState link one call to the next. Pen 0 erases
 * and splits the palettes, and pens 1, 3 and 9 arm point entry, vector entry or a fill. The next
 * drawing step uses those flags and records the beam in plot_teksave.
 */
#include "plot/tek_driver.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "plot/attributes.hpp"
#include "plot/delay.hpp"
#include "plot/devices.hpp"
#include "support/edit_forms.hpp"
#include "support/terminal.hpp"

namespace plot {

// Written by every drawing step and read back as the point vector entry starts from and as the
// opposite corner of a filled rectangle.
TekSave plot_teksave;

namespace {

// tek_byte watches GS, FS, US, CAN and ESC followed by FF to keep state.addressing up to date.
constexpr unsigned char BEL = 0x07, STX = 0x02, ETX = 0x03, FF = 0x0C, CAN = 0x18, ESC = 0x1B,
                        FS = 0x1C, GS = 0x1D, RS = 0x1E, US = 0x1F;

struct Rgb {
  std::int32_t r = 0, g = 0, b = 0;
};

constexpr std::array<std::int32_t, 16> versaterm_colours{
    0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00,
    0xFFA500, 0xADFF2F, 0x00FF7F, 0x00CED1, 0xA020F0, 0xFF00FF, 0x8B4513, 0x7F7F7F};
constexpr std::array<std::int32_t, 10> xgterm_colours{
    0x000000, 0xFFFFF0, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF,
    0xFFD700, 0x79CDCD};

// The driver's state between calls.
struct TekDriverState {
  bool graph_entry = false;  // next draw first sends GS and the last beam position
  bool point = false;        // next draw first sends FS
  bool fill = false;         // next drawing step fills a rectangle
  bool point_plotting = false;  // the terminal plots points since pen 1 (until a move)
  // What the bytes sent so far left the terminal in: true after GS or FS
  // (vector or point mode, where a printed character is taken as part of an
  // address), false after US, CAN or a page erase (ESC FF).
  bool addressing = false;
  // Whether the last byte sent was ESC, so that FF counts as a page erase only directly after it.
  bool after_escape = false;
  std::array<Rgb, 16> versaterm{};  // palettes as split at the last initialisation
  std::array<Rgb, 10> xgterm{};
};
// reset_tek_for_tests puts this back to the defaults above; nothing else in the driver clears it
// as a whole.
TekDriverState state;

// Empty unless a test installs one, and tek_byte then writes to the terminal directly.
std::function<void(unsigned char)> byte_sink;

Rgb split(std::int32_t colour) {
  Rgb c;
  color_24_triplet(colour, c.r, c.g, c.b, 0);
  return c;
}

template <std::size_t N>
void split_palette(std::array<Rgb, N>& out, const std::array<std::int32_t, N>& colours) {
  for (std::size_t i = 0; i < N; ++i) out[i] = split(colours[i]);
}

// Nearest entry by |dR| + |dG| + |dB|; the lowest index wins a tie.
template <std::size_t N>
int nearest(const std::array<Rgb, N>& palette, const Rgb& c) {
  // An entry must come closer than 765 to replace the first choice, so index 0 stands when none
  // does.
  int best = 765;
  int index = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const int d = std::abs(palette[i].r - c.r) + std::abs(palette[i].g - c.g) +
                  std::abs(palette[i].b - c.b);
    if (d < best) {
      best = d;
      index = static_cast<int>(i);
    }
  }
  return index;
}

void out(unsigned char b) { tek_byte(b); }
void out(std::initializer_list<unsigned char> bytes) {
  for (const unsigned char b : bytes) tek_byte(b);
}
void out(std::string_view s) {
  for (const char c : s) tek_byte(static_cast<unsigned char>(c));
}
void out_address(std::int32_t x, std::int32_t y) {
  for (const unsigned char b : tek_address(x, y)) tek_byte(b);
}

// A non-negative number right-justified with leading zeros in w digits
// (asterisks when it does not fit).
std::string zero_filled(std::int32_t v, int w) {
  // Only the leading blanks become zeros, so 42 in 4 digits turns the padded "  42" into "0042",
  // and an overflow of asterisks is left as it is.
  std::string s = support::format_i(v, w);
  for (char& c : s) {
    if (c != ' ') break;
    c = '0';
  }
  return s;
}

// Keeps the low 8 bits, so a command character built by adding to a base wraps around.
unsigned char low_byte(std::int32_t v) { return static_cast<unsigned char>(v & 0xFF); }

// Empty when the code names no kind of this driver, and every comparison with a kind is then
// false.
std::optional<TerminalKind> current_kind() { return terminal_kind(plot_chan.code); }

bool kind_is(TerminalKind k) { return current_kind() == k; }

void initialise() {
  // Each kind sends its own set-up first, then all get GS ESC FF. The palettes colour() searches
  // are split only here, so pen 0 must come before pen 6 on VersaTerm and xgterm.
  const auto kind = current_kind();
  if (kind == TerminalKind::codonics) {
    out({GS, ESC, '1', 'T', '0', '5', ' ', GS});
    delay(0.5f);
  } else if (kind == TerminalKind::microterm) {
    out({ESC, 'O', ESC, '2', ESC, '[', '2', 'J', ESC, '1', ESC, '*'});
    delay(0.5f);
  } else if (kind == TerminalKind::versaterm) {
    split_palette(state.versaterm, versaterm_colours);
  } else if (kind == TerminalKind::xterm || kind == TerminalKind::xgterm) {
    out({ESC, '[', '?', '3', '8', 'h'});
    delay(0.05f);
  }
  out({GS, ESC, FF});
  if (kind == TerminalKind::xgterm) {
    out({ESC, 'r', 'w', 'c', '[', '0', ';', '0', ';', '1', ']', 0, 0, 0, 0, 0, '0', GS});
    split_palette(state.xgterm, xgterm_colours);
  }
  // After the erase, the first draw must enter vector mode again and resend the beam position.
  state.graph_entry = true;
}

void leave_graphics() {
  const auto kind = current_kind();
  // VersaTerm gets US before CAN. The pause then follows for every kind except the two xterm
  // kinds, and leave_graphics_bytes builds the same bytes without pauses.
  if (kind == TerminalKind::versaterm) {
    out({US, CAN});
  } else {
    out(CAN);
  }
  if (kind != TerminalKind::xterm && kind != TerminalKind::xgterm) delay(0.05f);
  if (kind == TerminalKind::microterm) {
    out({ESC, 'O', ESC, '2'});
    delay(0.5f);
  } else if (kind == TerminalKind::xterm) {
    out({ESC, ETX});
  }
}

void line_style() {
  std::int32_t s = plot_linestyle;
  // The xterm kinds take fewer styles, so the style wraps: style 9 on xterm becomes 2 and is sent
  // as ESC 0x62.
  if (kind_is(TerminalKind::xterm)) s %= 7;
  if (kind_is(TerminalKind::xgterm)) s %= 5;
  out({ESC, low_byte(0x60 + s)});
}

void colour() {
  // Only VersaTerm and xgterm get a command. On xgterm an exact palette match is tried first and
  // the nearest entry is used only when none matches.
  const Rgb c = split(plot_color.foreground);
  if (kind_is(TerminalKind::versaterm)) {
    const int k = nearest(state.versaterm, c);
    out({ESC, 'M', 'L', low_byte(0x30 + k)});
  } else if (kind_is(TerminalKind::xgterm)) {
    int k = -1;
    for (std::size_t i = 0; i < state.xgterm.size(); ++i) {
      const Rgb& p = state.xgterm[i];
      if (p.r == c.r && p.g == c.g && p.b == c.b) {
        k = static_cast<int>(i);
        break;
      }
    }
    if (k < 0) k = nearest(state.xgterm, c);
    out({ESC, '/', low_byte('0' + k), 'c'});
  }
}

void data_level() {
  const std::int32_t level = plot_datalevel;
  const auto kind = current_kind();
  if (kind == TerminalKind::graphon) {
    static constexpr std::array<unsigned char, 4> bytes{0x01, 0x10, 0x15, 0x19};
    if (level >= 0 && level <= 3) out({ESC, bytes[static_cast<std::size_t>(level)]});
  } else if (kind == TerminalKind::codonics) {
    if (level >= 0 && level <= 9) out({ESC, '1', 'L', 'T', low_byte('0' + level), ' ', GS});
  } else if (kind != TerminalKind::xterm) {
    // Every other kind, an unknown one included, gets the level as a character from 0x30: level 2
    // sends ESC / 2 d.
    out({ESC, '/', low_byte(0x30 + level), 'd'});
  }
}

void fill_style() {
  const std::int32_t f = plot_fillstyle;
  const auto kind = current_kind();
  if (kind == TerminalKind::vt100) {
    // Styles outside 0..7 fall back to style 0.
    out({ESC, low_byte(f >= 0 && f <= 7 ? 0x40 + f : 0x40)});
  } else if (kind == TerminalKind::graphon) {
    out({ESC, STX, ESC, low_byte(f >= 0 && f <= 7 ? 0x60 + f : 0x60), ESC, ETX});
  } else if (kind == TerminalKind::codonics) {
    if (f == 0 || f == 1) {
      out({ESC, '1', 'U', 'M'});
      // Styles 0 and 1 each send a 16-character pattern of four repeats, and any other style sends
      // nothing on this kind.
      for (int i = 0; i < 4; ++i) out(f == 0 ? "FFFF" : "AA55");
      out(GS);
      delay(0.0002f);
    }
  } else if (kind == TerminalKind::versaterm) {
    // Tektronix 4100-series integer; 0x10 on the last character for f > 0.
    const std::int32_t v = std::abs(f);
    const unsigned char sign = f > 0 ? 0x10 : 0x00;
    out({ESC, 'M', 'P'});
    // Example: f = 20 gives 0x41 then (0x20 | 4) + 0x10 = 0x34, and f = -3 gives the single byte
    // 0x23.
    if (v <= 15) {
      out(static_cast<unsigned char>((0x20 | v) + sign));
    } else {
      out({low_byte(0x40 | ((v / 16) & 63)), static_cast<unsigned char>((0x20 | (v & 15)) + sign)});
    }
  }
}

void pen_width() {
  if (!kind_is(TerminalKind::xgterm)) return;
  // Widths are grouped by twelve: 30 gives q = 2 and the character '1', and 48 or more sends
  // nothing.
  const std::int32_t q = plot_penwidth / 12;
  char c = 0;
  if (q < 2) c = '0';
  else if (q == 2) c = '1';
  else if (q == 3) c = '2';
  else return;  // no width character is defined for wider pens
  out({ESC, '/', static_cast<unsigned char>(c), 'w'});
}

void fill_rectangle(std::int32_t ix, std::int32_t iy) {
  // The rectangle runs from the previous beam position to (ix, iy).
  const std::int32_t xl = plot_teksave.x;
  const std::int32_t yl = plot_teksave.y;
  const auto kind = current_kind();
  if (kind == TerminalKind::vt100) {
    // Corners become the lower-left one plus sizes: from (100, 50) to (40, 200) this sends ESC /
    // 0040;050;0060;150y.
    out({ESC, '/'});
    out(zero_filled(std::min(ix, xl), 4));
    out(';');
    out(zero_filled(std::min(iy, yl), 3));
    out(';');
    out(zero_filled(std::abs(ix - xl), 4));
    out(';');
    out(zero_filled(std::abs(iy - yl), 3));
    out('y');
  } else if (kind == TerminalKind::graphon) {
    out(GS);
    out_address(xl, yl);
    out({ESC, STX});
    out_address(ix, iy);
    out({ESC, ETX});
  } else if (kind == TerminalKind::codonics) {
    out(GS);
    out_address(xl, yl);
    // When the new point lies below or left of the old one, the beam first moves to the lower-left
    // corner, and the upper-right corner follows as numbers.
    if (iy < yl || ix < xl) {
      out_address(std::min(ix, xl), std::min(iy, yl));
      delay(0.0002f);
    }
    out({ESC, '1', 'A', 'R'});
    out(zero_filled(std::max(ix, xl), 4));
    out(' ');
    out(zero_filled(std::max(iy, yl), 3));
    out(' ');
    out(GS);
  } else if (kind == TerminalKind::versaterm) {
    // VersaTerm gets a point-mode move to the old corner and ESC L P at that corner. Then comes
    // the closed outline of five vertices, ending where it began, and ESC L E.
    out(FS);
    out_address(xl, yl);
    out(GS);
    out({ESC, 'L', 'P'});
    out_address(xl, yl);
    out('0');
    out(GS);
    out_address(xl, yl);
    out_address(xl, iy);
    out_address(ix, iy);
    out_address(ix, yl);
    out_address(xl, yl);
    out({ESC, 'L', 'E'});
  } else if (kind == TerminalKind::xgterm) {
    // xgterm gets ESC RS, then the four corners in turn, ending at the old corner.
    out({ESC, RS});
    out_address(xl, iy);
    out_address(ix, iy);
    out_address(ix, yl);
    out_address(xl, yl);
  }
}

// A line of text, after leaving vector or point mode; the next draw enters
// the mode again from the last beam position.
void blank_line() {
  // Leaves vector or point mode only if the bytes sent so far entered one. The next draw then
  // re-enters point mode when points were being plotted, or else vector mode unless pen 1 already
  // asked for points.
  if (state.addressing) {
    out(US);
    if (state.point_plotting) {
      state.point = true;
    } else if (!state.point) {
      state.graph_entry = true;
    }
  }
  support::terminal::write_line(" ");
}

void drawing_step(std::int32_t ix, std::int32_t iy, std::int32_t ipen) {
  // Only pen 2 outside a fill sends drawing bytes. Pen 3 and other pens only move the recorded
  // beam, and a pending fill draws a rectangle in place of the line.
  if (!state.fill && ipen == 2) {
    // A pending vector entry wins over a pending point request, and both are cleared once used.
    if (state.graph_entry) {
      out(GS);
      out_address(plot_teksave.x, plot_teksave.y);
      state.point_plotting = false;
    } else if (state.point) {
      out(FS);
      state.point_plotting = true;
    }
    state.graph_entry = false;
    state.point = false;
    const bool coincident = plot_teksave.x == ix && plot_teksave.y == iy;
    // FS before the address turns a zero-length draw into a point-mode plot of one dot.
    if (coincident) out(FS);
    out_address(ix, iy);
    // A dot where the beam already stood leaves the terminal plotting
    // points; unless points were asked for (pen 1, until the next move),
    // the next draw enters vector mode again from here.
    if (coincident && !state.point_plotting) state.graph_entry = true;
  }
  // The fill flag is one-shot: it is cleared after this step whatever the pen.
  if (state.fill) fill_rectangle(ix, iy);
  plot_teksave = TekSave{ix, iy};
  state.fill = false;
  // The pause after each drawn vector is skipped on the xterm kinds and VersaTerm.
  if (ipen == 2) {
    const auto kind = current_kind();
    if (kind != TerminalKind::xterm && kind != TerminalKind::xgterm &&
        kind != TerminalKind::versaterm) {
      delay(0.0002f);
    }
  }
}

}  // namespace

std::array<unsigned char, 4> tek_address(std::int32_t x, std::int32_t y) noexcept {
  // Each byte carries five bits of a coordinate under tag bits 0x20, 0x60, 0x20 and 0x40, so (500,
  // 300) gives 0x29, 0x6C, 0x2F, 0x54. Coordinates above 1023 lose their high bits.
  return {static_cast<unsigned char>(0x20 | ((y / 32) & 31)),
          static_cast<unsigned char>(0x60 | (y & 31)),
          static_cast<unsigned char>(0x20 | ((x / 32) & 31)),
          static_cast<unsigned char>(0x40 | (x & 31))};
}

void tek_byte(unsigned char b) {
  // GS or FS enters addressing, and US, CAN or FF straight after ESC leaves it. Every other byte
  // keeps the mode.
  if (b == GS || b == FS) {
    state.addressing = true;
  } else if (b == US || b == CAN || (state.after_escape && b == FF)) {
    state.addressing = false;
  }
  // Set on every byte, so only the byte directly after ESC can count as a page erase.
  state.after_escape = b == ESC;
  if (byte_sink) {
    byte_sink(b);
  } else {
    support::terminal::write_raw_byte(b);
  }
}

void set_tek_byte_sink(std::function<void(unsigned char)> sink) { byte_sink = std::move(sink); }

std::string leave_graphics_bytes() {
  const auto kind = current_kind();
  // Nothing when the device is no kind of this driver; otherwise the same bytes in the same order
  // as leave_graphics sends.
  if (!kind) return {};
  std::string bytes;
  if (kind == TerminalKind::versaterm) bytes += static_cast<char>(US);
  bytes += static_cast<char>(CAN);
  if (kind == TerminalKind::microterm) bytes += {static_cast<char>(ESC), 'O', static_cast<char>(ESC), '2'};
  if (kind == TerminalKind::xterm) bytes += {static_cast<char>(ESC), static_cast<char>(ETX)};
  return bytes;
}

void tek(std::int32_t ix, std::int32_t iy, std::int32_t ipen) {
  // Pens 1 and 9 only set flags that the next drawing step reads, and pen 0 must come first for
  // colour mapping.
  switch (ipen) {
    case 0: initialise(); break;
    case 1:
      // Pen 1: points from the next draw on, dropping any pending vector entry.
      state.point = true;
      state.graph_entry = false;
      break;
    case 3:
      // Pen 3 is a move: it records the new beam position, and the next pen 2 then sends GS and
      // that position.
      state.point = false;
      state.graph_entry = true;
      drawing_step(ix, iy, ipen);
      break;
    case 4: leave_graphics(); break;
    case 5: line_style(); break;
    case 6: colour(); break;
    case 7: out(BEL); break;
    case 8: data_level(); break;
    case 9: state.fill = true; break;
    case 10: out(US); break;
    case 11: fill_style(); break;
    case 12: pen_width(); break;
    case 18: blank_line(); break;
    default: drawing_step(ix, iy, ipen); break;  // 2 and every other pen
  }
}

void reset_tek_for_tests() {
  // An installed byte sink stays in place, and set_tek_byte_sink(nullptr) removes it.
  state = TekDriverState{};
  plot_teksave = TekSave{};
}

}  // namespace plot
