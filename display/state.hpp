// The display state: four named global records shared by every routine that
// talks to the image display, zero at program start.
//
// A display map is one image placed in the frame buffer, numbered 1-16; the
// per-map arrays below hold map k at index k - 1.  A scaling slot j (0-3)
// selects one set of origins and intensity scaling; every routine of the
// programs uses slot 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "support/fixed_text.hpp"

namespace display {

inline constexpr int map_count = 16;
inline constexpr int slot_count = 4;
inline constexpr std::size_t packet_buffer_bytes = 8192;

// True for the numbers of display maps, 1 to 16.
constexpr bool is_display_map(int k) noexcept { return k >= 1 && k <= map_count; }

struct SaofactsInteger2 {
  std::array<std::uint8_t, packet_buffer_bytes> buffer{};  // pixel bodies are built here
  std::int16_t frame_width = 0;                             // W, columns of the frame buffer
  std::int16_t frame_height = 0;                            // H, rows of the frame buffer
  std::int16_t current_map = 0;                             // map last placed or addressed
  std::array<std::int16_t, map_count> x0{};  // frame column of the map's first shown column
  std::array<std::int16_t, map_count> y1{};  // frame row (from the top) of its first shown row
  std::array<std::int16_t, map_count> nx{};  // image columns shown
  std::array<std::int16_t, map_count> ny{};  // image rows shown
};

struct SaofactsInteger4 {
  std::int32_t start_switch = 0;   // read by the line plots; never set
  std::int32_t configuration = 0;  // C: frame-buffer size 1-13 of "FRAME_BUFFER=", 0 not chosen
  std::int32_t slot = 0;           // j, the scaling slot
  // Image column shown at the map's first frame column, and image row shown
  // at its bottom frame row: [k - 1][j].
  std::array<std::array<std::int32_t, slot_count>, map_count> xorg{};
  std::array<std::array<std::int32_t, slot_count>, map_count> yorg{};
  std::array<std::array<std::int32_t, 2>, map_count> loaded{};  // set by the section loader
};

struct SaofactsReal4 {
  std::array<float, slot_count> step{};  // data range of one display level
  std::array<float, slot_count> low{};   // data value of level 1
  std::array<float, slot_count> high{};  // data value of level 200
};

struct ChTvfacts {
  std::array<support::FixedText<80>, map_count> names;  // what each map shows
};

extern SaofactsInteger2 saofacts_integer2;
extern SaofactsInteger4 saofacts_integer4;
extern SaofactsReal4 saofacts_real4;
extern ChTvfacts ch_tvfacts;

// Where display map k sits, with the origins of the current slot; all zero
// for a number that is not a display map.
struct MapPlacement {
  std::int32_t x0 = 0, y1 = 0, nx = 0, ny = 0, xorg = 0, yorg = 0;
};
MapPlacement placement_of(int k) noexcept;

// The frame-buffer size of configuration C (1-13), {0, 0} for any other.
struct FrameSize {
  std::int16_t width = 0;
  std::int16_t height = 0;
};
FrameSize frame_size_of(std::int32_t configuration) noexcept;

namespace testing {
// Every display record back to program start (the pipes are not touched).
void reset_state() noexcept;
}  // namespace testing

}  // namespace display
