#include "fits/open.hpp"

#include <cerrno>
#include <span>
#include <string>

#include "fits/card_readers.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/open_write.hpp"
#include "fits/questions.hpp"
#include "support/ask_until.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/text_utilities.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

bool all_blank(std::string_view s) noexcept {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// The usable part of the prompt keyword: up to and including its first "=".
std::string_view prompt_keyword(std::string_view keyword) noexcept {
  const auto eq = keyword.find('=');
  return eq == std::string_view::npos ? std::string_view{} : keyword.substr(0, eq + 1);
}

std::string default_file_name(int lu) { return "fits0" + support::format_i(lu, 2) + ".fits"; }

// The file name step of the frame.
std::string settle_file_name(int lu, std::string_view keyword,
                             support::FixedText<80>& filename) {
  if (!all_blank(filename.view())) {
    fitsfacts_character[lu] = filename.view();
  } else {
    const bool dfile_unset = dfile.name[0] == '\0' || all_blank(dfile.name.view());
    const std::string fallback = dfile_unset ? default_file_name(lu) : std::string(dfile.name.view());
    support::FixedText<80> answer;
    do {
      answer = fallback;
      support::usrinp_file_name(std::span<char>(answer.data(), answer.size()), 1,
                                prompt_keyword(keyword), "Enter the filename:  (<CR> for default)");
      int nchar = 0, nout = 0, nrem = 0;
      support::alpha(std::span<char>(answer.data(), answer.size()), 1, 80, nchar, nout, nrem, 2);
    } while (all_blank(answer.view()));
    filename = answer.view();
    fitsfacts_character[lu] = answer.view();
  }
  dfile.name = filename.view();
  return std::string(filename.trimmed());
}

// Connects the existing file: for reading and writing, or for reading only
// when the file may not be written.
std::error_code connect_existing(int lu, const std::string& name) {
  support::OpenRequest request{name, support::FileStatus::old, support::AccessMode::read_write,
                               static_cast<int>(record_bytes)};
  auto ec = support::open_unit(lu, request);
  if (ec == std::errc::permission_denied || ec == std::errc::read_only_file_system ||
      ec == std::errc::operation_not_permitted) {
    request.access = support::AccessMode::read_only;
    ec = support::open_unit(lu, request);
  }
  return ec;
}

// Why the pixels of map `map` (of `nmaps`) cannot be read or written;
// empty when they can.
std::string pixel_map_refusal(int lu, std::int32_t map, std::int32_t nmaps) {
  if (map < 0 || map > nmaps) return "Requested map does not exist";
  if (map == 0 && !primary_image_apart(lu))
    return "Map 0 is the primary header: choose a map from 1 to " + std::to_string(nmaps);
  const auto info = map_info(lu, map);
  if (info && !info->is_image())
    return "Map " + std::to_string(map) + " is not an image: its pixels cannot be read or written";
  if (!info || !info->holds_pixels)
    return "Map " + std::to_string(map) + " holds no image pixels";
  return {};
}

// Asks "MAP=" for a map whose pixels can be moved.  When no map of the file
// has any, nothing is asked and map 1 is taken (the caller then reports it).
std::int32_t ask_pixel_map(int lu, std::int32_t nmaps) {
  bool any = false;
  for (std::int32_t m = first_pixel_map(lu); m <= nmaps && !any; ++m)
    any = pixel_map_refusal(lu, m, nmaps).empty();
  if (!any) return 1;
  return support::ask_until(
      [] {
        std::int32_t answer = 1;
        support::usrinp(std::span<std::int32_t>(&answer, 1), 1, "MAP=",
                        "Enter the map number:  (default = 1)");
        return answer;
      },
      [&](std::int32_t map) { return pixel_map_refusal(lu, map, nmaps); });
}

void read_path(int lu, const std::string& name, bool exists, bool connected, std::int32_t mapn_in,
               std::int32_t planen_in, std::int32_t& nmaps, std::int32_t& nplanes,
               std::int32_t& ncols, std::int32_t& nrows, support::FixedText<3>& format,
               std::int32_t& ierr, MapUse use) {
  if (!exists) {
    support::error(-3, "The chosen file does not exist");
    ierr = 1;
    return;
  }
  if (connected) {
    support::error(-3, "The file is already open");
    ierr = 1;
    return;
  }
  if (const auto ec = connect_existing(lu, name)) {
    support::error(-3, "Cannot open the file " + name + ": " + ec.message());
    ierr = 1;
    return;
  }

  get_fits_info(lu);
  const auto& f4 = fitsfacts_integer4[lu];
  const auto& fl = fitsfacts_logicals[lu];
  if (f4.state != IndexState::ok) {
    // get_fits_info has said why; the file is left as it was.
    support::close_unit(lu, support::CloseMode::keep);
    ierr = 1;
    return;
  }
  const bool quiet = fl.quiet;
  nmaps = f4.map_count;
  mapn = 1;

  // Whose header alone is wanted may choose the primary header (map 0)
  // whenever it is not itself the map: also in front of a single extension,
  // the usual layout of archive files.  Whose pixels are wanted may choose
  // map 0 where the primary header holds an image of its own, the common
  // layout of pipeline files (an image, then a table or a variance map).
  const bool image_apart = use != MapUse::header && primary_image_apart(lu);
  const bool choose =
      nmaps > 1 || (nmaps == 1 && ((use == MapUse::header && primary_header_apart(lu)) ||
                                   image_apart));
  if (nmaps == 1) {
    if (!quiet) support::message("There is one map in the file");
  } else if (nmaps < 1) {
    support::error(-3, "Error in obtaining number of maps from file");
    ierr = 2;
  } else if (!quiet) {
    support::message("There are" + support::format_i(nmaps, 4) + " maps in the file");
  }
  if (choose) {
    if (mapn_in == 0 && image_apart) support::message("Map 0 is the primary header's image");
    if (mapn_in == 0 && use == MapUse::pixels) {
      mapn = ask_pixel_map(lu, nmaps);
    } else if (mapn_in == 0) {
      mapn = ask_in_range("MAP=", "Enter the map number:  (default = 1)", 1, false, 0, nmaps,
                          "Requested map does not exist");
    } else {
      mapn = mapn_in;
    }
  }

  if (mapn > nmaps || mapn < 0) {
    support::error(-1, "Requested map does not exist");
    mapn = 1;
    ierr = 2;
    return;
  }

  nplanes = f4.naxis3[mapn];
  nrows = f4.naxis2[mapn];
  ncols = f4.naxis1[mapn];

  support::FixedText<3> code;
  chfitsmhv(code, lu, mapn, "BITPIX", "?");
  format = code.view();
  if (code == "?") {
    support::error(-3, "Error getting data format");
    ierr = 2;
  }
  const auto type = f4.hdu_type[mapn];
  // A preset map that is no image is not reported where map 0 is an image:
  // such a caller only opens the file and lets the user choose among its
  // maps afterwards.
  const bool preset_aside = mapn_in != 0 && image_apart;
  if (type != HduType::primary && type != HduType::image && use != MapUse::header &&
      !preset_aside) {
    support::error(-3, "The chosen map is not an image: its pixels cannot be read or written");
    ierr = 2;
  }
  if (fl.truncated[mapn] || fl.header_damaged[mapn]) ierr = 2;  // get_fits_info has reported it

  // The size line describes pixels: a table, or a header without axes or
  // without its END card, has none to describe.
  const bool has_pixels = (type == HduType::primary || type == HduType::image) &&
                          f4.naxis[mapn] >= 1 && !fl.header_damaged[mapn];
  if (!quiet) {
    support::message("Reading from the file");
    if (has_pixels)
      support::message(support::format_i(nrows, 4) + " rows of " + support::format_i(ncols, 4) +
                       " pixels in " + std::string(code.view()) + " format for map number " +
                       support::format_i(mapn, 4));
  }

  planen = 1;
  if (nplanes == 1) {
    if (!quiet) support::message("There is one plane in this map");
  } else if (nplanes < 1) {
    support::error(-3, "Error in obtaining number of planes in the map");
    ierr = 2;
  } else {
    if (!quiet)
      support::message("There are " + support::format_i(nplanes, 4) + " planes in this map");
    const bool complex = fl.complex[mapn];
    if (planen_in != 0) {
      if (planen_in >= 1 && planen_in <= nplanes) {
        planen = planen_in;
      } else {
        support::error(-1, "Requested plane does not exist");
        ierr = 2;
      }
    } else if (complex && nplanes == 2) {
      planen = ask_in_range("PLANE=",
                            "Enter the plane number (real = 1, imaginary =2):  (default = 1)", 1,
                            false, 1, nplanes, "Requested plane does not exist");
    } else if (!complex) {
      planen = ask_in_range("PLANE=", "Enter the plane number:  (default = 1)", 1, false, 1,
                            nplanes, "Requested plane does not exist");
    } else {
      support::error(-2, "Inconsistent number of planes for COMPLEX data");
    }
  }
}

}  // namespace

void openfits(int lu, std::int32_t& old, std::string_view keyword,
              support::FixedText<80>& filename, std::int32_t mapn_in, std::int32_t planen_in,
              std::int32_t& nmaps, std::int32_t& nplanes, std::int32_t& ncols,
              std::int32_t& nrows, support::FixedText<3>& format, std::int32_t& ierr,
              MapUse use) {
  if (!valid_unit(lu)) support::fatal("LU outof range in OPENFITS");
  ierr = 0;
  if (old == 0) dfile.flag = 0;

  const std::string name = settle_file_name(lu, keyword, filename);
  const bool exists = support::file_identity(name).has_value();
  const bool connected = exists && support::unit_connected_to(name).has_value();

  if (old != 0) {
    read_path(lu, name, exists, connected, mapn_in, planen_in, nmaps, nplanes, ncols, nrows,
              format, ierr, use);
    return;
  }
  if (connected) {
    support::error(-3, "The file is already open");
    ierr = 1;
    return;
  }
  openfits_write(lu, old, name, exists, mapn_in, planen_in, nmaps, nplanes, ncols, nrows, format,
                 ierr);
}

}  // namespace fits
