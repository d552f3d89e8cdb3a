// The display section loader (see section_loader.hpp).
#include "fitstool/section_loader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "display/packets.hpp"
#include "display/pipes.hpp"
#include "display/state.hpp"
#include "fits/index.hpp"
#include "fits/open.hpp"
#include "fits/pixels.hpp"
#include "fitstool/cut_curves.hpp"
#include "fitstool/display_test.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/numbers.hpp"
#include "support/units.hpp"

namespace fitstool {
namespace {

// An inclusive 1-based block of map columns c1..c2 and rows r1..r2; nx and ny are zero or negative
// when the end lies before the start.
struct Section {
  std::int32_t c1, c2, r1, r2;
  std::int32_t nx() const { return c2 - c1 + 1; }
  std::int32_t ny() const { return r2 - r1 + 1; }
};

// Where the section sits in the frame: x0 is the frame column of its first map column, y1 the
// frame row of its first map row, which is the lowest row shown because frame rows count down from
// 0 at the top.
struct Corner {
  std::int32_t x0, y1;
};

// Opens unit lu on the file asked (source 0) or the last one (source 1).
bool open_unit_for_section(int lu, std::int32_t source) {
  support::message(" ");
  // Any other source opens nothing, and only the unit's current connection decides.
  if (source != 0 && source != 1) return support::is_connected(lu);
  std::int32_t old = 1;
  support::FixedText<80> name = source == 1 ? fits::dfile.name : support::FixedText<80>();
  std::int32_t nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
  support::FixedText<3> format;
  // Success is judged only by whether the unit is connected afterwards; ierr and the sizes
  // returned are not looked at.
  fits::openfits(lu, old, source == 1 ? " " : "FILE=", name, 0, 0, nmaps, nplanes, ncols, nrows,
                 format, ierr);
  return support::is_connected(lu);
}

// Rows r1..r2 of the section, read whole, handed to `use(row number, values)`;
// BLANK pixels of an integer map as NaN, as undefined as a NaN pixel.
template <class Use>
void for_each_row(int lu, const Section& s, std::int32_t naxis1, Use use) {
  // Each map row is read whole from column 1 and the section's columns are cut out of it, so
  // c1..c2 must lie within 1..naxis1; the buffer has at least one value even for a zero width.
  std::vector<float> row(static_cast<std::size_t>(std::max(naxis1, 1)));
  for (std::int32_t r = s.r1; r <= s.r2; ++r) {
    read_defined(lu, fits::mapn, fits::planen, row, naxis1, 1, naxis1, r, 1);
    use(r, std::span<const float>(row).subspan(static_cast<std::size_t>(s.c1 - 1),
                                               static_cast<std::size_t>(s.nx())));
  }
}

}  // namespace

std::uint8_t section_level(float v, float zmin, float step) noexcept {
  if (std::isnan(v)) return 0;
  // Example with zmin 0 and step 1: v = 0 gives 2, v = -0.5 gives 1.5 and so level 1, v = 198
  // gives 200, and v = -5 gives -3, raised to 1; saturate_cast keeps a huge quotient from
  // overflowing the integer.
  const std::int32_t level = support::saturate_cast<std::int32_t>(2.0f + (v - zmin) / step);
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(level, 1, 200));
}

