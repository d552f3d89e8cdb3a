// For test programs: the records of a plot record file ("plot.plt") as the
// plot layer built them.  The file frames every record with 4-byte
// big-endian lengths before and after; a record is 5 bytes with its data
// fields little-endian; a text or symbol record is followed by its header
// (three little-endian 16-bit integers) and characters.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plot/record.hpp"

namespace plot_file_records {

struct FileRecord {
  plot::PlotRecord record;
  plot::TextHeader header;  // text and symbol records
  std::string text;         // the characters of a text record
};

inline std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) |
         (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

inline std::int16_t le16(const std::string& p, std::size_t at) {
  return static_cast<std::int16_t>(std::uint16_t(std::uint8_t(p[at])) |
                                   (std::uint16_t(std::uint8_t(p[at + 1])) << 8));
}

// The records of the file, or nothing when it is malformed.
inline std::optional<std::vector<FileRecord>> read(const char* name) {
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> payloads;
  for (std::size_t at = 0; at < bytes.size();) {
    if (at + 8 > bytes.size()) return std::nullopt;
    const std::uint32_t n = be32(bytes, at);
    if (at + 8 + n > bytes.size() || be32(bytes, at + 4 + n) != n) return std::nullopt;
    payloads.push_back(bytes.substr(at + 4, n));
    at += 8 + n;
  }
  std::vector<FileRecord> records;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const std::string& p = payloads[i];
    if (p.size() != 5) return std::nullopt;
    FileRecord f;
    plot::PlotRecord& r = f.record;
    r.bytes[0] = static_cast<std::uint8_t>(p[0]);
    // Back from the file's little-endian fields to the record's image.
    if (plot::has_two_fields(r.bytes[0])) {
      r.bytes[1] = std::uint8_t(p[2]);
      r.bytes[2] = std::uint8_t(p[1]);
      r.bytes[3] = std::uint8_t(p[4]);
      r.bytes[4] = std::uint8_t(p[3]);
    } else {
      r.bytes[1] = std::uint8_t(p[4]);
      r.bytes[2] = std::uint8_t(p[3]);
      r.bytes[3] = std::uint8_t(p[2]);
      r.bytes[4] = std::uint8_t(p[1]);
    }
    const std::uint8_t op = r.base_opcode();
    if (op == plot::opcode::text || op == plot::opcode::marker ||
        op == plot::opcode::marker_joined) {
      if (i + 1 >= payloads.size() || payloads[i + 1].size() < 6) return std::nullopt;
      const std::string& hp = payloads[++i];
      f.header = plot::TextHeader{le16(hp, 0), le16(hp, 2), le16(hp, 4)};
      f.text = hp.substr(6);
    }
    records.push_back(std::move(f));
  }
  return records;
}

}  // namespace plot_file_records
