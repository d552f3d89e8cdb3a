/*
 * Creates a FITS file on a unit: opens it fresh, asks for any map count, size, format or plane
 * count the caller left unset, builds the header blocks and writes every record in one pass while
 * signals are held, then sets the current map and plane and indexes the file with get_fits_info.
 * From opening until the write has been flushed the unit is marked delete-on-close, so a stop at a
 * question or a failed write leaves no file behind. The header builders and the data size
 * reckoning are also declared for adding maps.
 */
#include "fits/create.hpp"

#include <limits>
#include <span>

#include "fits/card_format.hpp"
#include "fits/questions.hpp"
#include "support/messages.hpp"
#include "support/signal_hold.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

// Upper bound given to the questions for columns, rows and planes.
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// The count goes through the int32 value form, so values beyond 32 bits are not meant for it.
std::string int_card(std::string_view keyword, std::int64_t value, std::string_view comment = "") {
  return value_card(keyword, *value_field(static_cast<double>(value), ValueForm::int32), comment);
}

// A value of 1 in the logical form gives T.
std::string true_card(std::string_view keyword, std::string_view comment = "") {
  return value_card(keyword, *value_field(1.0, ValueForm::logical), comment);
}

// Writes a whole new file: `records` records of zeros (room for all of
// them had first) with the header blocks at their records.  Returns the
// first error; the caller then removes the file.
std::error_code write_new_file(int lu, std::int64_t records,
                               const std::vector<std::pair<std::int64_t, std::string>>& headers) {
  // Room for all records is had first, as zeros; header blocks are then written over their
  // records, and the first error skips everything after it.
  std::error_code ec = support::extend_unit(lu, records * record_bytes);
  for (const auto& [record, block] : headers) {
    if (ec) break;
    ec = support::write_at(lu, record_offset(record), std::as_bytes(std::span(block)));
  }
  // Flushed here so that a write error surfaces before the file is kept.
  if (!ec) ec = support::flush_unit(lu);
  return ec;
}

}  // namespace

std::vector<std::string> primary_header_cards(DataFormat format) {
  // NAXIS 0 gives this header no data records.
  return {true_card("SIMPLE", "Standard FITS file"), int_card("BITPIX", format_info(format).bitpix),
          int_card("NAXIS", 0), true_card("EXTEND"), end_card()};
}

std::vector<std::string> image_header_cards(DataFormat format, std::int32_t ncols,
                                            std::int32_t nrows, std::int32_t nplanes,
                                            bool extension) {
  std::vector<std::string> cards;
  if (extension)
    cards.push_back(string_card("XTENSION", "'IMAGE   '", "Image extension"));
  else
    cards.push_back(true_card("SIMPLE", "Standard FITS file"));
  cards.push_back(int_card("BITPIX", format_info(format).bitpix));
  cards.push_back(int_card("NAXIS", 3));
  cards.push_back(int_card("NAXIS1", ncols));
  cards.push_back(int_card("NAXIS2", nrows));
  cards.push_back(int_card("NAXIS3", nplanes));
  // PCOUNT and GCOUNT follow the axes in an extension header only.
  if (extension) {
    cards.push_back(int_card("PCOUNT", 0));
    cards.push_back(int_card("GCOUNT", 1));
  }
  if (format_info(format).complex) cards.push_back(string_card("CTYPE3", "'COMPLEX '", ""));
  cards.push_back(end_card());
  return cards;
}

// Each card is padded to card_length, then the block is padded with blanks to a whole record; the
// reserve is only an estimate.
std::string header_block(const std::vector<std::string>& cards) {
  constexpr auto record = static_cast<std::size_t>(record_bytes);
  std::string block;
  block.reserve((cards.size() / cards_per_record + 1) * record);
  for (const auto& c : cards) block += support::padded(c, card_length);
  const std::size_t rest = block.size() % record;
  // An empty card list still yields one blank record; a block already a whole number of records is
  // left as it is.
  if (rest != 0 || block.empty()) block.append(record - rest, ' ');
  return block;
}

std::optional<std::int64_t> data_records_per_map(DataFormat format, std::int32_t ncols,
                                                 std::int32_t nrows, std::int32_t nplanes) {
  // A negative size gives no map.
  if (ncols < 0 || nrows < 0 || nplanes < 0) return std::nullopt;
  // 2^53 bytes a map: the records of 256 such maps still count in 64 bits.
  constexpr std::int64_t limit = std::int64_t{1} << 53;
  std::int64_t bytes = format_info(format).bytes_per_pixel;
  // The product is checked before each step so it never passes 2^53. Example: R8 with 1000 by 1000
  // by 1 gives 8,000,000 bytes, and (8,000,000 - 1) / 2880 + 1 = 2778 records.
  for (const std::int64_t n : {std::int64_t{ncols}, std::int64_t{nrows}, std::int64_t{nplanes}}) {
    if (n != 0 && bytes > limit / n) return std::nullopt;
    bytes *= n;
  }
  return bytes == 0 ? 1 : (bytes - 1) / record_bytes + 1;
}

