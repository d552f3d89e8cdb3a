#include "fitstool/working_copy.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <unistd.h>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/create.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "support/clock.hpp"
#include "support/dialogue.hpp"
#include "support/messages.hpp"
#include "support/signal_hold.hpp"
#include "support/stop.hpp"
#include "support/text_utilities.hpp"
#include "support/units.hpp"

namespace fitstool {
namespace {

using fits::record_bytes;
using fits::record_offset;

// ---------------------------------------------------------------------------
// Signals.  While a working copy exists, the signals that ask the program
// to end (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP) remove it and then end the
// program as they would have (the disposition before ours, and the signal
// again).  The handler may only make async-signal-safe calls, so it removes
// the copy by its name kept as plain characters, past the units (which are
// of no use in a dying program).

constexpr auto removal_signals = support::ending_signals;

struct CopySignals {
  std::array<char, 8192> path{};  // the copy to remove; empty: none
  std::array<struct sigaction, removal_signals.size()> previous{};
  bool installed = false;
};

CopySignals& copy_signals() {
  static CopySignals s;
  return s;
}

void on_signal(int sig) {
  CopySignals& s = copy_signals();
  if (s.path[0] != '\0') ::unlink(s.path.data());
  for (std::size_t i = 0; i < removal_signals.size(); ++i) {
    if (removal_signals[i] == sig) ::sigaction(sig, &s.previous[i], nullptr);
  }
  ::raise(sig);
}

// Points the handler at `path` (installed on first use); "" turns it off.
void signal_removal(const std::string& path) {
  CopySignals& s = copy_signals();
  const std::size_t n = std::min(path.size(), s.path.size() - 1);
  // A name longer than the field is not removed by the handler rather than
  // a cut name being removed.
  s.path[0] = '\0';
  if (path.size() < s.path.size()) {
    std::memcpy(s.path.data(), path.data(), n);
    s.path[n] = '\0';
  }
  if (!s.installed && !path.empty()) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < removal_signals.size(); ++i) {
      ::sigaction(removal_signals[i], &sa, &s.previous[i]);
    }
    s.installed = true;
  } else if (s.installed && path.empty()) {
    for (std::size_t i = 0; i < removal_signals.size(); ++i) {
      ::sigaction(removal_signals[i], &s.previous[i], nullptr);
    }
    s.installed = false;
  }
}

// ---------------------------------------------------------------------------
// The copy's contents: pieces of the input copied as bytes, new header
// records, and room for new data (zeros until the caller writes them).

struct Piece {
  std::int64_t from = 0;    // input offset of bytes copied as they stand...
  std::int64_t bytes = 0;   // ...and their count, or the size of new data
  std::string text;         // new header records
  bool fresh_data = false;  // `bytes` bytes the caller will write
  std::int64_t size() const {
    return text.empty() ? bytes : static_cast<std::int64_t>(text.size());
  }
};

std::string keyword_of(std::string_view card) {
  return std::string(support::trim_right(card.substr(0, std::min<std::size_t>(8, card.size()))));
}

std::string integer_card(std::string_view keyword, std::int64_t value) {
  return fits::value_card(
      keyword, *fits::value_field(static_cast<double>(value), fits::ValueForm::int32), "");
}

// The header cards of a map with new values: NAXIS1 and NAXIS2 replaced in
// place when the size changes (their comments dropped), checksums dropped
// (they no longer hold), the caller's edit, END last.
std::optional<std::string> resized_header(int lu, const MapResize& r, bool new_size,
                                          const HeaderEdit& edit) {
  std::vector<std::string> cards;
  if (!read_header_cards(lu, r.map, cards)) return std::nullopt;
  cards.pop_back();  // END
  std::vector<std::string> kept;
  for (std::string& card : cards) {
    const std::string k = keyword_of(card);
    if (fits::card_text::is_checksum_card(card)) continue;
    if (new_size && k == "NAXIS1") card = integer_card("NAXIS1", r.columns);
    if (new_size && k == "NAXIS2") card = integer_card("NAXIS2", r.rows);
    kept.push_back(std::move(card));
  }
  if (edit) edit(r.map, kept);
  kept.push_back(fits::end_card());
  return fits::header_block(kept);
}

