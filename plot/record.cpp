/*
 * Provides pure conversions for plot records. Pen codes map to opcodes, and inches and degrees
 * become 16-bit record values: each is rounded to a 32-bit integer through nearest_int32, then
 * truncated to its low 16 bits. Records and text headers are serialised into the plot record
 * file's byte order. file_payload uses has_two_fields to choose between swapping bytes within each
 * 16-bit field and reversing all four data bytes.
 */
#include "plot/record.hpp"

#include <cmath>
#include <limits>

#include "support/numbers.hpp"

namespace plot {

std::optional<std::uint8_t> opcode_of_pen(int pen) noexcept {
  switch (pen) {
    case 9999: return opcode::end_of_stream;
    case 999: return opcode::end_of_page;
    case 1: return opcode::point_plot;
    case 4: return opcode::end_of_picture;
    case 5: return opcode::line_style;
    case 6: return opcode::colour;
    case 7: return opcode::pen7;
    case 8: return opcode::data_level;
    case 9: return opcode::pen9;
    case 10: return opcode::pen10;
    case 11: return opcode::fill_style;
    case 12: return opcode::pen_width;
    case 13: return opcode::pen13;
    case 14: return opcode::pen14;
    case 15: return opcode::pen15;
    case 18: return opcode::pen18;
    case 19: return opcode::background;
    // Every other code gives nullopt, including 2, 3, -2, -3, 16 and 17; plot_lu handles the first
    // four itself.
    default: return std::nullopt;
  }
}

namespace {

// Nearest whole number of a single-precision value, halves away from zero,
// as a 32-bit integer; nullopt when that is not possible.
std::optional<std::int32_t> nearest_int32(float v) noexcept {
  // Every float from -2^31 up to the last one below 2^31 rounds to a 32-bit
  // integer; NaN fails both comparisons.
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return std::nullopt;
  return support::nint<std::int32_t>(v);
}

std::int16_t low16(std::int32_t v) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

}  // namespace

std::optional<std::int16_t> to_record_units(float inches) noexcept {
  // The product is formed in float before rounding. For example, 1.5 inches gives 900, while 60
  // inches gives 36000, which wraps to -29536.
  const float units = 600.0f * inches;  // single precision, as stored
  const auto n = nearest_int32(units);
  if (!n) return std::nullopt;
  return low16(*n);
}

std::optional<std::int16_t> to_header_angle(float degrees) noexcept {
  const auto n = nearest_int32(degrees);
  if (!n) return std::nullopt;
  return low16(*n);
}

bool has_two_fields(std::uint8_t opcode_byte) noexcept {
  // The continue flag is masked out, so continued text (132) still counts as two fields.
  switch (opcode_byte & 0x7F) {
    case 2: case 3: case 4: case 7: case 8: case 9: case 11: case 13: case 18: case 19:
      return true;
    default:
      return false;
  }
}

std::array<std::byte, 5> file_payload(const PlotRecord& record) noexcept {
  const auto& b = record.bytes;
  std::array<std::byte, 5> out{};
  out[0] = std::byte{b[0]};
  if (has_two_fields(b[0])) {
    // Two fields: each field's bytes are swapped, so memory bytes 1,2,3,4 become file bytes
    // 2,1,4,3.
    out[1] = std::byte{b[2]};
    out[2] = std::byte{b[1]};
    out[3] = std::byte{b[4]};
    out[4] = std::byte{b[3]};
  } else {
    // One 32-bit value: all four data bytes are reversed into low-first order.
    out[1] = std::byte{b[4]};
    out[2] = std::byte{b[3]};
    out[3] = std::byte{b[2]};
    out[4] = std::byte{b[1]};
  }
  return out;
}

std::vector<std::byte> header_payload(const TextHeader& header, std::span<const char> text) {
  std::vector<std::byte> out;
  out.reserve(6 + text.size());
  // Each value is written low byte first, so an angle of 90 gives 0x5A, 0x00.
  for (const std::int16_t v : {header.angle, header.x, header.y}) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::byte>(u & 0xFF));
    out.push_back(static_cast<std::byte>(u >> 8));
  }
  // The characters are copied unchanged after the six header bytes.
  for (const char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

}  // namespace plot