void create_fits_file(int lu, const std::string& name, std::int32_t map_preset,
                      std::int32_t plane_preset, std::int32_t& nmaps, std::int32_t& nplanes,
                      std::int32_t& ncols, std::int32_t& nrows, support::FixedText<3>& format,
                      std::int32_t& ierr) {
  support::message("Creating new file");
  support::OpenRequest request;
  request.name = name;
  request.status = support::FileStatus::fresh;
  request.record_length = static_cast<int>(record_bytes);
  const std::error_code opened = support::open_unit(lu, request);
  if (opened) {
    // Nothing can be made of the answers: no question follows.
    support::error(-3, "Occurred while opening file");
    support::message(opened.message());
    ierr = 2;
    return;
  }
  // Until the file is complete, a stop at a question removes it.
  support::mark_delete_on_close(lu, true);

  // The dialogue: whatever the caller left open.
  if (nmaps == 0 || nmaps < 0 || nmaps > max_maps)
    nmaps = ask_number("NUMBER_OF_MAPS=", "Enter the number of maps desired in the new file:  (default = 1)",
                       1, false, 1, max_maps, "number of maps");
  if (ncols <= 0)
    ncols = ask_number("NUMBER_OF_COLUMNS=", "Enter the number of columns for the new file:", 0,
                       true, 1, int32_max, "number of columns");
  if (nrows <= 0)
    nrows = ask_number("NUMBER_OF_ROWS=", "Enter the number of rows for the new file:", 0, true, 1,
                       int32_max, "number of rows");
  // A blank code also fails to match and leads to the question; only a non-blank unknown code is
  // reported first.
  std::optional<DataFormat> chosen = format_from_code(format.view());
  if (!chosen) {
    if (!format.trimmed().empty())
      support::error(-1, "Unknown data format " + std::string(format.trimmed()));
    std::vector<std::string> menu{"Enter the data format to use:"};
    for (auto& line : format_menu_lines(true)) menu.push_back(std::move(line));
    chosen = ask_data_format(menu, "R4");
  }
  const DataFormat fmt = *chosen;
  // The chosen code is passed back padded to three characters.
  format = padded_code(fmt);
  const bool complex = format_info(fmt).complex;
  if (nplanes <= 0) {
    // Complex formats take two planes without a question.
    if (complex) {
      nplanes = 2;
      report_complex_planes();
    } else {
      nplanes = ask_number("NUMBER_OF_PLANES=",
                           "Enter the number of planes for the new file (default = 1):", 1, false,
                           1, int32_max, "number of planes");
    }
  }
  // Only reported: the file is still made with the caller's plane count.
  if (complex && nplanes != 2) support::error(-1, "Complex data requires two planes");

  const auto d = data_records_per_map(fmt, ncols, nrows, nplanes);
  if (!d) {
    support::error(-3, "The new map would be too large");
    ierr = 2;
    (void)support::close_unit(lu, support::CloseMode::remove);
    return;
  }
  // The whole file: headers at their records, zero data.
  std::vector<std::pair<std::int64_t, std::string>> headers;
  std::int64_t total = 0;
  // One map: header at record 1, data after it. Several: a primary header at record 1, then each
  // map's header and data, map m's header at (d + 1)(m - 1) + 2. Example with d = 3 and two maps:
  // 9 records, headers at 1, 2 and 6.
  if (nmaps == 1) {
    total = *d + 1;
    headers.emplace_back(1, header_block(image_header_cards(fmt, ncols, nrows, nplanes, false)));
  } else {
    total = (*d + 1) * nmaps + 1;
    headers.emplace_back(1, header_block(primary_header_cards(fmt)));
    const std::string ext = header_block(image_header_cards(fmt, ncols, nrows, nplanes, true));
    for (std::int64_t m = 1; m <= nmaps; ++m) headers.emplace_back((*d + 1) * (m - 1) + 2, ext);
  }
  {
    // Ctrl-C, Ctrl-\, SIGTERM and SIGHUP wait until the file is complete (or
    // removed after a failure); the program then ends, saying which.
    support::SignalHold hold;
    // On failure the file is removed while signals are still held, and a signal that arrived
    // meanwhile ends the program naming the removal.
    if (const std::error_code ec = write_new_file(lu, total, headers)) {
      support::error(-3, "Error in writing physical record");
      support::message(ec.message() + "; the new file was removed");
      ierr = 2;
      (void)support::close_unit(lu, support::CloseMode::remove);
      support::end_if_signal_arrived("the new file " + name + " was removed");
      return;
    }
    // Only now is the file kept on close.
    support::mark_delete_on_close(lu, false);
    support::end_if_signal_arrived("the new file " + name + " was completed first");
  }

  // The current map and plane.
  mapn = 1;
  // The current map stays 1 unless no preset was given and there are several maps, in which case
  // it is asked; the plane is set the same way.
  if (map_preset == 0 && nmaps > 1)
    mapn = ask_number("MAP=", "Enter the map number:  (default = 1)", 1, false, 1, nmaps,
                      "map number");
  planen = 1;
  if (plane_preset == 0 && nplanes > 1)
    planen = ask_number("PLANE=", "Enter the plane number:  (default = 1)", 1, false, 1, nplanes,
                        "plane number");

  // Indexes the new file for the rest of the system.
  get_fits_info(lu);
}

}  // namespace fits
