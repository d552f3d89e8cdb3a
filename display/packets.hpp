// imtool packets: the eight-word header and its checksum, the header of
// every kind the programs send, the body texts, and the cursor reply.
//
// A header is eight 16-bit words (tid, thingct, subunit, checksum, x, y, z,
// t) sent in the host's byte order; the checksum makes their sum 0xFFFF.
// thingct is minus the body length: bytes when tid has the bit 0x4000,
// 16-bit words otherwise.  Everything here but `send_packet` is pure.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace display {

using Header = std::array<std::uint16_t, 8>;

namespace word {
inline constexpr int tid = 0, thingct = 1, subunit = 2, checksum = 3, x = 4, y = 5, z = 6, t = 7;
}

// The flag bit carried together with a frame column or row.
inline constexpr std::uint16_t frame_flag = 0x8000;

// Sets the checksum word so that the eight words add up to 65535 modulo
// 65536; reports "Failure of checksum in IMTOOLCHECKSUM" (level -1) should
// the sum not hold afterwards.
void imtoolchecksum(Header& h);

// A header with these words and its checksum set.
Header make_header(std::uint16_t tid, std::int32_t thingct, std::uint16_t subunit, std::uint16_t x,
                   std::uint16_t y, std::uint16_t z, std::uint16_t t);

// The headers of each packet kind (C: frame-buffer configuration).
Header frame_select_header();
Header frame_wcs_header(std::int32_t configuration);
Header image_wcs_header(std::size_t name_length, std::int32_t configuration);
Header colour_table_header(std::int32_t table);
Header lookup_table_header();
Header frame_erase_header(std::int32_t configuration);
Header pixel_block_header(std::int32_t bytes, std::int32_t first_frame_row);
Header pixel_row_header(std::int32_t length, std::int32_t frame_column, std::int32_t frame_row);
Header cursor_request_header();
Header graphics_header(std::int32_t length);

// The 16 bytes of a header as sent.
std::array<std::uint8_t, 16> header_bytes(const Header& h) noexcept;

// Writes the header, then the body when there is one (two writes, as the
// display reads them).  A display that cannot take them ends the program
// (`si_send`).
void send_packet(const Header& h, std::span<const std::uint8_t> body = {});
void send_packet(const Header& h, std::string_view body);

// The 6-byte body of the frame select and colour table select packets.
inline constexpr std::array<std::uint8_t, 6> zero_body{};

// WCS text of the empty frame of height H (51 bytes).
std::string frame_wcs_text(std::int32_t height);

// WCS text of a named image (name + 59 bytes): the name, then the placement
// tx, ty and the data values z1, z2 of display levels 1 and 200.
std::string image_wcs_text(std::string_view name, float tx, float ty, float z1, float z2);

// The length of a name as the WCS text sends it: up to its last
// non-blank character, at least 1.
std::size_t wcs_name_length(std::string_view name) noexcept;

// Lookup-table text (7239 bytes): red, green and blue sections of the 200
// intensities 0-255 of each component.
std::string lookup_table_text(std::span<const std::int32_t, 200> red,
                              std::span<const std::int32_t, 200> green,
                              std::span<const std::int32_t, 200> blue);

// A graphics command text: each field followed by one blank.
class GraphicsText {
 public:
  GraphicsText& field(std::string_view text);
  GraphicsText& integer(std::int64_t value, int width);
  GraphicsText& real(float value);  // F9.3
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// The cursor reply in its columns.  `shift` is the column shift of the
// fields after the key (3 when the key came as an octal escape); a reply
// whose key is neither form keeps the shift given.
struct CursorReply {
  std::int32_t key = 0;       // character code; 0 when the key field is malformed
  bool key_ok = false;        // false: the key field is malformed
  float x = 0, y = 0;         // values 1 and 2
  float value3 = 0, value4 = 0;
  float frame_x = 0, frame_y = 0;  // the cursor's frame position
  bool frame_ok = false;      // both frame fields were received and numeric
};
CursorReply parse_cursor_reply(std::string_view reply, int& shift);

}  // namespace display
