// The SAOimage plot device (see display_graphics.hpp).
#include "plot/display_graphics.hpp"

#include <memory>

#include "display/cursor_and_graphics.hpp"
#include "display/frame.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "display/testing.hpp"
#include "plot/attributes.hpp"
#include "plot/primitives.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"

namespace plot {
namespace {

// These are entries 0..72 of the colour table as 0xRRGGBB values. sao copies them over table_ at
// the start of every call.
constexpr std::array<std::int32_t, sao_fixed_colours> fixed_colours = {
    0x000000, 0x7FFFD4, 0xF0FFFF, 0x0000FF, 0x8A2BE2, 0xA52A2A, 0x773300, 0xD2691E,
    0x6495ED, 0x00FFFF, 0x8877DD, 0xBDB76B, 0x556B2F, 0x442200, 0xFF8C00, 0x9400D3,
    0x00BFFF, 0x440033, 0xFF1493, 0x228B22, 0xFFD700, 0x111111, 0x222222, 0x333333,
    0x444444, 0x555555, 0x666666, 0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB,
    0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF, 0x00FF00, 0xADFF2F, 0x998888, 0x87CEFA,
    0x8470FF, 0xFF00FF, 0xB03060, 0xFFBD38, 0x00FA9A, 0xC71585, 0xFFE4B5, 0x775511,
    0xFFA500, 0xFF4500, 0xFF7700, 0xA020F0, 0x550000, 0x661111, 0x770033, 0x771111,
    0x880033, 0x991111, 0xFF0000, 0xAA2200, 0x8B4513, 0xFA8072, 0xF4A460, 0x2E8B57,
    0x00FF7F, 0x994411, 0x40E0D0, 0x79CDCD, 0xEE82EE, 0xD02090, 0xFFFF00, 0xF5DEB3,
    0xFFFFF0};

// A colour above this names a table entry directly.
constexpr std::int32_t direct_entry_base = 0xFFFFFF;

// The filler's generator: seed <- seed * 69069 + 1 (mod 2^32), then the
// top 24 bits as a fraction in [0, 1).
class Filler {
 public:
  // Returns an intensity from 0 up to 25, since r is below 1. The seed runs on from call to call,
  // and each new Filler starts again from 12345, so every initialise with reset fills the same
  // levels.
  std::int32_t next_intensity() noexcept {
    seed_ = seed_ * 69069u + 1u;
    const float r = static_cast<float>(seed_ >> 8) / 16777216.0f;
    return support::saturate_cast<std::int32_t>(25.0f * r);
  }

 private:
  std::uint32_t seed_ = 12345u;
};

}  // namespace

// This is the factory overload picked by the family tag. The back-end stays unusable until open
// reaches the display.
std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::saoimage>) {
  return std::make_unique<DisplayGraphics>();
}

// Code 13 starts the display only when the configuration is not yet 2, and erases the frame only
// when saostart returns 0; any other code starts it every time. The command pipe then decides
// usable_, and sao runs control code 0 (set-up that also rebuilds the colour levels) for 13, or 17
// (set-up only) otherwise.
void DisplayGraphics::open(std::int32_t code) {
  display::SaofactsInteger4& s4 = display::saofacts_integer4;
  if (code == 13) {
    // The frame is reset and erased at the first opening of S only.
    if (s4.configuration != 2) {
      s4.configuration = 2;
      if (display::saostart() == 0) display::saofirst();
    }
  } else {
    s4.configuration = 2;
    display::saostart();
  }
  usable_ = display::pipe_descriptors().command >= 0;
  if (!usable_) {
    support::error(-3, "The SAOimage display cannot be reached: nothing is drawn on it");
    return;
  }
  sao(0, 0, code == 13 ? 0 : 17);
}

// Records are dropped while the display is unreachable, so the interpreter's pen state does not
// advance either.
void DisplayGraphics::take(const RoutedRecord& rec) {
  if (!usable_) return;
  interpreter_.interpret(rec.record, rec.header, rec.text);
}

// Turns the cursor's frame position into a column and row relative to the map's placement, then
// into inches using the scale reported by vwhere. For example, fx 100.0 on a map with x0 50 gives
// a column from 51.5.
void DisplayGraphics::read_cursor(float& x, float& y, std::int32_t& key) {
  display::CursorRead cursor;
  display::sao_curn(cursor, 0);
  key = cursor.key;
  if (key == display::end_key) return;  // no display: the loop ends, nothing moves
  // A cursor outside every map is measured against map 1.
  const display::MapPlacement m = display::placement_of(cursor.map == 0 ? 1 : cursor.map);
  const auto column =
      support::saturate_cast<std::int32_t>(cursor.fx + 1.5f - static_cast<float>(m.x0));
  const auto row = support::saturate_cast<std::int32_t>(static_cast<float>(m.y1) - cursor.fy + 2.5f);
  float last_x = 0.0f, last_y = 0.0f, scale = 0.0f;
  vwhere(last_x, last_y, scale);
  display_cursor_inches(column, row, scale, x, y);
}

void DisplayGraphics::reset() {
  interpreter_.reset();
  display::reset_for_tests();
  display::si_close_namedpipe();
}

