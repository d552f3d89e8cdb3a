/*
 * Prints coded plot messages. look_up picks the message file and code table from the upper half of
 * the code and opens the file on the coded-messages unit. For each table position holding the
 * code, it reads that 80-byte record and writes it to the terminal and, when a unit is given, to
 * that unit too.
 */
#include "plot/coded_messages.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "support/terminal.hpp"
#include "support/units.hpp"

namespace plot {

std::array<std::int32_t, 4> lu_def = lu_def_at_start;

namespace {

// Message codes in the order of the records of their files; no texts are
// supplied, so both tables are empty.
constexpr std::array<std::int32_t, 36> display_codes{};
constexpr std::array<std::int32_t, 6> plot_codes{};

void look_up(std::int32_t code, std::optional<std::int32_t> lu) {
  // Only the upper 16 bits choose the file; any other upper half prints nothing.
  const auto upper = static_cast<std::uint32_t>(code) & 0xFFFF0000u;
  const char* file = nullptr;
  std::span<const std::int32_t> table;
  if (upper == 0x80020000u) {
    file = "dsperrs.dat";
    table = display_codes;
  } else if (upper == 0x80040000u) {
    file = "ploterrs.dat";
    table = plot_codes;
  } else {
    return;
  }
  constexpr int unit = support::lu::coded_messages;
  support::OpenRequest req;
  req.name = file;
  req.status = support::FileStatus::old;
  req.access = support::AccessMode::read_only;
  req.record_length = 80;
  if (support::open_unit(unit, req)) return;  // passed over without a report
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != code) continue;
    std::array<std::byte, 80> rec{};
    // Table position i is record i + 1, as direct-access records count from 1; a record that
    // cannot be read is skipped.
    if (support::read_direct(unit, static_cast<std::int64_t>(i + 1), rec)) continue;
    std::string line = " ";
    // A leading blank plus 79 of the 80 bytes gives an 80-character line.
    for (std::size_t k = 0; k < 79; ++k) line.push_back(static_cast<char>(rec[k]));
    support::terminal::write_line(line);
    if (lu) support::write_line(*lu, line);
  }
  support::close_unit(unit);
}

}  // namespace

// No unit is passed, so the text goes to the terminal only.
void prtmsg(std::int32_t code, std::int32_t /*n*/) { look_up(code, std::nullopt); }

void prtmsg_lu(std::int32_t code, std::int32_t /*n*/, std::int32_t lu) {
  look_up(code, lu == -1 ? lu_def[2] : lu);
}

void prtmsg_() { str_ludef(); }

void str_ludef() {}

}  // namespace plot
