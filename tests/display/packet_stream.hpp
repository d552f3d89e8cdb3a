// Splits the bytes written on the command pipe back into imtool packets:
// used by the display tests and by the stand-in display.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace display_testing {

using Words = std::array<std::uint16_t, 8>;

struct Packet {
  Words header{};  // tid, thingct, subunit, checksum, x, y, z, t (host order)
  std::string body;

  std::uint16_t tid() const { return header[0]; }
  std::int16_t thingct() const { return static_cast<std::int16_t>(header[1]); }
  std::uint16_t subunit() const { return header[2]; }
  std::uint16_t x() const { return header[4]; }
  std::uint16_t y() const { return header[5]; }
  std::uint16_t z() const { return header[6]; }
  std::uint16_t t() const { return header[7]; }
};

// The sum of the eight header words modulo 65536 (65535 when the checksum holds).
inline std::uint16_t word_sum(const Words& h) {
  std::uint32_t s = 0;
  for (std::uint16_t w : h) s += w;
  return static_cast<std::uint16_t>(s);
}

// The body length a header announces: bytes when tid has 0x4000, 16-bit
// words otherwise; the cursor request has none.
inline std::size_t body_length(const Words& h) {
  if (h[0] == 0x8000) return 0;
  const auto count = static_cast<std::size_t>(-static_cast<std::int32_t>(static_cast<std::int16_t>(h[1])));
  return (h[0] & 0x4000) ? count : 2 * count;
}

// Takes every whole packet from the front of `bytes`; what is left is an
// unfinished packet.  A header announcing a negative length ends the split.
inline std::vector<Packet> split_packets(std::string& bytes) {
  std::vector<Packet> out;
  std::size_t at = 0;
  while (bytes.size() - at >= 16) {
    Packet p;
    std::memcpy(p.header.data(), bytes.data() + at, 16);
    if (static_cast<std::int16_t>(p.header[1]) > 0) break;
    const std::size_t n = body_length(p.header);
    if (bytes.size() - at - 16 < n) break;
    p.body = bytes.substr(at + 16, n);
    out.push_back(std::move(p));
    at += 16 + n;
  }
  bytes.erase(0, at);
  return out;
}

}  // namespace display_testing
