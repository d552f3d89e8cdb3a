// imtool packet headers, body texts and the cursor reply (see packets.hpp).
#include "display/packets.hpp"

#include <cstring>
#include <optional>

#include "display/pipes.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"

namespace display {
namespace {

// Adds the eight words in 32 bits and keeps the low 16, so the result is their sum modulo 65536;
// words adding to 0x10002 give 0x0002.
std::uint32_t word_sum(const Header& h) noexcept {
  std::uint32_t s = 0;
  for (std::uint16_t w : h) s += w;
  return s & 0xFFFFu;
}

// Keeps the two's-complement bits, so a negative body length such as -3 becomes 0xFFFD in the
// thingct word.
std::uint16_t low16(std::int32_t v) noexcept { return static_cast<std::uint16_t>(v & 0xFFFF); }

std::string f_field(float v, int width, int decimals) {
  return support::format_f(static_cast<double>(v), width, decimals);
}

// A real read from reply columns first..last (1-based), as an F10.3 read;
// nullopt when the columns were not all received or hold no number.
std::optional<float> reply_field(std::string_view reply, std::size_t first, std::size_t last) {
  // A reply that stops before the field's last column yields no value rather than a part of the
  // field.
  if (reply.size() < last) return std::nullopt;
  const std::optional<double> v = support::read_field_f(reply.substr(first - 1, last - first + 1), 3);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

bool octal_digit(char c) noexcept { return c >= '0' && c <= '7'; }

}  // namespace

void imtoolchecksum(Header& h) {
  h[word::checksum] = 0;
  // The checksum word is zeroed first so that the sum covers only the other seven words; if they
  // add to 0x1234 the checksum is 0xEDCB and the eight words then add to 0xFFFF.
  h[word::checksum] = static_cast<std::uint16_t>(0xFFFFu - word_sum(h));
  if (word_sum(h) != 0xFFFFu) support::error(-1, "Failure of checksum in IMTOOLCHECKSUM");
}

Header make_header(std::uint16_t tid, std::int32_t thingct, std::uint16_t subunit, std::uint16_t x,
                   std::uint16_t y, std::uint16_t z, std::uint16_t t) {
  // The checksum word starts at 0 and is filled in by imtoolchecksum.
  Header h{tid, low16(thingct), subunit, 0, x, y, z, t};
  imtoolchecksum(h);
  return h;
}

Header frame_select_header() { return make_header(0x0100, -3, 12, frame_flag, 0, 0, 3); }

Header frame_wcs_header(std::int32_t configuration) {
  // The t word carries the configuration less one, so configuration 1 sends 0.
  return make_header(0x4000, -51, 17, 0, 0, 1, low16(configuration - 1));
}

Header image_wcs_header(std::size_t name_length, std::int32_t configuration) {
  // The text of image_wcs_text is the name plus 59 bytes (14 fixed, two F7.1, two E12.5, five
  // separators and the NUL), so name_length must be the length of the name that text is built
  // from.
  return make_header(0x4000, -static_cast<std::int32_t>(name_length + 59), 17, 0, 0, 1,
                     low16(configuration - 1));
}

Header colour_table_header(std::int32_t table) {
  return make_header(0x0100, -3, 2, 0, 0, low16(table), 0);
}

Header lookup_table_header() { return make_header(0x4000, -7239, 2, 0, 0, 0xFFFF, 0); }

Header frame_erase_header(std::int32_t configuration) {
  return make_header(low16(0x21FF + configuration), -1, 5, frame_flag, frame_flag, 1, 0x00FF);
}

Header pixel_block_header(std::int32_t bytes, std::int32_t first_frame_row) {
  // The frame_flag bit is ORed into the row after truncation to 16 bits.
  return make_header(0x7200, -bytes, 1, frame_flag, low16(first_frame_row) | frame_flag, 1, 0x00FF);
}

Header pixel_row_header(std::int32_t length, std::int32_t frame_column, std::int32_t frame_row) {
  return make_header(0x7200, -length, 1, low16(frame_column) | frame_flag,
                     low16(frame_row) | frame_flag, 1, 0x00FF);
}

Header cursor_request_header() { return make_header(0x8000, -160, 0x8010, 0, 0, 1, 0); }

Header graphics_header(std::int32_t length) { return make_header(0x4000, -length, 13, 0, 0, 1, 0); }

std::array<std::uint8_t, 16> header_bytes(const Header& h) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  // Copies the words as they lie in memory, which is what gives the host's byte order.
  std::memcpy(bytes.data(), h.data(), bytes.size());
  return bytes;
}

void send_packet(const Header& h, std::span<const std::uint8_t> body) {
  si_send(header_bytes(h));
  // A packet without a body is the header write alone.
  if (!body.empty()) si_send(body);
}

void send_packet(const Header& h, std::string_view body) {
  send_packet(h, std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

std::string frame_wcs_text(std::int32_t height) {
  std::string s(9, ' ');
  s += "\n1. 0. 0. -1.    1.5 ";
  s += f_field(static_cast<float>(height) + 0.5f, 7, 1);
  s += "   1. 200. 1\n";
  // The NUL is part of the body: 9 blanks, 21 fixed characters, an F7.1 and 13 more characters
  // make 50 bytes, and the NUL makes the 51 the header announces.
  s += '\0';
  return s;
}

std::size_t wcs_name_length(std::string_view name) noexcept {
  const std::size_t last = name.find_last_not_of(' ');
  // An empty or all-blank name still counts as 1; "M31  " gives 3.
  return last == std::string_view::npos ? 1 : last + 1;
}

std::string image_wcs_text(std::string_view name, float tx, float ty, float z1, float z2) {
  std::string s(name);
  s += "\n1. 0. 0. -1. ";
  s += f_field(tx, 7, 1);
  s += ' ';
  s += f_field(ty, 7, 1);
  s += ' ';
  s += support::format_e(static_cast<double>(z1), 12, 5);
  s += ' ';
  s += support::format_e(static_cast<double>(z2), 12, 5);
  s += " 1\n";
  s += '\0';
  return s;
}

std::string lookup_table_text(std::span<const std::int32_t, 200> red,
                              std::span<const std::int32_t, 200> green,
                              std::span<const std::int32_t, 200> blue) {
  std::string s;
  s.reserve(7239);
  // Each section is a 13-byte head (I3, I1, F6.4 and three blanks) and 200 entries of 12 bytes,
  // 2413 bytes in all, so three make the 7239 reserved.
  for (const auto component : {red, green, blue}) {
    s += ' ' + support::format_i(200, 3) + ' ' + support::format_i(0, 1) + ' ' +
         f_field(1.0f, 6, 4);
    for (std::size_t i = 0; i < 200; ++i) {
      s += ' ';
      // Level i maps to i/199, so level 0 sends 0.000 and level 199 sends 1.000; a component of
      // 255 sends 1.000.
      s += f_field(static_cast<float>(i) / 199.0f, 5, 3);
      s += ' ';
      s += f_field(static_cast<float>(component[i]) / 255.0f, 5, 3);
    }
  }
  return s;
}

GraphicsText& GraphicsText::field(std::string_view text) {
  text_ += text;
  text_ += ' ';
  return *this;
}

GraphicsText& GraphicsText::integer(std::int64_t value, int width) {
  return field(support::format_i(value, width));
}

GraphicsText& GraphicsText::real(float value) { return field(f_field(value, 9, 3)); }

CursorReply parse_cursor_reply(std::string_view reply, int& shift) {
  CursorReply r;
  const auto value = [&](std::size_t first, std::size_t last) {
    return reply_field(reply, first, last).value_or(0.0f);
  };
  r.x = value(1, 10);
  r.y = value(12, 21);

  // A column past the end of the reply reads as a blank.
  const auto column = [&](std::size_t c) { return c <= reply.size() ? reply[c - 1] : ' '; };
  const char k27 = column(27);
  const char k28 = column(28);
  // A plain key is a byte above 32 as a signed char, so bytes of 128 and above fail this test,
  // with a blank after it in column 28.
  if (reply.size() >= 28 && static_cast<signed char>(k27) > 32 && k28 == ' ') {
    r.key = static_cast<unsigned char>(k27);
    r.key_ok = true;
    shift = 0;
  } else if (reply.size() >= 30 && k27 == '\\' && octal_digit(k28) && octal_digit(column(29)) &&
             octal_digit(column(30))) {
    // The first of the three octal digits is not used: the key codes of
    // the display lie below 64 once the control bit is dropped.
    r.key = 8 * (column(29) - '0') + (column(30) - '0');
    // Columns 27-30 holding "\012" give key 8*1+2 = 10.
    r.key_ok = true;
    shift = 3;
  } else {
    // The key stays 0 with key_ok false, and shift keeps the caller's value for the fields that
    // follow.
    support::error(-1, "Bad ASCII code in SAO_CURN");
  }

  const auto e = static_cast<std::size_t>(shift);
  // With shift 3, value 3 is read from columns 32-41 rather than 29-38.
  r.value3 = value(29 + e, 38 + e);
  r.value4 = value(40 + e, 49 + e);
  const std::optional<float> fx = reply_field(reply, 51 + e, 60 + e);
  const std::optional<float> fy = reply_field(reply, 62 + e, 71 + e);
  r.frame_x = fx.value_or(0.0f);
  r.frame_y = fy.value_or(0.0f);
  // frame_x and frame_y fall back to 0 separately, but frame_ok holds only when both were read.
  r.frame_ok = fx && fy;
  return r;
}

}  // namespace display
