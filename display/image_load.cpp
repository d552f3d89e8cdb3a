// Image loading (see image_load.hpp).
#include "display/image_load.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/packets.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"

namespace display {

// Maps a pixel value to a display level from 0 to 200. For example, zmin 0 and step 1 give 250 →
// 200 and -3 → 0.
std::uint8_t display_level(float v, float zmin, float step, LoadMode mode) noexcept {
  if (std::isnan(v)) return 0;
  // A zero step, when zmax equals zmin, splits the pixels into two levels: above zmin gives 200,
  // the rest give 0.
  if (step == 0.0f) return v > zmin ? 200 : 0;
  const float q = (v - zmin) / step;
  // Block mode rounds with nint and row mode converts with saturate_cast, so the two modes can
  // differ by one level for the same value.
  const std::int32_t level = mode == LoadMode::block ? support::nint<std::int32_t>(q)
                                                     : support::saturate_cast<std::int32_t>(q);
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(level, 0, 200));
}

namespace {

struct Placement {
  std::int32_t x0, y1;
};

// Returns the column x0 and the top row y1 at which the image starts in a w by h frame. Image row
// r lands on frame row y1 + 1 - r.
Placement place(std::int32_t nx, std::int32_t ny, std::int32_t x0, std::int32_t y0,
                std::int32_t w, std::int32_t h) {
  std::int32_t x = std::clamp(x0, 0, std::max(w - 1, 0));
  std::int32_t y = std::clamp(y0, 0, std::max(h - 1, 0));
  // Moves the start left so that nx columns end inside the frame. For example, w 512, nx 600 and
  // x0 100 give -88, which saoload reports.
  x = std::min(x, w - nx);
  // Raises the top row so that row ny lands at frame row 0 or above. For example, ny 100 and y0 20
  // give 99.
  y = std::max(y, ny - 1);
  return {x, y};
}

// Block mode: whole frame rows, as many as the packet buffer holds.  Only
// the image columns and rows that fall inside the frame are sent.
void send_blocks(std::span<const float> image, std::int32_t nx, std::int32_t ny, Placement p,
                 std::int32_t w, std::int32_t h, float zmin, float step) {
  auto& buffer = saofacts_integer2.buffer;
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  // The frame width is known to be above 0 here, because saoload returns earlier otherwise.
  const std::int32_t rows_per_block = static_cast<std::int32_t>(buffer.size()) / w;
  // Image row r shows at frame row (y1 + 1) - r; rows above the frame's
  // last row are left out, as are columns before its first.
  const std::int32_t first_row = std::max(1, p.y1 + 2 - h);
  const std::int32_t first_column = std::max(1, 1 - p.x0);
  // For example, h 512 and y1 600 give first_row 90, and image row 90 lands on frame row 511.
  for (std::int32_t f = first_row; f <= ny;) {
    const std::int32_t r_count = std::min(ny - f + 1, rows_per_block);
    const std::int32_t last = f + r_count - 1;
    // The header carries the byte count and the frame row of the block's lowest row, the last
    // image row.
    send_packet(pixel_block_header(w * r_count, (p.y1 + 1) - last));
    for (std::int32_t r = f; r <= last; ++r) {
      // Buffer rows run upward: the block's last image row, the lowest in the frame, fills the
      // first w bytes.
      const std::size_t row_start = static_cast<std::size_t>((last - r) * w);
      const float* pixels = image.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(nx);
      for (std::int32_t c = first_column; c <= nx; ++c) {
        buffer[row_start + static_cast<std::size_t>(c - 1 + p.x0)] =
            display_level(pixels[c - 1], zmin, step, LoadMode::block);
      }
    }
    // Every block writes the same columns, so columns outside the image keep the zeros set before
    // the loop.
    si_send(std::span(buffer).first(static_cast<std::size_t>(w * r_count)));
    f = last + 1;
  }
}

// Row mode: one packet per image row, the part inside the frame.
void send_rows(std::span<const float> image, std::int32_t nx, std::int32_t ny, Placement p,
               std::int32_t w, std::int32_t h, float zmin, float step) {
  auto& buffer = saofacts_integer2.buffer;
  if (nx > static_cast<std::int32_t>(buffer.size())) {
    support::error(-1, "Image rows wider than " + std::to_string(buffer.size()) +
                           " pixels cannot be sent by rows");
    return;
  }
  const std::int32_t first_column = std::max(1, 1 - p.x0);
  // Counts the columns that fall inside the frame. With w 512, x0 -88 and nx 600, first_column is
  // 89 and length is 512, starting at frame column 0.
  const std::int32_t length = std::min(w - p.x0, nx) - (first_column - 1);
  if (length <= 0) return;
  for (std::int32_t r = 1; r <= ny; ++r) {
    const std::int32_t frame_row = (p.y1 + 1) - r;
    // Only rows whose frame row lies in 0 to h-1 are sent; the rest are skipped.
    if (frame_row < 0 || frame_row >= h) continue;
    const float* pixels = image.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(nx);
    for (std::int32_t i = 0; i < length; ++i) {
      buffer[static_cast<std::size_t>(i)] =
          display_level(pixels[first_column - 1 + i], zmin, step, LoadMode::row);
    }
    send_packet(pixel_row_header(length, p.x0 + first_column - 1, frame_row),
                std::span(buffer).first(static_cast<std::size_t>(length)));
  }
}

}  // namespace

