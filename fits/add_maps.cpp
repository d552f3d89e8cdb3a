#include "fits/add_maps.hpp"

#include <limits>
#include <span>
#include <vector>

#include "fits/card_format.hpp"
#include "fits/card_parse.hpp"
#include "fits/create.hpp"
#include "fits/extension_form.hpp"
#include "fits/file_growth.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "fits/questions.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// Whether the file begins with a SIMPLE = T card: the least a file must be
// before this branch indexes it.  (A file cut short, or with bytes after
// its last map, is indexed and then refused by name.)
bool looks_like_fits(int lu) {
  HeaderRecord record;
  if (read_header_record(lu, 1, record)) return false;
  const auto first = card_text::clean(record.card(1));
  if (!card_text::keyword_is(card_text::view(first), "SIMPLE")) return false;
  const auto v = card_text::parse_value(card_text::view(first));
  return v.kind == card_text::ValueKind::other && card_text::logical_value(v.text) == true;
}

// Refuses a file that is no usable FITS file: reports it, releases the unit
// and leaves the file as it is.
void refuse(int lu, std::string_view why, std::int32_t& ierr) {
  support::error(-3, std::string(why) + "; the file was not changed");
  closefits(lu);
  ierr = 2;
}

// Whether the last map's data end exactly where the file does, so that new
// maps can follow it.
bool ends_with_last_map(int lu) {
  const UnitIntegers& ix = fitsfacts_integer4[lu];
  const int last = ix.map_count;
  if (fitsfacts_logicals[lu].truncated[last]) return false;
  const std::int64_t declared = records_holding(ix.data_bytes[last]);
  return ix.data_records[last].count() == declared &&
         ix.data_records[last].last == ix.record_count;
}

std::string maps_line(std::int32_t n) {
  return "There are" + support::format_i(n, 4) + " maps in the file";
}

}  // namespace