// Every move, draw and control call of the interpreter arrives here.
void DisplayGraphics::device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) {
  sao(ix, iy, code);
}

void DisplayGraphics::sao(std::int32_t x, std::int32_t y, std::int32_t code) {
  // Only the first 73 entries are rewritten: colours appended by colour_request and count_ stay.
  // Entry 0, set to the background by code 19, is overwritten again by the next call.
  std::copy(fixed_colours.begin(), fixed_colours.end(), table_.begin());
  switch (code) {
    case 0:
    case 17:
      initialise(code == 0);
      break;
    case 1:
      point_mode_ = true;
      break;
    // In point mode the start is moved to the end first, so the segment has zero length and marks
    // one point. A pending skip from code 9 drops just this segment; either way the end becomes
    // the next start.
    case 2: {
      const auto ex = static_cast<float>(x);
      const auto ey = static_cast<float>(y);
      if (point_mode_) {
        start_x_ = ex;
        start_y_ = ey;
      }
      if (skip_) {
        skip_ = false;
      } else {
        display::sao_vect(kind_, current_, start_x_, start_y_, ex, ey,
                          display::saofacts_integer2.current_map);
      }
      start_x_ = ex;
      start_y_ = ey;
      break;
    }
    case 3:
      point_mode_ = false;
      start_x_ = static_cast<float>(x);
      start_y_ = static_cast<float>(y);
      break;
    case 6:
      colour_request(plot_color.foreground);
      break;
    // Data level 1 draws in entry 0 and keeps the previous entry; data level 0 brings that entry
    // back unless the kept entry is 0.
    case 8:
      if (plot_datalevel == 1) {
        saved_ = current_;
        current_ = 0;
      } else if (plot_datalevel == 0 && saved_ != 0) {
        current_ = saved_;
      }
      break;
    case 9:
      skip_ = true;
      break;
    case 13:
    case 14:
      kind_ = code - 10;
      break;
    case 15:
      display::sao_display_vect();
      break;
    // Puts the background into entry 0, rederives the intensities of every entry in use, then
    // sends the whole table to the display.
    case 19:
      table_[0] = plot_color.background;
      for (std::size_t i = 0; i < static_cast<std::size_t>(count_); ++i) set_level(i);
      load_table();
      break;
    default:
      break;
  }
}

// Makes map 1 span the whole frame, placed with x0 50 and y1 100 below the frame height, and
// resets the pen to (0, 0) with vector kind 3. Only with a reset are the levels rebuilt: entries
// in use from their colours, the rest from the filler, then loaded.
void DisplayGraphics::initialise(bool with_reset) {
  point_mode_ = false;
  if (with_reset) display::saofirst();
  display::SaofactsInteger2& s2 = display::saofacts_integer2;
  display::SaofactsInteger4& s4 = display::saofacts_integer4;
  s2.current_map = 1;
  s4.slot = 0;
  s2.x0[0] = 50;
  s2.y1[0] = static_cast<std::int16_t>(s2.frame_height - 100);
  display::ch_tvfacts.names[0] = "";
  display::saocaption();
  s4.xorg[0][0] = 1;
  s4.yorg[0][0] = 1;
  s2.nx[0] = s2.frame_width;
  s2.ny[0] = s2.frame_height;
  kind_ = 3;
  start_x_ = 0.0f;
  start_y_ = 0.0f;
  if (!with_reset) return;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count_); ++i) set_level(i);
  Filler filler;
  for (std::size_t level = static_cast<std::size_t>(count_); level < sao_table_size; ++level) {
    red_[level] = filler.next_intensity();
    green_[level] = filler.next_intensity();
    blue_[level] = filler.next_intensity();
  }
  load_table();
}

// Splits a 0xRRGGBB entry into 0..255 intensities; 0x123456 gives red 18, green 52, blue 86.
void DisplayGraphics::set_level(std::size_t entry) {
  const std::int32_t c = table_[entry];
  red_[entry] = (c & 0xFF0000) / 65536;
  green_[entry] = (c & 0xFF00) / 256;
  blue_[entry] = c & 0xFF;
}

void DisplayGraphics::load_table() { display::sao_load_vlt(blue_, green_, red_); }

// Picks the table entry for a foreground colour. A value above 0xFFFFFF is an entry number, so
// 0x1000004 gives entry 5. Otherwise the first entry holding the colour is used, and a new colour
// is appended and loaded at once.
void DisplayGraphics::colour_request(std::int32_t colour) {
  if (colour > direct_entry_base) {
    current_ = colour - direct_entry_base;
    return;
  }
  for (std::int32_t i = 0; i < count_; ++i) {
    if (table_[static_cast<std::size_t>(i)] == colour) {
      current_ = i;
      return;
    }
  }
  if (count_ >= static_cast<std::int32_t>(sao_table_size)) return;  // full: the colour stays
  const auto entry = static_cast<std::size_t>(count_);
  table_[entry] = colour;
  ++count_;
  set_level(entry);
  current_ = static_cast<std::int32_t>(entry);
  load_table();
}

}  // namespace plot