void saodels(std::int32_t lu, std::int32_t source, std::int32_t mode) {
  if (lu < 0) {
    // A negative unit asks for the file to be opened first; from here on its absolute value is the
    // unit.
    lu = -lu;
    if (!open_unit_for_section(lu, source)) return;
  }
  display::SaofactsInteger2& s2 = display::saofacts_integer2;
  display::SaofactsInteger4& s4 = display::saofacts_integer4;
  const std::int32_t k = s2.current_map;
  const std::int32_t w = s2.frame_width;
  const std::int32_t h = s2.frame_height;
  if (!display::is_display_map(k) || w <= 0 || h <= 0) {
    support::error(-1, "The display frame is not set up: no section can be shown");
    return;
  }
  // The per-map display tables are indexed by k - 1, which is why k was checked to be a display
  // map.
  const auto ki = static_cast<std::size_t>(k - 1);
  display::ch_tvfacts.names[ki] = fits::dfile.name.view();

  const auto& facts = fits::fitsfacts_integer4[lu];
  // mapn is clamped so that it cannot index past the unit's map tables.
  const auto m = static_cast<std::size_t>(std::clamp(fits::mapn, 0, fits::max_maps));
  const std::int32_t naxis1 = facts.naxis1[m];
  const std::int32_t naxis2 = facts.naxis2[m];
  if (naxis1 < 1 || naxis2 < 1) {
    support::error(-1, "The map holds no image pixels that can be shown");
    return;
  }

  Section s{};
  Corner p{};
  for (;;) {  // until a section that fits the frame
    s4.slot = 0;
    std::array<std::int32_t, 4> bounds{1, naxis1, 1, naxis2};
    support::usrinp(bounds, 1, "BOUNDARIES=",
                    "Enter start-column end-column start-row end-row:  (default = entire map)");
    const auto [sc, ec, sr, er] = bounds;
    // Each bound is clamped into the map, so 0 and 5000 on a 1024-column map give 1..1024; the
    // section is empty when the end lies before the start, as with 600 and 500.
    s = {std::min(std::max(sc, 1), naxis1), std::max(std::min(ec, naxis1), 1),
         std::min(std::max(sr, 1), naxis2), std::max(std::min(er, naxis2), 1)};
    // The 16-bit tables get clamped values so that an oversized count cannot wrap.
    s2.nx[ki] = static_cast<std::int16_t>(std::clamp(s.nx(), -32768, 32767));
    s2.ny[ki] = static_cast<std::int16_t>(std::clamp(s.ny(), -32768, 32767));
    // Compared in 64 bits: typed bounds may be anything.
    if (s.nx() != std::int64_t{ec} - sc + 1 || s.ny() != std::int64_t{er} - sr + 1) {
      support::message("Boundary parameter was changed");
    }
    if (s.nx() <= 0 || s.ny() <= 0) {
      support::message("You can not display an empty set;  try again");
      continue;
    }

    // The default centres the section: a 100 x 100 section in a 512 x 512 frame gives x0 = 206 and
    // y1 = 305, so its rows fill frame rows 206..305.
    std::array<std::int16_t, 2> corner{
        support::saturate_cast<std::int16_t>(0.5f * static_cast<float>(w - s.nx())),
        support::saturate_cast<std::int16_t>(0.5f * static_cast<float>(h + s.ny()) - 1.0f)};
    support::message("The upper left corner of the frame buffer is (0, 0)");
    support::message("Enter the starting location of the lower left corner");
    support::message("of the map boundary in the frame buffer:)");
    support::usrinp(corner, 1, "LOWER_LEFT=", "(default = map centered in frame buffer)");
    const std::int32_t x = corner[0], y = corner[1];
    // x0 is pulled back so that nx columns end by frame column w - 1, and y1 is pushed up so that
    // ny rows fit above row 0; a section wider or taller than the frame therefore gives x0 < 0 or
    // y1 > h - 1, which is refused below.
    p.x0 = std::min(std::min(std::max(x, 0), w - 1), w - s.nx());
    p.y1 = std::max(std::min(std::max(y, 0), h - 1), s.ny() - 1);
    s2.x0[ki] = static_cast<std::int16_t>(std::clamp(p.x0, -32768, 32767));
    s2.y1[ki] = static_cast<std::int16_t>(std::clamp(p.y1, -32768, 32767));
    if (p.x0 != x || p.y1 != y) support::message("Starting location in frame was changed");
    if (p.x0 < 0 || p.y1 > h - 1) {
      support::message("Buffer not wide enough for image;  try again");
      continue;
    }
    break;
  }
  s4.xorg[ki][0] = s.c1;
  s4.yorg[ki][0] = s.r1;

  ValueRange found;
  // A first pass over the section finds its finite value range as the default for the question;
  // the rows are read again when they are sent.
  for_each_row(lu, s, naxis1, [&](std::int32_t, std::span<const float> values) {
    found = finite_range(values, found);
  });
  const ValueRange range = ask_intensity_range(found, "(default = values in chosen region)",
                                               "Enter the minimum and maximum intensities:");
  const float zmin = range.low;
  const float step = (range.high - range.low) / 199.0f;
  display::SaofactsReal4& r4 = display::saofacts_real4;
  r4.step[0] = step;
  // The data values the display shows for levels 1 and 200.  Level m + 2
  // holds the values from zmin + m step up to zmin + (m + 1) step, so the
  // middle of that interval, zmin + (m + 1.5) step, is level m + 2's value:
  // the display then reads every pixel of the range back within half a step.
  r4.low[0] = zmin - 0.5f * step;
  r4.high[0] = range.high - 0.5f * step;

  const std::string name = support::padded(fits::dfile.name.view(),
                                           display::wcs_name_length(fits::dfile.name.view()));
  display::send_packet(display::image_wcs_header(name.size(), s4.configuration),
                       display::image_wcs_text(name, static_cast<float>(s.c1 - p.x0) + 0.5f,
                                               static_cast<float>(p.y1 + s.r1) + 0.5f, r4.low[0],
                                               r4.high[0]));

  auto& buffer = s2.buffer;
  if (mode == 0) {
    // Frame columns outside the section stay 0 in every packet, because only the section's columns
    // are overwritten group after group.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    // The number of whole frame rows the buffer holds: for example, a buffer of 65536 bytes with w
    // = 512 gives 128 rows a packet.
    const std::int32_t rows_per_packet = static_cast<std::int32_t>(buffer.size()) / w;
    for (std::int32_t first = s.r1; first <= s.r2; first += rows_per_packet) {
      const std::int32_t last = std::min(first + rows_per_packet - 1, s.r2);
      const std::int32_t n = last - first + 1;
      // A higher map row lies higher in the frame, so a group starts at the frame row of its last
      // map row, and map row i fills buffer offset (last - i) * w + x0.
      display::send_packet(display::pixel_block_header(w * n, p.y1 - (last - s.r1)));
      const Section group{s.c1, s.c2, first, last};
      for_each_row(lu, group, naxis1, [&](std::int32_t i, std::span<const float> values) {
        const std::size_t at = static_cast<std::size_t>((last - i) * w + p.x0);
        for (std::size_t j = 0; j < values.size(); ++j) {
          buffer[at + j] = section_level(values[j], zmin, step);
        }
      });
      display::si_send(std::span(buffer).first(static_cast<std::size_t>(w * n)));
    }
  } else if (mode == 1) {
    // Only the section's columns are sent, one packet per map row at frame row y1 - (i - r1),
    // reusing the start of the buffer.
    const std::size_t length = static_cast<std::size_t>(std::min(s.nx(), w - p.x0));
    for_each_row(lu, s, naxis1, [&](std::int32_t i, std::span<const float> values) {
      for (std::size_t j = 0; j < length; ++j) buffer[j] = section_level(values[j], zmin, step);
      display::send_packet(
          display::pixel_row_header(static_cast<std::int32_t>(length), p.x0, p.y1 - (i - s.r1)),
          std::span(buffer).first(length));
    });
  }
}

}  // namespace fitstool
