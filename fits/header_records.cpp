#include "fits/header_records.hpp"

#include <algorithm>

#include "fits/index.hpp"
#include "support/units.hpp"

namespace fits {

std::error_code read_fits_record(int lu, std::int64_t record, RecordBuffer& out) {
  if (record < 1) return std::make_error_code(std::errc::invalid_argument);
  const std::int64_t offset = record_offset(record);
  std::int64_t size = 0;
  if (auto ec = support::unit_size(lu, size)) return ec;
  if (offset >= size) return std::make_error_code(std::errc::io_error);
  const auto available = static_cast<std::size_t>(std::min<std::int64_t>(record_bytes, size - offset));
  RecordBuffer tmp;
  if (auto ec = support::read_at(lu, offset, std::span<std::byte>(tmp.data(), available))) return ec;
  std::fill(tmp.begin() + static_cast<std::ptrdiff_t>(available), tmp.end(), std::byte{0});
  out = tmp;
  return {};
}

std::error_code fits_record_count(int lu, std::int64_t& count) {
  std::int64_t size = 0;
  if (auto ec = support::unit_size(lu, size)) return ec;
  count = (size + record_bytes - 1) / record_bytes;
  return {};
}

}  // namespace fits
