// Display cursor and graphics commands (see cursor_and_graphics.hpp).
#include "display/cursor_and_graphics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "display/packets.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"

namespace display {
namespace {

int reply_shift = 0;     // column shift of the last reply's later fields
std::int32_t erase_kind = 0;  // the kind of the last erase

// (x, y) of display map `from` in the coordinates of the current map.
struct Point {
  float x, y;
};
Point to_current_map(float x, float y, std::int32_t from) {
  const std::int32_t current = saofacts_integer2.current_map;
  if (from == 0 || from == current) return {x, y};
  const MapPlacement m = placement_of(from);
  const MapPlacement c = placement_of(current);
  const auto f = [](std::int32_t v) { return static_cast<float>(v); };
  return {x - f(m.xorg) + f(c.xorg) + f(m.x0) - f(c.x0), y - f(m.yorg) + f(c.yorg) - f(m.y1) + f(c.y1)};
}

bool refuse_map(std::int32_t map) {
  if (map == 0 || is_display_map(map)) return false;
  support::error(-1, "Display map " + std::to_string(map) + " does not exist (maps are 1 to 16)");
  return true;
}

void send_graphics(const GraphicsText& text) {
  const std::string& body = text.text();
  send_packet(graphics_header(static_cast<std::int32_t>(body.size())), body);
}

// The map under frame position (column, row): the last of maps 1 up to
// the current one that contains it, 0 when none does.
std::int32_t map_under(std::int32_t column, std::int32_t row) {
  const std::int32_t last = std::min<std::int32_t>(saofacts_integer2.current_map, map_count);
  std::int32_t found = 0;
  for (std::int32_t k = 1; k <= last; ++k) {
    const MapPlacement p = placement_of(k);
    if (p.x0 <= column && column <= p.x0 + p.nx - 1 && p.y1 - p.ny + 1 <= row && row <= p.y1) {
      found = k;
    }
  }
  return found;
}

}  // namespace

void sao_curn(CursorRead& cursor, std::int32_t report) {
  if (pipe_descriptors().command < 0) {
    // No display linked: no cursor either.  The end key ends every loop.
    cursor.key = end_key;
    cursor.map = 0;
    return;
  }
  send_packet(frame_select_header(), zero_body);
  send_packet(cursor_request_header());

  static std::array<char, reply_capacity> reply;
  std::int32_t count = 0;
  cursor.ended = false;
  if (si_read(reply, count) != 0) {
    // No reply: the display has gone.  The end key ends every cursor loop.
    cursor.key = end_key;
    cursor.map = 0;
    return;
  }
  // The reply is one line: what may follow its line feed or NUL is not
  // part of it (DS9 sends the rest of a fixed-size area).
  std::string_view text(reply.data(), static_cast<std::size_t>(count));
  text = text.substr(0, text.find_first_of(std::string_view("\n\0", 2)));
  if (text == end_of_cursor_input) {
    // The display takes no more cursor input (DS9 after a client broke off
    // a cursor wait): the end of the cursor loop, as "q".
    support::message("SAOimage ended the cursor input (EOF)");
    cursor.key = 'q';
    cursor.map = 0;
    cursor.ended = true;
    return;
  }
  const CursorReply r = parse_cursor_reply(text, reply_shift);
  cursor.key = r.key;
  cursor.px = r.x;
  cursor.py = r.y;
  cursor.ix = support::saturate_cast<std::int16_t>(r.value3);
  cursor.iy = support::saturate_cast<std::int16_t>(r.value4);
  if (r.frame_ok) {
    cursor.fx = r.frame_x;
    cursor.fy = r.frame_y;
  } else {
    // A reply without the frame position (DS9's) gives the position in the
    // frame as an image: x from 1 at the middle of frame column 0, y from 1
    // at the middle of the bottom frame row.
    cursor.fx = r.x - 0.5f;
    cursor.fy = static_cast<float>(saofacts_integer2.frame_height) + 0.5f - r.y;
  }
  cursor.map = map_under(support::saturate_cast<std::int32_t>(std::floor(cursor.fx)),
                         support::saturate_cast<std::int32_t>(std::floor(cursor.fy)));
  if (cursor.map == 0) {
    if (report != 0) support::message("Cursor not in a map");
    return;
  }
  const MapPlacement p = placement_of(cursor.map);
  cursor.px = cursor.fx - static_cast<float>(p.x0) + static_cast<float>(p.xorg);
  cursor.py = static_cast<float>(p.y1) - cursor.fy + 1.0f + static_cast<float>(p.yorg);
}

void sao_draw(std::int32_t kind, std::int32_t code, std::int32_t ival, float x, float y,
              std::int32_t map, float p7, float p8, float p9, std::span<const float> vals,
              std::int32_t nvals) {
  if (refuse_map(map)) return;
  const std::size_t n = std::min<std::size_t>(nvals >= 1 ? static_cast<std::size_t>(nvals) : 0, vals.size());
  const std::int32_t sent_code = (kind == 1 && code == 1024 && p7 != p8) ? 1280 : code;
  const Point q = to_current_map(x, y, map);
  GraphicsText text;
  text.integer(kind, 2).integer(sent_code, 4).integer(ival, 8);
  text.real(q.x).real(q.y).real(p7).real(p8).real(p9);
  for (std::size_t i = 0; i < n; ++i) text.real(vals[i]);
  send_graphics(text);
}

void sao_erase_cursor(std::int32_t flag) {
  if (flag == 0) erase_kind = 0;
  if (flag == 1) erase_kind = 10;
  static constexpr std::array<float, 1> extra = {0.0f};
  sao_draw(erase_kind, 256, 201, 1.0f, 1.0f, 0, 1.0f, 1.0f, 0.0f, extra, 0);
}

void sao_vect(std::int32_t mode, std::int32_t icolor, float x1, float y1, float x2, float y2,
              std::int16_t map) {
  if (refuse_map(map)) return;
  const Point a = to_current_map(x1, y1, map);
  const Point b = to_current_map(x2, y2, map);
  GraphicsText text;
  text.integer(mode, 2).field("  0 ").integer(icolor, 8);
  text.real(a.x).real(a.y).real(b.x).real(b.y).field("      0.0");
  send_graphics(text);
}

void sao_display_vect() {
  GraphicsText text;
  text.field(" 5").field("  0 ").field("      0 ").field("      1.0").real(0.0f);
  text.field("      1.0").real(static_cast<float>(saofacts_integer2.frame_height) - 1.0f);
  text.field("      0.0");
  send_graphics(text);
}

void saocaption() {
  const std::int32_t current = saofacts_integer2.current_map;
  const std::string_view whole =
      is_display_map(current) ? ch_tvfacts.names[static_cast<std::size_t>(current - 1)].view()
                              : std::string_view(" ");
  const std::string_view name = whole.substr(0, wcs_name_length(whole.substr(0, 40)));
  const MapPlacement first = placement_of(1);
  const auto j = static_cast<std::size_t>(saofacts_integer4.slot) % slot_count;
  send_packet(image_wcs_header(name.size(), saofacts_integer4.configuration),
              image_wcs_text(name, 1.5f - static_cast<float>(first.x0),
                             static_cast<float>(first.y1) + 1.5f, saofacts_real4.low[j],
                             saofacts_real4.high[j]));
}

namespace testing {
void reset_cursor_state() noexcept {
  reply_shift = 0;
  erase_kind = 0;
}
}  // namespace testing

}  // namespace display