// Plans the copy of the file on `lu` of `size` bytes.  False after a
// reported failure.
bool plan_copy(int lu, std::int64_t size, std::span<const MapResize> resized,
               const HeaderEdit& edit, std::vector<Piece>& pieces) {
  std::vector<MapResize> changes(resized.begin(), resized.end());
  std::sort(changes.begin(), changes.end(),
            [](const MapResize& a, const MapResize& b) { return a.map < b.map; });
  std::int64_t at = 0;  // the input is copied up to here
  for (const MapResize& r : changes) {
    const auto info = fits::map_info(lu, r.map);
    if (!info || !info->holds_pixels || info->columns < 1) {
      support::error(
          -3, "Map " + std::to_string(r.map) + " holds no image pixels; no working copy was made");
      return false;
    }
    const fits::MapInfo& map = *info;
    const bool new_size = r.columns != map.columns || r.rows != map.rows;
    std::vector<std::string> cards;
    if (!new_size) {
      if (!r.new_values) continue;
      if (!read_header_cards(lu, r.map, cards)) return false;
      if (std::none_of(cards.begin(), cards.end(), fits::card_text::is_checksum_card)) continue;
    }
    const std::int64_t start = record_offset(map.header_records.first);
    const std::int64_t data = record_offset(map.data_records.first);
    const std::int64_t end = std::min(size, record_offset(map.data_records.last + 1));
    const auto header = resized_header(lu, r, new_size, new_size ? edit : HeaderEdit{});
    if (!header) return false;
    pieces.push_back({at, start - at, {}, false});
    pieces.push_back({0, 0, *header, false});
    if (new_size) {
      // The data of the other axes (planes, ...) keep their count.
      const std::int64_t old_pixels = std::int64_t{map.columns} * map.rows;
      const std::int64_t bytes = map.data_bytes / old_pixels * r.columns * r.rows;
      const std::int64_t records = (bytes + record_bytes - 1) / record_bytes;
      pieces.push_back({0, records * record_bytes, {}, true});
    } else {
      pieces.push_back({data, end - data, {}, false});
    }
    at = end;
  }
  pieces.push_back({at, size - at, {}, false});
  return true;
}

// Writes the pieces to the copy on `lu_tmp`, which has room for them all.
std::error_code write_pieces(int lu_in, int lu_tmp, const std::vector<Piece>& pieces) {
  std::int64_t at = 0;
  for (const Piece& p : pieces) {
    std::error_code ec;
    if (!p.text.empty()) {
      ec = support::write_at(lu_tmp, at, std::as_bytes(std::span(p.text)));
    } else if (!p.fresh_data && p.bytes > 0) {
      ec = support::copy_between_units(lu_in, p.from, lu_tmp, at, p.bytes);
    }
    if (ec) return ec;
    at += p.size();
  }
  return support::flush_unit(lu_tmp);
}

// Why the file on `lu` cannot be copied, if so.
std::optional<std::string> copy_refusal(int lu) {
  const auto& ix = fits::fitsfacts_integer4[lu];
  const auto& fl = fits::fitsfacts_logicals[lu];
  if (ix.state != fits::IndexState::ok) return "The file is not a FITS file";
  if (fl.damaged) return "The file has a damaged header";
  for (std::int32_t m = 1; m <= ix.map_count; ++m) {
    if (fits::map_info(lu, m)->truncated)
      return "The file ends before the data of map " + std::to_string(m);
  }
  return std::nullopt;
}

// Whether the copy on `lu_tmp`, indexed, holds what was planned: the maps
// of the input, the changed ones at their new sizes.
bool read_back(int lu_in, int lu_tmp, std::span<const MapResize> resized) {
  const auto& in = fits::fitsfacts_integer4[lu_in];
  const auto& copy = fits::fitsfacts_integer4[lu_tmp];
  if (copy.state != fits::IndexState::ok || copy.map_count != in.map_count ||
      copy.hdu_count != in.hdu_count || fits::fitsfacts_logicals[lu_tmp].damaged) {
    return false;
  }
  for (const MapResize& r : resized) {
    const auto map = fits::map_info(lu_tmp, r.map);
    if (!map || map->columns != r.columns || map->rows != r.rows || map->truncated) return false;
  }
  return true;
}

// The file a name stands for: a link is followed, so that Save replaces
// the file and leaves the link as it was.
std::string file_itself(const std::string& name) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(name, ec);
  return ec ? name : real.string();
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

WorkingCopy::WorkingCopy() = default;

WorkingCopy::~WorkingCopy() { discard(); }

void WorkingCopy::discard() noexcept {
  if (copy_name_.empty()) return;
  {
    support::SignalHold hold;
    if (support::is_connected(lu_tmp_) && support::unit_name(lu_tmp_) == copy_name_) {
      (void)support::close_unit(lu_tmp_, support::CloseMode::remove);
    }
    // Still there (the removal failed, or the unit was not connected): once more.
    if (support::file_identity(copy_name_)) {
      if (const auto ec = support::remove_file(copy_name_)) {
        support::error(-3,
                       "The working copy " + copy_name_ + " could not be removed: " + ec.message());
      }
    }
    fits::fitsfacts_character[lu_tmp_] = "";
    fits::fitsfacts_logicals[lu_tmp_].quiet = false;
    copy_name_.clear();
    signal_removal("");
  }
  if (cleanup_ != 0) support::unregister_cleanup(cleanup_);
  cleanup_ = 0;
}