void saoload(std::span<const float> image, std::int32_t nx, std::int32_t ny, std::int32_t x0,
             std::int32_t y0, float zmin, float zmax, std::string_view name, std::int32_t map,
             std::int32_t mode) {
  if (!is_display_map(map)) {
    support::error(-1, "Display map " + std::to_string(map) + " does not exist (maps are 1 to 16)");
    return;
  }
  if (nx < 0 || ny < 0 || static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) > image.size()) {
    support::error(-1, "The image to display is larger than its pixel array");
    return;
  }
  SaofactsInteger2& s2 = saofacts_integer2;
  const auto k = static_cast<std::size_t>(map - 1);
  // The loaded map becomes the current map, and its size, name and placement are recorded for
  // map_under and saocaption.
  saofacts_integer4.slot = 0;
  s2.current_map = static_cast<std::int16_t>(map);
  s2.nx[k] = support::saturate_cast<std::int16_t>(nx);
  s2.ny[k] = support::saturate_cast<std::int16_t>(ny);
  ch_tvfacts.names[k] = name;

  const std::int32_t w = s2.frame_width;
  const std::int32_t h = s2.frame_height;
  const Placement p = place(nx, ny, x0, y0, w, h);
  s2.x0[k] = support::saturate_cast<std::int16_t>(p.x0);
  s2.y1[k] = support::saturate_cast<std::int16_t>(p.y1);
  // Any change made by place, for example to fit the image, is reported.
  if (p.x0 != x0 || p.y1 != y0) support::message("Starting location in frame was changed");
  // Placement can still fall outside the frame when the image is wider or taller than the frame;
  // only the parts inside are sent.
  if (p.x0 < 0 || p.y1 > h - 1) support::error(-2, "Buffer not wide enough for image;  try again");

  // There are 199 steps between zmin and zmax. For example, zmin 0 and zmax 199 give step 1, so
  // level q covers values near q.
  const float step = (zmax - zmin) / 199.0f;
  SaofactsReal4& r4 = saofacts_real4;
  r4.step[0] = step;
  // Slot 0's limits are shifted up by one step, and these shifted values go to the display in the
  // WCS text.
  r4.low[0] = zmin + step;
  r4.high[0] = zmax + step;

  // The name is cut or padded to its WCS length, at most packet_buffer_bytes - 59 characters.
  const std::string shown =
      support::padded(name, std::min(wcs_name_length(name), packet_buffer_bytes - 59));
  send_packet(image_wcs_header(shown.size(), saofacts_integer4.configuration),
              image_wcs_text(shown, 1.5f - static_cast<float>(p.x0), static_cast<float>(p.y1) + 1.5f,
                             r4.low[0], r4.high[0]));

  // The name and WCS are already sent at this point, so a frame without a size still gets them,
  // but no pixels.
  if (w <= 0 || h <= 0) {
    support::error(-1, "The display frame has no size: no pixels sent");
    return;
  }
  // Mode 0 sends blocks and mode 1 sends rows; any other mode sends no pixels.
  if (mode == 0) send_blocks(image, nx, ny, p, w, h, zmin, step);
  if (mode == 1) send_rows(image, nx, ny, p, w, h, zmin, step);
}

}  // namespace display
