// What the FITS harnesses share: a clean library state for each input, the
// file on a unit in memory (no temporary files: an input costs no system
// call), the log in memory, typed answers from memory, and the checks that
// end a run with a message when an invariant breaks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "fits/index.hpp"
#include "fits/testing.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/testing.hpp"
#include "support/units.hpp"

namespace fits_fuzz {

using Bytes = std::vector<std::byte>;

// The unit the harnesses open their file on, and a second one for a fresh
// index of the same bytes.
inline constexpr int file_unit = 11;
inline constexpr int check_unit = 12;

// An invariant broke: say which, then abort (libFuzzer keeps the input).
[[noreturn]] inline void broken(const char* what, long long detail = 0) {
  std::fprintf(stderr, "fits harness: invariant broken: %s (%lld)\n", what, detail);
  std::abort();
}

inline void check(bool ok, const char* what, long long detail = 0) {
  if (!ok) broken(what, detail);
}

// FITS_FUZZ_ON_DISK set in the environment puts the files and the log in
// the working folder instead of memory: only to measure what the units in
// memory save (run it in a scratch folder).
inline bool on_disk() {
  static const bool disk = std::getenv("FITS_FUZZ_ON_DISK") != nullptr;
  return disk;
}

// Connects `unit` to `bytes`: in memory, or in the file "fuzz-N.fits".
inline std::error_code connect(int unit, const Bytes& bytes, std::string name,
                               support::FileStatus status = support::FileStatus::unknown) {
  support::OpenRequest r;
  r.name = std::move(name);
  r.status = status;
  if (!on_disk()) return support::open_memory_unit(unit, bytes, r);
  std::ofstream(r.name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return support::open_unit(unit, r);
}

// Every global of the fits and support libraries back at program start; the
// log and the terminal in memory, `answers` as what the user types; stops
// throw instead of ending the process, and a possible error (level -2) goes
// on without waiting for a line.
inline void begin_input(std::string answers = {}) {
  fits::reset_for_tests();
  support::reset_for_tests();
  support::set_stop_throws(true);
  support::setlev(-3);
  support::terminal::use_memory(std::move(answers));
  check(!connect(support::lu::log, {}, "fort.7", support::FileStatus::replace), "the log opens");
}

// Closes every unit (the memory they hold goes with them).
inline void end_input() {
  support::reset_for_tests();
  fits::reset_for_tests();
}

inline Bytes as_bytes(const std::uint8_t* data, std::size_t size) {
  const auto* p = reinterpret_cast<const std::byte*>(data);
  return Bytes(p, p + size);
}

// Connects `unit` to a copy of `bytes`.
inline void open_file(int unit, const Bytes& bytes) {
  check(!connect(unit, bytes, "fuzz-" + std::to_string(unit) + ".fits"), "the file opens", unit);
}

// The unit's bytes as they stand now.
inline Bytes file_bytes(int unit) {
  check(!support::flush_unit(unit), "flush of the unit");
  if (on_disk()) {
    std::int64_t size = 0;
    check(!support::unit_size(unit, size), "size of the unit");
    Bytes out(static_cast<std::size_t>(size));
    check(!support::read_at(unit, 0, out), "read of the whole unit");
    return out;
  }
  const auto bytes = support::memory_unit_bytes(unit);
  check(bytes.has_value(), "the unit is in memory", unit);
  return Bytes(bytes->begin(), bytes->end());
}

// Runs `body`; a stop of the program (fatal error, end of input) is a
// finding unless `may_stop`.  Returns false when it stopped.
template <class Body>
bool no_stop(const char* what, Body&& body, bool may_stop = false) {
  try {
    body();
    return true;
  } catch (const support::StopRequested& s) {
    if (!may_stop) {
      const std::string said = support::terminal::take_output();
      std::fprintf(stderr, "%s\n", said.substr(said.size() > 2000 ? said.size() - 2000 : 0).c_str());
      broken(what, s.status);
    }
    return false;
  }
}

// A small deterministic choice from the input (FNV-1a of its bytes).
inline std::uint64_t input_hash(std::span<const std::byte> bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::byte b : bytes) h = (h ^ std::to_integer<std::uint64_t>(b)) * 1099511628211ull;
  return h;
}

// The position facts of a unit's index, as the card writers must keep them
// and a fresh scan of the file finds them.
struct IndexFacts {
  fits::IndexState state{};
  fits::FileForm form{};
  std::int64_t record_count = 0;
  std::int32_t map_count = 0;
  std::int32_t hdu_count = 0;
  fits::PerMap<fits::RecordRange> header_records{};
  fits::PerMap<fits::RecordRange> data_records{};
  fits::PerMap<std::int64_t> header_card_count{};
  fits::PerMap<std::int64_t> data_bytes{};
  fits::PerMap<fits::HduType> hdu_type{};
  fits::PerMap<std::int32_t> bitpix{}, naxis{}, naxis1{}, naxis2{}, naxis3{};
  fits::PerMap<bool> truncated{}, header_damaged{}, checksums{};
  bool damaged = false;
};

inline bool same_range(const fits::RecordRange& a, const fits::RecordRange& b) {
  return a.first == b.first && a.last == b.last;
}

inline IndexFacts index_facts(int unit) {
  const auto& f4 = fits::fitsfacts_integer4[unit];
  const auto& fl = fits::fitsfacts_logicals[unit];
  return {f4.state,     f4.form,       f4.record_count, f4.map_count,          f4.hdu_count,
          f4.header_records, f4.data_records, f4.header_card_count, f4.data_bytes, f4.hdu_type,
          f4.bitpix,    f4.naxis,      f4.naxis1,       f4.naxis2,             f4.naxis3,
          fl.truncated, fl.header_damaged, fl.checksums, fl.damaged};
}

// Which fact differs between two indexes of maps 0..map count (nullptr: none).
inline const char* index_difference(const IndexFacts& a, const IndexFacts& b) {
  if (a.state != b.state) return "state";
  if (a.form != b.form) return "form";
  if (a.record_count != b.record_count) return "record count";
  if (a.map_count != b.map_count) return "map count";
  if (a.hdu_count != b.hdu_count) return "header count";
  if (a.damaged != b.damaged) return "damaged";
  const int maps = std::min(a.map_count, fits::max_maps);
  for (int m = 0; m <= maps; ++m) {
    const auto i = static_cast<std::size_t>(m);
    if (!same_range(a.header_records[i], b.header_records[i])) return "header records";
    if (!same_range(a.data_records[i], b.data_records[i])) return "data records";
    if (a.header_card_count[i] != b.header_card_count[i]) return "header card count";
    if (a.data_bytes[i] != b.data_bytes[i]) return "data bytes";
    if (a.hdu_type[i] != b.hdu_type[i]) return "header type";
    if (a.bitpix[i] != b.bitpix[i] || a.naxis[i] != b.naxis[i] || a.naxis1[i] != b.naxis1[i] ||
        a.naxis2[i] != b.naxis2[i] || a.naxis3[i] != b.naxis3[i])
      return "axes";
    if (a.truncated[i] != b.truncated[i]) return "truncated";
    if (a.header_damaged[i] != b.header_damaged[i]) return "header damaged";
    if (a.checksums[i] != b.checksums[i]) return "checksum cards";
  }
  return nullptr;
}

// The data records of every map (0..map count) as the index places them,
// as far as the file holds them.
inline std::vector<Bytes> map_data(int unit, const Bytes& file) {
  const auto& f4 = fits::fitsfacts_integer4[unit];
  std::vector<Bytes> out;
  if (f4.state != fits::IndexState::ok) return out;
  for (int m = 0; m <= std::min(f4.map_count, fits::max_maps); ++m) {
    const auto r = f4.data_records[static_cast<std::size_t>(m)];
    Bytes d;
    if (r.first >= 1) {
      const std::int64_t from = fits::record_offset(r.first);
      const std::int64_t size = static_cast<std::int64_t>(file.size());
      const std::int64_t to = std::min(size, fits::record_offset(r.last + 1));
      if (from < to) d.assign(file.begin() + from, file.begin() + to);
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace fits_fuzz
