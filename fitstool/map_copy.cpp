#include "fitstool/map_copy.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/checksums.hpp"
#include "fits/create.hpp"
#include "fits/extension_form.hpp"
#include "fits/file_growth.hpp"
#include "fits/header_records.hpp"
#include "fits/map_info.hpp"
#include "fits/open.hpp"
#include "fits/questions.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/signal_hold.hpp"
#include "support/terminal.hpp"
#include "support/text_utilities.hpp"
#include "support/units.hpp"
#include "support/value_lists.hpp"

namespace fitstool {
namespace {

using fits::record_bytes;
using fits::record_offset;

std::string_view keyword_of(std::string_view card) {
  return support::trim_right(card.substr(0, std::min<std::size_t>(8, card.size())));
}

const fits::UnitIntegers& facts(int lu) { return fits::fitsfacts_integer4[lu]; }

fits::RecordRange header_range(int lu, int map) {
  const auto info = fits::map_info(lu, map);
  return info ? info->header_records : fits::RecordRange{};
}
fits::RecordRange data_range(int lu, int map) {
  const auto info = fits::map_info(lu, map);
  return info ? info->data_records : fits::RecordRange{};
}

// Asks "FILE_OUT=" when the name is blank.
void ask_output_name(support::FixedText<80>& filename) {
  if (!filename.trimmed().empty()) return;
  support::message("Open the output file");
  do {
    filename = "";
    support::usrinp_file_name(std::span<char>(filename.data(), filename.size()), 0, "FILE_OUT=",
                              "Enter the filename:");
    int nchar = 0, nout = 0, nrem = 0;
    support::alpha(std::span<char>(filename.data(), filename.size()), 1, 80, nchar, nout, nrem, 2);
  } while (filename.trimmed().empty());
}

std::string maps_line(std::int32_t n) {
  if (n == 1) return "There is one map in the file";
  return "There are" + support::format_i(n, 4) + " maps in the file";
}

// Why new maps cannot follow the last map of the indexed file on `lu`, or
// nothing when they can.
std::optional<std::string> append_refusal(int lu, std::int32_t new_maps) {
  const auto& ix = facts(lu);
  const auto& fl = fits::fitsfacts_logicals[lu];
  if (ix.state != fits::IndexState::ok) return "The file is not a FITS file";
  if (fl.damaged) return "The file has a damaged header";
  const int last = ix.map_count;
  if (last < 1) return "The file holds no map";
  const std::int32_t hdus = ix.form == fits::FileForm::extensions ? last + 1 : 1;
  if (ix.hdu_count > hdus) return "The file has more extensions than can be indexed";
  if (last + new_maps > fits::max_maps)
    return "The file would hold more than " + std::to_string(fits::max_maps) + " maps";
  const auto info = fits::map_info(lu, last);
  const std::int64_t declared = (info->data_bytes + record_bytes - 1) / record_bytes;
  std::int64_t actual = 0;
  if (info->truncated || info->data_records.count() != declared ||
      info->data_records.last != ix.record_count || support::unit_size(lu, actual) ||
      actual != ix.record_count * record_bytes)
    return "The file does not end with the data of its last map";
  if (ix.form == fits::FileForm::plain_image) return fits::extension_form_refusal(lu);
  return std::nullopt;
}

void refuse_output(int lu, std::string_view why) {
  support::error(-3, std::string(why) + "; the file was not changed");
  fits::closefits(lu);
}

// Opens an existing output file for writing on `lu` and indexes it.
bool open_existing_output(int lu, const std::string& name) {
  support::OpenRequest request{name, support::FileStatus::old, support::AccessMode::read_write,
                               static_cast<int>(record_bytes)};
  if (const auto ec = support::open_unit(lu, request)) {
    support::error(-3, "Occurred while opening file");
    support::message(ec.message() + "; the file was not changed");
    return false;
  }
  fits::fitsfacts_character[lu] = name;
  fits::dfile.name = name;
  fits::get_fits_info(lu);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces.

void log_and_show(std::string_view line) {
  support::write_dialogue_line(support::lu::log, line);
  support::terminal::write_line(line);
}

bool read_header_cards(int lu, int map, std::vector<std::string>& cards) {
  cards.clear();
  fits::HeaderCards header;
  if (fits::read_header_cards(lu, map, header)) {
    support::error(-3, "Error in reading physical record");
    return false;
  }
  if (!header.ended) {
    support::error(-3, "The header of map " + std::to_string(map) + " has no END card");
    return false;
  }
  for (const auto& card : header.cards) cards.push_back(fits::printable_text(card));
  return true;
}

std::vector<std::string> scaling_cards(const std::vector<std::string>& cards) {
  std::vector<std::string> kept;
  for (const auto& card : cards) {
    const auto k = keyword_of(card);
    if (k == "BSCALE" || k == "BZERO" || k == "BLANK") kept.push_back(card);
  }
  return kept;
}

std::optional<std::int64_t> pixel_bytes_of(std::int64_t pixel_bytes, std::int64_t columns,
                                           std::int64_t rows, std::int64_t planes) {
  if (pixel_bytes < 0 || columns < 0 || rows < 0 || planes < 0) return std::nullopt;
  std::int64_t n = pixel_bytes;
  for (const std::int64_t f : {columns, rows, planes})
    if (__builtin_mul_overflow(n, f, &n)) return std::nullopt;
  return n;
}

bool map_pixels_readable(int lu, int map) {
  const auto info = fits::map_info(lu, map);
  if (!info || !info->holds_pixels || info->truncated || info->columns < 1 || info->rows < 1 ||
      info->planes < 1)
    return false;
  const auto bytes = pixel_bytes_of(info->pixel_bytes(), info->columns, info->rows, info->planes);
  return bytes && info->data_bytes >= *bytes && info->present_bytes >= *bytes;
}

std::string unscaled_map_refusal(const fits::MapInfo& map) {
  if (!map.format || !fits::format_info(*map.format).integer ||
      fits::IntegerPixels::of(*map.format, map.scaling, map.blank))
    return {};
  return "BSCALE of map " + std::to_string(map.map) +
         " is 0: its stored integers have no values, so its pixels cannot be used";
}

std::error_code read_map_data(int lu, int map, std::int64_t offset, std::span<std::byte> bytes) {
  const auto info = fits::map_info(lu, map);
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  if (!info || offset < 0 || end > info->present_bytes)
    return std::make_error_code(std::errc::invalid_argument);
  return support::read_at(lu, record_offset(info->data_records.first) + offset, bytes);
}

// ---------------------------------------------------------------------------
// The input dialogue.

namespace {

// Why the pixels of map `map` cannot be read, for a message about `what`
// ("The map", "Map 3").
std::string map_refusal(int lu, std::int32_t map, const std::string& what) {
  const auto info = fits::map_info(lu, map);
  if (info && info->holds_pixels && info->columns >= 1 && info->rows >= 1 && info->planes >= 1)
    return "The file does not hold the data of map " + std::to_string(map) +
           " that its header declares";
  return what + " holds no image pixels that can be read";
}

void choose_input_maps(int lu, support::FixedText<80>& filename, MapList& maps,
                       std::int32_t& nmaps, std::int32_t& ierr, MapUse use) {
  ierr = 0;
  support::message("Open the input file");
  std::int32_t old = 1, n_out = 0, planes = 0, columns = 0, rows = 0;
  support::FixedText<3> format;
  fits::openfits(lu, old, "FILE_IN=", filename, 1, 1, n_out, planes, columns, rows, format, ierr);
  // A first map that is no readable image (reported) does not stop the
  // choice: the maps chosen are checked below.
  if (ierr == 2 && support::is_connected(lu) &&
      facts(lu).state == fits::IndexState::ok && facts(lu).map_count >= 1)
    ierr = 0;
  if (ierr != 0) return;

  maps.fill(support::int_end_marker);
  const std::int32_t n = fits::no_of_fits_maps(lu);
  // Map 0 is one of the maps where the primary header holds an image apart.
  const std::int32_t first = fits::first_pixel_map(lu);
  // Why map m cannot be used; empty when it can.
  const auto refusal_of = [&](std::int32_t m, const std::string& what) -> std::string {
    if (use == MapUse::records) return {};
    if (!map_pixels_readable(lu, m)) return map_refusal(lu, m, what);
    return unscaled_map_refusal(*fits::map_info(lu, m));
  };
  if (n <= 1 && first == 1) {
    nmaps = 1;
    maps[0] = 1;
    if (const std::string refusal = refusal_of(1, "The map"); !refusal.empty()) {
      support::error(-3, refusal);
      ierr = 1;
    }
    return;
  }
  // "all" is every image map: tables and other extensions are left out of
  // the default, with a note.
  std::vector<std::int32_t> images;
  for (std::int32_t i = first; i <= n; ++i) {
    const auto info = fits::map_info(lu, i);
    if (info && info->is_image())
      images.push_back(i);
    else
      support::message("Map " + std::to_string(i) + " is not an image: all leaves it out");
  }
  if (images.empty()) {
    support::error(-3, "The file holds no image map");
    ierr = 1;
    return;
  }
  if (first == 0) support::message("Map 0 is the primary header's image");
  // As many entries as the file has maps to choose from (the list holds at
  // most 256).
  const auto entries = static_cast<std::size_t>(std::min(n - first + 1, fits::max_maps));
  for (;;) {
    maps.fill(support::int_end_marker);
    std::copy_n(images.begin(), std::min(images.size(), maps.size()), maps.begin());
    support::usrinp(std::span<std::int32_t>(maps.data(), entries), 3,
                    "MAPS_IN=", "Enter the input map numbers:  (default = all)");
    nmaps = support::inel(maps, fits::max_maps);
    std::string refusal;
    for (std::int32_t i = 0; i < nmaps && refusal.empty(); ++i) {
      const std::int32_t m = maps[static_cast<std::size_t>(i)];
      if (m < first)
        refusal = "Map numbers start at " + std::to_string(first);
      else if (m <= n)
        refusal = refusal_of(m, "Map " + std::to_string(m));
    }
    if (refusal.empty()) break;
    support::error(-1, refusal);
  }
  for (std::int32_t i = 0; i < nmaps; ++i) {
    if (maps[static_cast<std::size_t>(i)] > n) {
      support::error(-3, "You have requested an input map which does not exist");
      ierr = 1;
    }
  }
}

}  // namespace

void get_input_fits_maps(int lu, support::FixedText<80>& filename, MapList& maps,
                         std::int32_t& nmaps, std::int32_t& ierr, MapUse use) {
  choose_input_maps(lu, filename, maps, nmaps, ierr, use);
  if (ierr != 0) fits::closefits(lu);
}

// ---------------------------------------------------------------------------
// Output maps.

struct OutputMaps::State {
  int lu = 0;
  std::string name;
  bool fresh = false;  // a new file (removed on failure)
  std::int64_t original_size = 0;
  std::unique_ptr<fits::FileRewrite> rewrite;  // an existing file
  struct Placed {
    std::int32_t map = 0;
    std::int64_t data_at = 0;
    std::int64_t data_bytes = 0;
  };
  std::vector<Placed> placed;
  std::error_code failure;
  bool done = false;
  std::optional<support::SignalHold> hold;  // from the first byte written

  // Puts the output back (after a reported failure, or when the operation
  // ends without finishing).
  std::error_code put_back() {
    done = true;
    if (fresh) return support::close_unit(lu, support::CloseMode::remove);
    const auto restore = rewrite->rollback();
    fits::get_fits_info(lu);
    return restore;
  }
  void report(std::error_code ec) {
    if (fresh) {
      support::error(-3, "Error in writing physical record");
      const auto removed = put_back();
      support::message(ec.message() + (removed ? "; the new file could not be removed"
                                               : "; the new file was removed"));
      support::end_if_signal_arrived(removed ? "the new file " + name + " could not be removed"
                                             : "the new file " + name + " was removed");
    } else {
      fits::report_rewrite_failure(ec, put_back());
    }
  }
};

OutputMaps::OutputMaps() = default;

OutputMaps::~OutputMaps() {
  if (state_ && !state_->done) (void)state_->put_back();
}

std::int32_t OutputMaps::map_number(std::size_t k) const { return state_->placed.at(k).map; }

std::error_code OutputMaps::write_data(std::size_t k, std::int64_t offset,
                                       std::span<const std::byte> bytes) {
  State& s = *state_;
  if (s.failure) return s.failure;
  const auto& p = s.placed.at(k);
  const std::int64_t n = static_cast<std::int64_t>(bytes.size());
  if (offset < 0 || offset + n > p.data_bytes) return std::make_error_code(std::errc::invalid_argument);
  const std::int64_t at = p.data_at + offset;
  // Bytes inside the file as it was go through the rewrite, which keeps
  // them for the undo; new bytes beyond it go away with its truncation.
  if (!s.fresh && at < s.original_size)
    s.failure = s.rewrite->write(at, bytes);
  else
    s.failure = support::write_at(s.lu, at, bytes);
  return s.failure;
}

int OutputMaps::finish() {
  State& s = *state_;
  if (!s.failure) s.failure = support::sync_unit(s.lu);
  if (!s.failure && s.fresh) s.failure = support::sync_folder(support::folder_of(s.name));
  if (s.failure) {
    s.report(s.failure);
    return 2;
  }
  s.done = true;
  if (s.fresh) {
    support::mark_delete_on_close(s.lu, false);
    support::end_if_signal_arrived("the new file " + s.name + " was completed first");
  } else {
    s.rewrite->commit();  // ends the program when a signal arrived
  }
  fits::get_fits_info(s.lu);
  return 0;
}

void OutputMaps::cancel() {
  State& s = *state_;
  if (s.done) return;
  if (s.failure) return s.report(s.failure);
  const auto restore = s.put_back();
  if (s.fresh) {
    support::message(restore ? "The new file could not be removed" : "The new file was removed");
    support::end_if_signal_arrived(restore ? "the new file " + s.name + " could not be removed"
                                           : "the new file " + s.name + " was removed");
  } else {
    support::message(restore ? "The file could not be put back as it was"
                             : "The file was not changed");
  }
}

int get_output_fits_maps(int lu, support::FixedText<80>& filename, std::span<const NewMap> maps,
                         OutputMaps& out, bool choose_map) {
  ask_output_name(filename);
  const std::string name(filename.trimmed());
  if (support::unit_connected_to(name)) {
    support::error(-3, "The file is already open");
    return 1;
  }
  // Headers and data records of every new map.
  std::vector<std::string> headers;
  std::vector<std::int64_t> data_records;
  const bool exists = support::file_identity(name).has_value();
  const bool single = !exists && maps.size() == 1;
  for (const NewMap& m : maps) {
    const auto d = fits::data_records_per_map(m.format, m.columns, m.rows, m.planes);
    if (!d) {
      support::error(-3, "The new maps would be too large");
      return 2;
    }
    auto cards = fits::image_header_cards(m.format, m.columns, m.rows, m.planes, !single);
    cards.insert(cards.end() - 1, m.cards.begin(), m.cards.end());
    headers.push_back(fits::header_block(cards));
    data_records.push_back(*d);
  }
  const auto header_records = [&](std::size_t k) {
    return static_cast<std::int64_t>(headers[k].size()) / record_bytes;
  };

  auto state = std::make_unique<OutputMaps::State>();
  OutputMaps::State& s = *state;
  s.lu = lu;
  s.name = name;
  std::vector<std::int64_t> first_records;  // header record of each new map
  std::error_code ec;
  if (!exists) {
    for (std::size_t k = 0; k < maps.size(); ++k) {
      if (!choose_map) support::message(" ");
      if (k == 0) {
        support::message("Creating new file");
      } else {
        support::message("Writing to an existing file");
        support::message(maps_line(static_cast<std::int32_t>(k)));
        support::message("Creating   1 new map");
      }
    }
    support::OpenRequest request{name, support::FileStatus::fresh,
                                 support::AccessMode::read_write, static_cast<int>(record_bytes)};
    if (const auto opened = support::open_unit(lu, request)) {
      support::error(-3, "Occurred while opening file");
      support::message(opened.message());
      return 2;
    }
    support::mark_delete_on_close(lu, true);
    fits::fitsfacts_character[lu] = name;
    fits::dfile.name = name;
    s.fresh = true;
    s.hold.emplace();
    std::int64_t r = 1;
    std::string primary;
    if (!single) {
      primary = fits::header_block(fits::primary_header_cards(maps[0].format));
      r += static_cast<std::int64_t>(primary.size()) / record_bytes;
    }
    for (std::size_t k = 0; k < maps.size(); ++k) {
      first_records.push_back(r);
      r += header_records(k) + data_records[k];
    }
    ec = support::extend_unit(lu, (r - 1) * record_bytes);
    if (!ec && !primary.empty()) ec = support::write_at(lu, 0, std::as_bytes(std::span(primary)));
    for (std::size_t k = 0; k < maps.size() && !ec; ++k)
      ec = support::write_at(lu, record_offset(first_records[k]), std::as_bytes(std::span(headers[k])));
  } else {
    if (!open_existing_output(lu, name)) return 2;
    if (support::is_read_only(lu)) {
      refuse_output(lu, "The file " + name + " may not be written");
      return 2;
    }
    const std::int32_t m0 = facts(lu).map_count;
    std::int32_t chosen = m0 + 1;
    if (choose_map) {
      support::message("Writing to an existing file");
      support::message(maps_line(m0));
      if (facts(lu).state == fits::IndexState::ok && !fits::fitsfacts_logicals[lu].damaged) {
        for (;;) {
          chosen = fits::ask_number("MAP=", "Enter the map number:  (default = one after the last map)",
                                    std::min(m0 + 1, fits::max_maps), false, 1,
                                    std::min(m0 + 1, fits::max_maps), "map number");
          if (chosen > m0) break;
          const NewMap& want = maps[0];
          const auto info = fits::map_info(lu, chosen);
          if (info && info->format == want.format && info->columns == want.columns &&
              info->rows == want.rows && info->planes == want.planes &&
              map_pixels_readable(lu, chosen))
            break;
          support::error(-1, "Map " + std::to_string(chosen) +
                                 " has another size, plane count or data format than the output");
        }
      }
    }
    s.hold.emplace();
    if (chosen <= m0) {
      support::message("Writing to an existing map");
      s.rewrite = std::make_unique<fits::FileRewrite>(lu);
      s.original_size = s.rewrite->original_size();
      ec = s.rewrite->failure();
      if (!ec) ec = fits::drop_checksums(*s.rewrite, lu, chosen);
      const auto info = fits::map_info(lu, chosen);
      s.placed.push_back({chosen, record_offset(info->data_records.first), info->data_bytes});
      if (ec) {
        s.report(ec);
        return 2;
      }
      out.state_ = std::move(state);
      return 0;
    }
    if (!choose_map) {
      for (std::size_t k = 0; k < maps.size(); ++k) {
        support::message(" ");
        support::message("Writing to an existing file");
        support::message(maps_line(m0 + static_cast<std::int32_t>(k)));
        support::message("Creating   1 new map");
      }
    } else {
      support::message("Creating   1 new map");
    }
    if (const auto why = append_refusal(lu, static_cast<std::int32_t>(maps.size()))) {
      refuse_output(lu, *why);
      return 2;
    }
    std::int64_t added = 0;
    for (std::size_t k = 0; k < maps.size(); ++k) added += header_records(k) + data_records[k];
    s.rewrite = std::make_unique<fits::FileRewrite>(lu);
    s.original_size = s.rewrite->original_size();
    ec = s.rewrite->failure();
    std::int64_t r = facts(lu).record_count + 1;
    if (!ec && facts(lu).form == fits::FileForm::plain_image) {
      fits::ExtensionPlan plan;
      if (fits::plan_extension_form(lu, plan)) {
        fits::closefits(lu);
        return 2;  // reported; nothing was written
      }
      ec = fits::apply_extension_form(*s.rewrite, plan, added);
      r = plan.new_last() + 1;
    } else if (!ec) {
      ec = s.rewrite->extend_to((r - 1 + added) * record_bytes);
    }
    for (std::size_t k = 0; k < maps.size(); ++k) {
      first_records.push_back(r);
      if (!ec) ec = s.rewrite->write(record_offset(r), headers[k]);
      r += header_records(k) + data_records[k];
    }
  }
  if (ec) {
    s.report(ec);
    return 2;
  }
  fits::get_fits_info(lu);
  for (std::size_t k = 0; k < maps.size(); ++k) {
    const std::int64_t data_at = record_offset(first_records[k] + header_records(k));
    const NewMap& m = maps[k];
    const std::int64_t bytes =
        pixel_bytes_of(fits::format_info(m.format).bytes_per_pixel, m.columns, m.rows, m.planes)
            .value_or(0);
    // The map number the index gives the map at that place.
    std::int32_t number = 0;
    for (std::int32_t i = 1; i <= facts(lu).map_count; ++i)
      if (record_offset(data_range(lu, i).first) == data_at) number = i;
    s.placed.push_back({number, data_at, bytes});
  }
  out.state_ = std::move(state);
  return 0;
}

// ---------------------------------------------------------------------------
// Record copies.

namespace {

// One piece of an output file: bytes of the input, or a rewritten header,
// with the map number of the progress line written before it (none when
// empty).
struct Piece {
  std::int64_t from = 0;  // input byte offset
  std::int64_t bytes = 0;
  std::string text;  // used instead when not empty
  std::optional<std::int32_t> progress;
  std::int64_t size() const { return text.empty() ? bytes : static_cast<std::int64_t>(text.size()); }
};

Piece records_piece(fits::RecordRange range, std::optional<std::int32_t> progress = {}) {
  return {record_offset(range.first), range.count() * record_bytes, {}, progress};
}

// The data records `range` of a map of `lu` as pieces.  When the file ends
// inside the last of them (its padding missing: a map whose data are cut
// short is refused before), the rest of that record is made up of zeros,
// as the standard pads data.
void push_data(int lu, fits::RecordRange range, std::vector<Piece>& pieces) {
  Piece data = records_piece(range);
  std::int64_t size = 0;
  if (data.bytes > 0 && !support::unit_size(lu, size) && size > data.from &&
      size < data.from + data.bytes) {
    const std::int64_t held = size - data.from;
    pieces.push_back({data.from, held, {}, {}});
    pieces.push_back({0, 0, std::string(static_cast<std::size_t>(data.bytes - held), '\0'), {}});
    return;
  }
  pieces.push_back(data);
}

// The header of an IMAGE extension made the header of a single image:
// SIMPLE in place of XTENSION, the extension's own cards (and checksums,
// which no longer hold) blank in their places.
std::string single_image_header(const std::vector<std::string>& cards) {
  std::string text;
  for (const auto& card : cards) {
    const auto k = keyword_of(card);
    if (k == "XTENSION") {
      std::string simple = "SIMPLE  =" + std::string(20, ' ') + "T / Standard FITS file";
      text += simple + std::string(80 - simple.size(), ' ');
    } else if (k == "EXTNAME" || k == "EXTVER" || k == "PCOUNT" || k == "GCOUNT" ||
               fits::card_text::is_checksum_card(card)) {
      text += fits::blank_card();
    } else {
      text += card;
    }
  }
  text.resize(static_cast<std::size_t>((static_cast<std::int64_t>(text.size()) + record_bytes - 1) /
                                       record_bytes * record_bytes),
              ' ');
  return text;
}

// Whether map `map` of an extension-form file can become a single image:
// an IMAGE extension whose data are exactly its pixels.
bool image_alone(int lu, int map) {
  const auto info = fits::map_info(lu, map);
  return info && info->type == fits::HduType::image && map_pixels_readable(lu, map) &&
         info->naxis >= 1 && info->naxis <= 3 &&
         pixel_bytes_of(info->pixel_bytes(), info->columns, info->rows, info->planes) ==
             info->data_bytes;
}

// Whether the chosen maps are every map from `first` (0 or 1) to n, in
// order.
bool all_maps_in_order(const MapList& maps, std::int32_t nmaps, std::int32_t first,
                       std::int32_t n) {
  if (nmaps != n - first + 1) return false;
  for (std::int32_t i = 0; i < nmaps; ++i)
    if (maps[static_cast<std::size_t>(i)] != first + i) return false;
  return true;
}

// The header of the primary image of an extension-form file made the
// header of an IMAGE extension, or (`as_primary`) the primary header left
// when that image has become an extension: the rules of the rewrite of a
// plain image into extension form.  Nothing after a reported failure.
std::optional<std::string> primary_image_header(int lu, bool as_primary) {
  std::vector<std::string> cards;
  if (!read_header_cards(lu, 0, cards)) return std::nullopt;
  return fits::header_block(as_primary ? fits::converted_primary_cards(cards)
                                       : fits::converted_extension_cards(cards));
}

// The chosen map `m` (progress line `progress`) of `lu` as pieces: its
// header and data as they stand, or for map 0, the primary image, an IMAGE
// extension header made from the primary header before its data.
bool push_map(int lu, std::int32_t m, std::int32_t progress, std::vector<Piece>& pieces) {
  if (m == 0) {
    const auto header = primary_image_header(lu, false);
    if (!header) return false;
    pieces.push_back({0, 0, *header, progress});
  } else {
    pieces.push_back(records_piece(header_range(lu, m), progress));
  }
  push_data(lu, data_range(lu, m), pieces);
  return true;
}

// The pieces of a new file.
bool plan_new_file(int lu, const MapList& maps, std::int32_t nmaps, std::vector<Piece>& pieces) {
  const auto& ix = facts(lu);
  const std::int32_t n = ix.map_count;
  std::int64_t size = 0;
  if (auto ec = support::unit_size(lu, size)) return false;
  const std::int32_t first = fits::first_pixel_map(lu);
  if (all_maps_in_order(maps, nmaps, 1, n) || (first == 0 && all_maps_in_order(maps, nmaps, 0, n))) {
    // The whole file, byte for byte: a primary data unit and extensions
    // beyond those the index holds come along.
    if (n <= 1 && first == 1) {
      pieces.push_back({0, size, {}, {}});
    } else {
      // The primary header and its data (with a progress line when map 0
      // was chosen), then each map with its progress line; the last piece
      // runs to the end of the file.
      std::optional<std::int32_t> primary;
      if (maps[0] == 0) primary = 0;
      pieces.push_back({0, record_offset(header_range(lu, 1).first), {}, primary});
      for (std::int32_t m = 1; m <= n; ++m) {
        const std::int64_t at = record_offset(header_range(lu, m).first);
        const std::int64_t end = m < n ? record_offset(header_range(lu, m + 1).first) : size;
        pieces.push_back({at, end - at, {}, m});
      }
    }
    // A file that ends inside its last record (its padding missing) is
    // completed as the standard pads one: zeros after data, blanks after a
    // header.  The copy is then whole records, as a FITS file must be.
    if (const std::int64_t part = size % record_bytes; part != 0) {
      const fits::RecordRange last_data = data_range(lu, n);
      const bool in_data = last_data.count() > 0 && size > record_offset(last_data.first);
      pieces.push_back({0, 0, std::string(static_cast<std::size_t>(record_bytes - part),
                                          in_data ? '\0' : ' '), {}});
    }
    return true;
  }
  if (nmaps == 1 && maps[0] == 0) {
    // The primary image alone: its header and data are a single image.
    pieces.push_back(records_piece(header_range(lu, 0)));
    push_data(lu, data_range(lu, 0), pieces);
    return true;
  }
  if (ix.form == fits::FileForm::extensions && nmaps == 1 && image_alone(lu, maps[0])) {
    std::vector<std::string> cards;
    if (!read_header_cards(lu, maps[0], cards)) return false;
    pieces.push_back({0, 0, single_image_header(cards), {}});
    push_data(lu, data_range(lu, maps[0]), pieces);
    return true;
  }
  // The primary header and its data, then each chosen map.  The primary
  // image chosen first stays the primary image; chosen after another map it
  // becomes an IMAGE extension in its place, and the primary header it
  // leaves holds no data.
  std::int32_t i = 0;
  if (maps[0] == 0) {
    pieces.push_back(records_piece(header_range(lu, 0), 0));
    push_data(lu, data_range(lu, 0), pieces);
    i = 1;
  } else if (std::find(maps.begin(), maps.begin() + nmaps, 0) != maps.begin() + nmaps) {
    const auto header = primary_image_header(lu, true);
    if (!header) return false;
    pieces.push_back({0, 0, *header, {}});
  } else {
    pieces.push_back(records_piece(header_range(lu, 0)));
    if (data_range(lu, 0).count() > 0) pieces.push_back(records_piece(data_range(lu, 0)));
  }
  for (; i < nmaps; ++i) {
    const std::int32_t m = maps[static_cast<std::size_t>(i)];
    if (!push_map(lu, m, m, pieces)) return false;
  }
  return true;
}

// The pieces appended to an existing file of m0 maps.
bool plan_appended(int lu, const MapList& maps, std::int32_t nmaps, std::int32_t m0,
                   std::vector<Piece>& pieces) {
  const auto& ix = facts(lu);
  if (ix.form == fits::FileForm::plain_image) {
    if (const auto why = fits::extension_form_refusal(lu)) {
      support::error(-3, *why);
      return false;
    }
    std::vector<std::string> cards;
    if (!read_header_cards(lu, 1, cards)) return false;
    pieces.push_back({0, 0, fits::header_block(fits::converted_extension_cards(cards)), m0 + 1});
    push_data(lu, data_range(lu, 1), pieces);
    return true;
  }
  for (std::int32_t i = 0; i < nmaps; ++i) {
    if (!push_map(lu, maps[static_cast<std::size_t>(i)], m0 + i + 1, pieces)) return false;
  }
  return true;
}

// Writes the pieces to `lu_out` from byte `at` on.
std::error_code write_pieces(int lu_in, int lu_out, std::int64_t at, const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) {
    if (p.progress) log_and_show(" Writing map " + support::format_i(*p.progress, 4));
    std::error_code ec;
    if (!p.text.empty())
      ec = support::write_at(lu_out, at, std::as_bytes(std::span(p.text)));
    else
      ec = support::copy_between_units(lu_in, p.from, lu_out, at, p.bytes);
    if (ec) return ec;
    at += p.size();
  }
  return support::sync_unit(lu_out);
}

std::int64_t total_size(const std::vector<Piece>& pieces) {
  std::int64_t n = 0;
  for (const Piece& p : pieces) n += p.size();
  return n;
}

// Why the chosen maps of `lu` cannot be copied record by record, if so.
std::optional<std::string> copy_refusal(int lu, const MapList& maps, std::int32_t nmaps) {
  const auto& fl = fits::fitsfacts_logicals[lu];
  const std::int32_t first = fits::first_pixel_map(lu);
  for (std::int32_t i = 0; i < nmaps; ++i) {
    const std::int32_t m = maps[static_cast<std::size_t>(i)];
    if (m < first || m > facts(lu).map_count) return "Map " + std::to_string(m) + " does not exist";
    if (fl.header_damaged[m]) return "Map " + std::to_string(m) + " has a damaged header";
    if (fl.truncated[m]) return "The file ends before the data of map " + std::to_string(m);
  }
  if (fl.header_damaged[0]) return "The primary header is damaged";
  return std::nullopt;
}

}  // namespace

void copy_fits_records(int lu_in, int lu_out, support::FixedText<80>& filename,
                       const MapList& maps, std::int32_t nmaps, std::int32_t& ierr) {
  ask_output_name(filename);
  const std::string name(filename.trimmed());
  if (support::unit_connected_to(name)) {
    support::error(-3, "The file is already open");
    ierr = 1;
    return;
  }
  if (const auto why = copy_refusal(lu_in, maps, nmaps)) {
    support::error(-3, *why + "; nothing was copied");
    ierr = 1;
    return;
  }
  std::vector<Piece> pieces;
  if (!support::file_identity(name)) {
    support::message("Creating new file");
    if (!plan_new_file(lu_in, maps, nmaps, pieces)) {
      ierr = 2;
      return;
    }
    support::OpenRequest request{name, support::FileStatus::fresh,
                                 support::AccessMode::read_write, static_cast<int>(record_bytes)};
    if (const auto ec = support::open_unit(lu_out, request)) {
      support::error(-3, "Occurred while opening file");
      support::message(ec.message());
      ierr = 1;
      return;
    }
    support::mark_delete_on_close(lu_out, true);
    fits::fitsfacts_character[lu_out] = name;
    // Ctrl-C, Ctrl-\, SIGTERM and SIGHUP wait until the new file is complete (or
    // removed after a failure); the program then ends, saying which.
    support::SignalHold hold;
    std::error_code ec = write_pieces(lu_in, lu_out, 0, pieces);
    if (!ec) ec = support::sync_folder(support::folder_of(name));
    if (ec) {
      support::error(-3, "Error in writing physical record");
      const auto removed = support::close_unit(lu_out, support::CloseMode::remove);
      support::message(ec.message() + (removed ? "; the new file could not be removed"
                                               : "; the new file was removed"));
      support::end_if_signal_arrived(removed ? "the new file " + name + " could not be removed"
                                             : "the new file " + name + " was removed");
      ierr = 2;
      return;
    }
    support::mark_delete_on_close(lu_out, false);
    support::end_if_signal_arrived("the new file " + name + " was completed first");
    return;
  }

  // An existing file: its index first, as openfits reads it.
  std::int32_t old = 1, n_out = 0, planes = 0, columns = 0, rows = 0, status = 0;
  support::FixedText<3> format;
  fits::openfits(lu_out, old, "FILE=", filename, 1, 1, n_out, planes, columns, rows, format, status);
  if (status != 0) {
    if (status == 2) fits::closefits(lu_out);
    ierr = 1;
    return;
  }
  if (support::is_read_only(lu_out)) {
    refuse_output(lu_out, "The file " + name + " may not be written");
    ierr = 1;
    return;
  }
  const std::int32_t appended = facts(lu_in).form == fits::FileForm::plain_image ? 1 : nmaps;
  if (const auto why = append_refusal(lu_out, appended)) {
    refuse_output(lu_out, *why);
    ierr = 1;
    return;
  }
  const std::int32_t m0 = facts(lu_out).map_count;
  if (!plan_appended(lu_in, maps, nmaps, m0, pieces)) {
    ierr = 2;
    return;
  }
  const std::int64_t added = total_size(pieces);
  fits::FileRewrite rewrite(lu_out);  // holds the signals, and acts on one
  std::error_code ec = rewrite.failure();
  std::int64_t at = facts(lu_out).record_count * record_bytes;
  if (!ec && facts(lu_out).form == fits::FileForm::plain_image) {
    fits::ExtensionPlan plan;
    if (fits::plan_extension_form(lu_out, plan)) {
      ierr = 2;
      return;  // reported; nothing was written
    }
    ec = fits::apply_extension_form(rewrite, plan, added / record_bytes);
    at = plan.new_last() * record_bytes;
  } else if (!ec) {
    ec = rewrite.extend_to(at + added);
  }
  // The appended bytes lie beyond the old end: the rewrite's truncation
  // takes them away again on failure.
  if (!ec) ec = write_pieces(lu_in, lu_out, at, pieces);
  if (ec) {
    fits::report_rewrite_failure(ec, rewrite.rollback());
    fits::get_fits_info(lu_out);
    ierr = 2;
    return;
  }
  rewrite.commit();
  fits::get_fits_info(lu_out);
}

bool copy_fits_maps() {
  support::FixedText<80> name;
  MapList maps{};
  std::int32_t nmaps = 0, ierr = 0;
  get_input_fits_maps(input_unit, name, maps, nmaps, ierr);
  if (ierr != 0) return false;
  support::FixedText<80> out_name;
  copy_fits_records(input_unit, output_unit, out_name, maps, nmaps, ierr);
  fits::closefits(input_unit);
  fits::closefits(output_unit);
  return ierr == 0;
}

}  // namespace fitstool
