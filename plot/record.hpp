// The plot record: the small device-independent unit every pen primitive
// produces and every plot back-end and the plot record file consume.
//
// A record is five bytes: an opcode byte and four data bytes.  In memory
// the data bytes are the big-endian image of either two signed 16-bit
// fields (bytes 1-2 and 3-4) or one 32-bit value (an integer or an IEEE
// single).  Lengths and positions are in 1/600 inch.  Text and symbol
// records come with a header of three 16-bit integers (angle in degrees,
// x, y) and, for text, the characters.
//
// Everything here is pure: building and reading the bytes, no I/O.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plot {

// Opcode byte values.
namespace opcode {
inline constexpr std::uint8_t end_of_stream = 0;   // pen 9999
inline constexpr std::uint8_t end_of_page = 1;     // pen 999
inline constexpr std::uint8_t draw = 2;            // pens 2, -2
inline constexpr std::uint8_t move = 3;            // pens 3, -3
inline constexpr std::uint8_t text = 4;            // symbol, N >= 0
inline constexpr std::uint8_t scale = 5;           // factor
inline constexpr std::uint8_t new_pen = 6;         // newpen
inline constexpr std::uint8_t origin = 7;          // pens -2, -3, second record
inline constexpr std::uint8_t marker_joined = 8;   // symbol, N < -1
inline constexpr std::uint8_t marker = 9;          // symbol, N = -1
inline constexpr std::uint8_t end_of_picture = 10; // pen 4
inline constexpr std::uint8_t line_style = 11;     // pen 5
inline constexpr std::uint8_t colour = 12;         // pen 6
inline constexpr std::uint8_t data_level = 13;     // pen 8
inline constexpr std::uint8_t point_plot = 14;     // pen 1
inline constexpr std::uint8_t pen7 = 15;           // pen 7
inline constexpr std::uint8_t pen10 = 16;          // pen 10
inline constexpr std::uint8_t pen9 = 17;           // pen 9
inline constexpr std::uint8_t fill_style = 18;     // pen 11
inline constexpr std::uint8_t pen_width = 19;      // pen 12
inline constexpr std::uint8_t pen13 = 20;
inline constexpr std::uint8_t pen14 = 21;
inline constexpr std::uint8_t pen15 = 22;
inline constexpr std::uint8_t pen18 = 25;          // blank line on terminals
inline constexpr std::uint8_t background = 26;     // pen 19
// Added to text and symbol opcodes: continue at the current position.
inline constexpr std::uint8_t continue_flag = 128;
}  // namespace opcode

// Pen codes of `plot` (the IPEN argument).
namespace pen {
inline constexpr int point_plot = 1;
inline constexpr int draw = 2;
inline constexpr int move = 3;
inline constexpr int draw_new_origin = -2;
inline constexpr int move_new_origin = -3;
inline constexpr int end_of_picture = 4;
inline constexpr int line_style = 5;
inline constexpr int colour = 6;
inline constexpr int pen7 = 7;
inline constexpr int data_level = 8;
inline constexpr int fill_next = 9;
inline constexpr int alpha_mode = 10;
inline constexpr int fill_style = 11;
inline constexpr int pen_width = 12;
inline constexpr int pen13 = 13;
inline constexpr int pen14 = 14;
inline constexpr int pen15 = 15;
inline constexpr int blank_line = 18;
inline constexpr int background = 19;
inline constexpr int end_of_page = 999;
inline constexpr int end_of_stream = 9999;
}  // namespace pen

// The record opcode of a pen code, for the pens that make one record with
// the data bytes kept or set from an attribute (not 2, 3, -2, -3); nullopt
// for a pen code outside the table.
std::optional<std::uint8_t> opcode_of_pen(int pen) noexcept;

// One plot record as its exact byte image.
struct PlotRecord {
  std::array<std::uint8_t, 5> bytes{};

  std::uint8_t opcode() const noexcept { return bytes[0]; }
  // The opcode without the continue flag.
  std::uint8_t base_opcode() const noexcept {
    return static_cast<std::uint8_t>(bytes[0] & 0x7Fu);
  }
  bool continues() const noexcept { return (bytes[0] & opcode::continue_flag) != 0; }

  // Data bytes 1-2 and 3-4 as signed 16-bit fields.
  std::int16_t word1() const noexcept { return field16(1); }
  std::int16_t word2() const noexcept { return field16(3); }
  // All four data bytes as one 32-bit value.
  std::int32_t int_value() const noexcept {
    return static_cast<std::int32_t>((std::uint32_t{bytes[1]} << 24) |
                                     (std::uint32_t{bytes[2]} << 16) |
                                     (std::uint32_t{bytes[3]} << 8) | std::uint32_t{bytes[4]});
  }
  float float_value() const noexcept { return std::bit_cast<float>(int_value()); }

  void set_opcode(std::uint8_t op) noexcept { bytes[0] = op; }
  void set_word1(std::int16_t v) noexcept { set_field16(1, v); }
  void set_word2(std::int16_t v) noexcept { set_field16(3, v); }
  void set_int_value(std::int32_t v) noexcept {
    const auto u = static_cast<std::uint32_t>(v);
    bytes[1] = static_cast<std::uint8_t>(u >> 24);
    bytes[2] = static_cast<std::uint8_t>(u >> 16);
    bytes[3] = static_cast<std::uint8_t>(u >> 8);
    bytes[4] = static_cast<std::uint8_t>(u);
  }
  void set_float_value(float v) noexcept { set_int_value(std::bit_cast<std::int32_t>(v)); }

  friend bool operator==(const PlotRecord&, const PlotRecord&) = default;

 private:
  std::int16_t field16(int at) const noexcept {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>((unsigned{bytes[at]} << 8) | unsigned{bytes[at + 1]}));
  }
  void set_field16(int at, std::int16_t v) noexcept {
    const auto u = static_cast<std::uint16_t>(v);
    bytes[at] = static_cast<std::uint8_t>(u >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(u);
  }
};

// The header of text and symbol records.
struct TextHeader {
  std::int16_t angle = 0;  // whole degrees, counter-clockwise
  std::int16_t x = 0;      // 1/600 inch
  std::int16_t y = 0;
  friend bool operator==(const TextHeader&, const TextHeader&) = default;
};

// Length in inches to record units: 600 x inches computed in single
// precision, rounded to nearest with halves away from zero, low 16 bits
// kept (values beyond +-32767/600 inch wrap).  nullopt for a value that is
// not finite or whose rounded value lies beyond the 32-bit range: such a
// point is not drawn.
std::optional<std::int16_t> to_record_units(float inches) noexcept;

// A whole number of degrees for the text header (rounded, low 16 bits);
// nullopt when not finite or beyond the 32-bit range.
std::optional<std::int16_t> to_header_angle(float degrees) noexcept;

// True for the opcodes whose data are two 16-bit fields (2, 3, 4, 7, 8, 9,
// 11, 13, 18, 19 after removing the continue flag); the others carry one
// 32-bit value.
bool has_two_fields(std::uint8_t opcode_byte) noexcept;

// The payload of a record in the plot record file: the opcode byte, then
// the data bytes low byte first per field (two 16-bit fields or one 32-bit
// value, by opcode).
std::array<std::byte, 5> file_payload(const PlotRecord& record) noexcept;

// The header payload of the plot record file: angle, x, y each low byte
// first, then the characters.
std::vector<std::byte> header_payload(const TextHeader& header, std::span<const char> text);

}  // namespace plot
