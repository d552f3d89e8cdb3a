// The display's cursor and graphics: `sao_curn` reads the cursor and finds
// the display map under it, `sao_draw` sends one graphics command,
// `sao_erase_cursor` erases the graphics, `sao_vect` and `sao_display_vect`
// draw line segments for the plot device, `saocaption` sends the current
// map's name and world coordinates.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace display {

// The key that ends a cursor loop when no reply could be read.
inline constexpr std::int32_t end_key = -1;

// What `sao_curn` reads (in/out: a failed read leaves the positions).
struct CursorRead {
  std::int32_t map = 0;     // display map under the cursor, 0 when none
  std::int16_t ix = 0;      // integer parts of the reply's values 3 and 4
  std::int16_t iy = 0;
  float fx = 0, fy = 0;     // frame position of the cursor
  float px = 0, py = 0;     // position in the map's own pixels (or values 1, 2)
  std::int32_t key = 0;     // character code (13 Return); end_key when no reply
  bool ended = false;       // the display ended the cursor input: key 'q', said once
};

// The reply of a display that takes no more cursor input.
inline constexpr std::string_view end_of_cursor_input = "EOF";

// Asks for the cursor and waits for the reply (the line up to its line
// feed or NUL).  With `report` not 0 a cursor outside every map prints
// " Cursor not in a map".  A reply without the frame position gives it
// from the reply's first two values, the position in the frame as an
// image (x = column + 1, y = height - row at a pixel's middle).  The reply
// "EOF" ends the cursor input: key 'q' and `ended`, with one message.  No
// display linked, or no reply: end_key.
void sao_curn(CursorRead& cursor, std::int32_t report);

// One graphics command: (x, y) of display map `map` (0: sent unchanged) in
// the current map's coordinates, then kind, code, value, p7, p8, p9 and the
// first `nvals` of `vals`.  A map outside 0-16 is refused.
void sao_draw(std::int32_t kind, std::int32_t code, std::int32_t ival, float x, float y,
              std::int32_t map, float p7, float p8, float p9, std::span<const float> vals,
              std::int32_t nvals);

// Erases the display's graphics (flag 0 or 1; another flag repeats the last).
void sao_erase_cursor(std::int32_t flag);

// A line segment from (x1, y1) to (x2, y2) of display map `map`.
void sao_vect(std::int32_t mode, std::int32_t icolor, float x1, float y1, float x2, float y2,
              std::int16_t map);

// Shows the vectors sent so far.
void sao_display_vect();

// The current map's name and world coordinates.
void saocaption();

namespace testing {
// The cursor parse and the erase kind back to program start.
void reset_cursor_state() noexcept;
}  // namespace testing

}  // namespace display