int WorkingCopy::open_temp_fits(int lu_in, int lu_tmp, std::span<const MapResize> resized,
                                const HeaderEdit& edit) {
  lu_in_ = lu_in;
  lu_tmp_ = lu_tmp;
  if (const auto why = copy_refusal(lu_in)) {
    support::error(-3, *why + "; no working copy was made");
    return 2;
  }
  input_name_ = file_itself(std::string(fits::fitsfacts_character[lu_in].trimmed()));
  std::int64_t size = 0;
  std::vector<Piece> pieces;
  if (const auto ec = support::unit_size(lu_in, size)) {
    support::error(-3, "Error in reading physical record");
    support::message(ec.message() + "; no working copy was made");
    return 2;
  }
  if (!plan_copy(lu_in, size, resized, edit, pieces)) return 2;
  std::int64_t total = 0;
  for (const Piece& p : pieces) total += p.size();

  std::error_code ec;
  {
    support::SignalHold hold;
    ec = support::open_fresh_in_folder(lu_tmp, support::folder_of(input_name_),
                                       support::time_hh_mm_ss() + base_name(input_name_), "",
                                       support::AccessMode::read_write, 0600);
    if (ec) {
      support::error(-3, "Occurred while opening the temporary file");
      support::message(ec.message() + " (in the folder of " + input_name_ + ")");
      return 2;
    }
    copy_name_ = support::unit_name(lu_tmp);
    signal_removal(copy_name_);
    cleanup_ = support::register_cleanup([this] { discard(); });
    // The stop's clean-up removes the copy.
    support::end_if_signal_arrived("nothing was changed");
  }
  // Room for everything first (a full disk is found before any byte is
  // written); new data then read as zeros without being written.
  ec = support::extend_unit(lu_tmp, total);
  if (!ec) ec = write_pieces(lu_in, lu_tmp, pieces);
  if (ec) {
    support::error(-3, "Error in writing physical record");
    support::message(ec.message() + "; the working copy was removed");
    discard();
    return 2;
  }
  fits::fitsfacts_character[lu_tmp] = copy_name_;
  fits::fitsfacts_logicals[lu_tmp].quiet = true;
  const auto saved_mapn = fits::mapn;
  const auto saved_planen = fits::planen;
  const auto saved_dfile = fits::dfile;
  fits::get_fits_info(lu_tmp);
  fits::mapn = saved_mapn;
  fits::planen = saved_planen;
  fits::dfile = saved_dfile;
  if (!read_back(lu_in, lu_tmp, resized)) {
    support::error(-3, "The working copy cannot be read back; it was removed");
    discard();
    return 2;
  }
  return 0;
}

bool WorkingCopy::save() {
  if (!support::may_replace(input_name_)) {
    support::error(-3, "You may not replace " + input_name_ + "; it was not changed");
    return false;
  }
  std::error_code ec;
  if (!support::is_connected(lu_in_)) {
    support::OpenRequest request{input_name_, support::FileStatus::old,
                                 support::AccessMode::read_only, 0};
    ec = support::open_unit(lu_in_, request);
  }
  {
    support::SignalHold hold;
    if (!ec) ec = support::sync_unit(lu_tmp_);
    if (!ec) ec = support::copy_permissions(lu_in_, lu_tmp_);
    if (!ec) ec = support::rename_file(copy_name_, input_name_);
    if (ec) {
      support::error(-3, "Could not save the results: " + ec.message());
      support::message("The file " + input_name_ + " was not changed");
      support::end_if_signal_arrived("the file " + input_name_ + " was not changed");
      return false;
    }
    copy_name_.clear();  // it is the input file now
    signal_removal("");
    if (cleanup_ != 0) support::unregister_cleanup(cleanup_);
    cleanup_ = 0;
    fits::closefits(lu_in_);
    fits::closefits(lu_tmp_);
    if (const auto synced = support::sync_folder(support::folder_of(input_name_))) {
      support::error(-3, "The results were saved, but the folder of " + input_name_ +
                             " could not be synced: " + synced.message());
      support::end_if_signal_arrived("the results were saved in " + input_name_ + " first");
      return false;
    }
    support::end_if_signal_arrived("the results were saved in " + input_name_ + " first");
  }
  return true;
}

bool WorkingCopy::save_as(int lu_out, const MapList& maps, std::int32_t nmaps) {
  fits::closefits(lu_in_);
  support::FixedText<80> out_name;
  std::int32_t ierr = 0;
  copy_fits_records(lu_tmp_, lu_out, out_name, maps, nmaps, ierr);
  fits::closefits(lu_out);
  if (ierr != 0) {
    support::message("Your results are kept: choose again");
    return false;
  }
  return true;
}

bool WorkingCopy::save_save_as(int lu_out, const MapList& maps, std::int32_t nmaps) {
  for (;;) {
    support::FixedText<2> choice;
    while (choice.view() != "S " && choice.view() != "SA") {
      support::message("Enter a choice for saving your results:");
      support::message("     S  = Save:  saves to the same map");
      choice = "";
      support::usrinp_char(std::span<char>(choice.data(), choice.size()), 0, "CHOICE=",
                           "     SA = Save As:  saves to a new file, or to the end of "
                           "an existing file");
      int nchar = 0, nout = 0, nrem = 0;
      support::alpha(std::span<char>(choice.data(), choice.size()), 1, 2, nchar, nout, nrem, 2);
    }
    if (choice.view() == "S ") {
      if (save()) return true;
      if (copy_name_.empty()) return false;  // saved, not synced
    } else if (save_as(lu_out, maps, nmaps)) {
      discard();
      return true;
    }
  }
}

}  // namespace fitstool
