// Whole 2880-byte records of a connected FITS unit, read by their number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include "fits/index.hpp"

namespace fits {

using RecordBuffer = std::array<std::byte, static_cast<std::size_t>(record_bytes)>;

// Reads record `record` (counted from 1) of unit `lu` into `out`.  A final
// record that the file holds only in part is completed with zero bytes.  A
// record wholly beyond the end of the file, or a failed read, is an error
// (std::errc::io_error at the end of the file); `out` is then unchanged.
std::error_code read_fits_record(int lu, std::int64_t record, RecordBuffer& out);

// Records in the file of unit `lu`: its size in bytes divided by 2880,
// rounded up (a final partial record counts).
std::error_code fits_record_count(int lu, std::int64_t& count);

}  // namespace fits