void add_fits_maps(int lu, std::int32_t& old, const std::string& name, std::int32_t map_preset,
                   std::int32_t plane_preset, std::int32_t& nmaps, std::int32_t& nplanes,
                   std::int32_t& ncols, std::int32_t& nrows, support::FixedText<3>& format,
                   std::int32_t& ierr) {
  old = 1;
  support::OpenRequest request;
  request.name = name;
  request.status = support::FileStatus::old;
  request.record_length = static_cast<int>(record_bytes);
  if (const auto ec = support::open_unit(lu, request)) {
    support::error(-3, "Occurred while opening file");
    support::message(ec.message());
    ierr = 2;
    return;
  }
  support::message("Writing to an existing file");
  if (!looks_like_fits(lu)) return refuse(lu, "The file is not a FITS file", ierr);

  get_fits_info(lu);
  UnitIntegers& ix = fitsfacts_integer4[lu];
  if (ix.state != IndexState::ok) return refuse(lu, "The file is not a FITS file", ierr);
  if (ix.form == FileForm::plain_image && !(ix.naxis[0] >= 1 && ix.naxis[0] <= 3))
    return refuse(lu, "The file holds no map", ierr);
  nmaps = ix.map_count;
  if (nmaps == 1)
    support::message("There is one map in the file");
  else
    support::message(maps_line(nmaps));

  // The map: an existing one (map 0 too where the primary header holds an
  // image apart from the extensions), or new ones after the last.
  if (map_preset <= 0 || map_preset > max_maps) {
    if (map_preset != 0) support::error(-1, "The map number must be from 1 to 256");
    const std::int32_t first = first_pixel_map(lu);
    if (first == 0) support::message("Map 0 is the primary header's image");
    mapn = ask_number("MAP=", "Enter the map number:  (default = one after the last map)",
                      std::min(nmaps + 1, max_maps), false, first, max_maps, "map number");
  } else {
    mapn = map_preset;
  }

  if (mapn <= nmaps) {
    support::message("Writing to an existing map");
    nplanes = ix.naxis3[mapn];
    if (nplanes == 1)
      support::message("There is one plane in the map");
    else
      support::message("There are" + support::format_i(nplanes, 4) + " planes in the map");
    planen = 1;
    if (plane_preset <= 0 && nplanes > 1)
      planen = ask_number("PLANE=", "Enter the plane number:  (default = 1)", 1, false, 1, nplanes,
                          "plane number");
    else if (plane_preset > 0)
      planen = plane_preset;
    ncols = ix.naxis1[mapn];
    nrows = ix.naxis2[mapn];
    return;
  }

  // New maps.
  const std::int32_t k = mapn - nmaps;
  support::message("Creating " + support::format_i(k, 3) + (k == 1 ? " new map" : " new maps"));
  dfile.flag = 1;
  // Nothing is asked, and nothing written, unless the file is known to
  // the last byte: every header sound, the last map's data ending the file
  // and, for a plain image, data that the rewrite into extension form can
  // move as they are.
  if (fitsfacts_logicals[lu].damaged) return refuse(lu, "The file has a damaged header", ierr);
  for (int m = ix.form == FileForm::plain_image ? 1 : 0; m <= nmaps; ++m)
    if (fitsfacts_logicals[lu].truncated[m]) return refuse(lu, truncation_text(m), ierr);
  if (!ends_with_last_map(lu))
    return refuse(lu, "The file does not end with the data of its last map", ierr);
  // The data are all there but the padding of their last record is not:
  // new maps would not begin on a record.
  if (ix.file_bytes % record_bytes != 0)
    return refuse(lu, "The file ends inside the last record of its last map", ierr);
  if (ix.form == FileForm::plain_image) {
    if (const auto why = extension_form_refusal(lu)) return refuse(lu, *why, ierr);
  }

  // What the last map cannot tell only takes away a default: the new maps
  // are described by the answers, and IERR stays 0 when they are added.
  const std::int32_t last_rows = ix.naxis2[nmaps];
  if (last_rows == 0) support::error(-3, "Error getting number of rows");
  const std::int32_t last_cols = ix.naxis1[nmaps];
  if (last_cols == 0) support::error(-3, "Error getting number of columns");
  const auto last_format = map_format(lu, nmaps);
  const std::string last_code(last_format ? padded_code(*last_format) : "?  ");
  if (!last_format) support::error(-3, "Error getting data format");

  std::optional<DataFormat> chosen = format_from_code(format.view());
  if (!chosen && !format.trimmed().empty())
    support::error(-1, "Unknown data format " + std::string(format.trimmed()));
  if (nrows <= 0 || ncols <= 0 || !chosen) {
    support::message("Reading from the last map of the file");
    support::message(support::format_i(last_rows, 4) + " rows of " + support::format_i(last_cols, 4) +
                     " pixels in " + last_code + " format");
    const std::int32_t planes = ix.naxis3[nmaps];
    if (planes == 1)
      support::message("with " + support::format_i(planes, 1) + " plane per map");
    else if (planes > 1)
      support::message("with " + support::format_i(planes, 4) + " planes per map");
  }
  const std::string which = (k == 1) ? "map" : "maps";
  if (ncols <= 0)
    ncols = ask_number("NUMBER_OF_COLUMNS=",
                       "Enter the number of columns for the new " + which +
                           ":  (default = number of last map)",
                       last_cols, false, 1, int32_max, "number of columns");
  if (nrows <= 0)
    nrows = ask_number("NUMBER_OF_ROWS=",
                       "Enter the number of rows for the new " + which +
                           ":  (default = number of last map)",
                       last_rows, false, 1, int32_max, "number of rows");
  if (!chosen) {
    std::vector<std::string> menu{std::string("Enter the data format to use:  ") +
                                  "(default = format of last map"};
    for (auto& line : format_menu_lines(false)) menu.push_back(std::move(line));
    chosen = ask_data_format(menu, last_code);
  }
  const DataFormat fmt = *chosen;
  format = padded_code(fmt);

  if (plane_preset > 0) {
    nplanes = plane_preset;
  } else if (format_info(fmt).complex) {
    nplanes = 2;
    report_complex_planes();
  } else {
    nplanes = ask_number("NUMBER_OF_PLANES=",
                         "Enter the number of planes for the new " + which + ":  (default = 1)", 1,
                         false, 1, int32_max, "number of planes");
  }
  planen = 1;
  if (plane_preset <= 0 && nplanes > 1)
    planen = ask_number("PLANE=", "Enter the desired plane number:  (default = 1)", 1, false, 1,
                        nplanes, "plane number");

  const auto d = data_records_per_map(fmt, ncols, nrows, nplanes);
  if (!d) {
    support::error(-3, "The new maps would be too large");
    ierr = 2;
    return;
  }
  const std::int64_t n = k * (*d + 1);
  const std::string header = header_block(image_header_cards(fmt, ncols, nrows, nplanes, true));

  FileRewrite rewrite(lu);
  std::error_code ec = rewrite.failure();
  std::int64_t b = ix.record_count + 1;  // the first new map's header record
  if (!ec && ix.form == FileForm::plain_image) {
    ExtensionPlan plan;
    ec = plan_extension_form(lu, plan);
    if (ec) {
      ierr = 2;
      return;  // reported; nothing was written
    }
    ec = apply_extension_form(rewrite, plan, n);
    b = plan.new_last() + 1;
  } else if (!ec) {
    ec = rewrite.extend_to((ix.record_count + n) * record_bytes);
  }
  for (std::int32_t i = 1; i <= k && !ec; ++i)
    ec = rewrite.write(record_offset(b + (i - 1) * (*d + 1)), header);
  if (!ec) ec = support::flush_unit(lu);
  if (ec) {
    report_rewrite_failure(ec, rewrite.rollback());
    ierr = 2;
    get_fits_info(lu);
    nmaps = ix.map_count;
    return;
  }
  rewrite.commit();
  get_fits_info(lu);
  nmaps = ix.map_count;
}

}  // namespace fits
