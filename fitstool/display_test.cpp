// Test 4: the image display test (see display_test.hpp).
#include "fitstool/display_test.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "display/frame.hpp"
#include "display/image_load.hpp"
#include "display/state.hpp"
#include "fits/card_readers.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/pixels.hpp"
#include "fitstool/cut_curves.hpp"
#include "fitstool/map_copy.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"

namespace fitstool {
namespace {

// Test 4 reads its file on this unit.
constexpr int display_unit = 11;

// Asks "INPUT_FILENAME=" until a file opens and holds maps; the unit is
// then indexed and carries the name.
support::FixedText<80> open_display_file() {
  for (;;) {
    std::array<char, 80> answer{};
    support::usrinp_char(answer, 0, "INPUT_FILENAME=", "Open the FITS file (include extension)");
    // NULs left by the answer are turned into blanks, so the name is blank-padded like the other
    // fixed texts.
    std::replace(answer.begin(), answer.end(), '\0', ' ');
    const support::FixedText<80> name(std::string_view(answer.data(), answer.size()));
    const std::string path(name.trimmed());
    support::OpenRequest request{path, support::FileStatus::old, support::AccessMode::read_only,
                                 static_cast<int>(fits::record_bytes)};
    // An open failure asks again. The file must already exist, and it is read only, in FITS
    // records.
    if (const std::error_code ec = support::open_unit(display_unit, request)) {
      support::error(-1, "Cannot open " + path + ": " + ec.message());
      continue;
    }
    fits::get_fits_info(display_unit);
    // The unit is indexed before its name is recorded. A file with no map is closed again before
    // the next question.
    fits::fitsfacts_character[display_unit] = name.view();
    if (fits::no_of_fits_maps(display_unit) < 1) {
      support::error(-1, path + " holds no image to display");
      fits::closefits(display_unit);
      continue;
    }
    return name;
  }
}

// Asks `keyword` for a number from `first` to `count` (default 1).
std::int32_t ask_number(std::string_view keyword, std::string_view text, std::int32_t first,
                        std::int32_t count, std::string_view what) {
  for (;;) {
    std::int32_t n = 1;
    // The number starts at 1 and the input is called with default flag 1, so an empty answer takes
    // 1. That default is refused when `first` is above 1.
    support::usrinp(std::span(&n, 1), 1, keyword, text);
    if (n >= first && n <= count) return n;
    support::error(-1, "The " + std::string(what) + " number must be from " +
                           std::to_string(first) + " to " + std::to_string(count));
  }
}

// The grey sawtooth of command X: ten rises from 0 to 255.
std::array<std::int32_t, 200> sawtooth() {
  std::array<std::int32_t, 200> levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // Each rise is 20 levels, from (0 * 255) / 19 = 0 to (19 * 255) / 19 = 255. For example, level
    // 10 is 2550 / 19 = 134.
    levels[i] = static_cast<std::int32_t>((i % 20) * 255 / 19);
  }
  return levels;
}

[[noreturn]] void command_loop() {
  const std::array<std::int32_t, 200> grey = sawtooth();
  for (;;) {
    support::message("Enter a command:  (default = K)");
    support::message("   J = Loads a high contrast spectrum lookup table");
    support::message("   K = Loads a spectrum lookup table including white");
    support::message("   Q = Quits");
    support::message("   W = Loads a black and white triangle look-up table");
    support::message("   X = Loads a black and white sawtooth look-up table");
    char command = 'K';
    // An empty answer keeps K. Any letter not listed is ignored and the menu is shown again.
    support::usrinp_char(std::span(&command, 1), 1, "COMMAND=", " ");
    switch (command) {
      case 'J': display::saoconvlt(2304); break;
      case 'K': display::saoconvlt(2560); break;
      // stop_program does not return, so no break is needed.
      case 'Q': support::stop_program(support::exit_normal);
      case 'W': display::saoconvlt(2816); break;
      case 'X': display::sao_load_vlt(grey, grey, grey); break;
      default: break;
    }
  }
}

}  // namespace

ValueRange finite_range(std::span<const float> values, ValueRange so_far) {
  for (const float v : values) {
    if (!std::isfinite(v)) continue;
    so_far.low = std::min(so_far.low, v);
    so_far.high = std::max(so_far.high, v);
  }
  return so_far;
}

ValueRange ask_intensity_range(ValueRange defaults, std::string_view text,
                               std::string_view heading) {
  for (;;) {
    if (!heading.empty()) support::message(heading);
    std::array<float, 2> range{defaults.low, defaults.high};
    support::usrinp(range, 1, "MINIMUM_MAXIMUM=", text);
    // The step over 199 intervals is tested for finiteness. This refuses infinite bounds, and any
    // pair whose difference overflows a float, even when both bounds are finite.
    const float step = (range[1] - range[0]) / 199.0f;
    if (range[0] != range[1] && std::isfinite(step)) return {range[0], range[1]};
    support::error(-1, "The minimum and the maximum must differ and be finite");
  }
}

void fits_to_sao() {
  const support::FixedText<80> name = open_display_file();
  const auto& facts = fits::fitsfacts_integer4[display_unit];
  const std::int32_t nmaps = fits::no_of_fits_maps(display_unit);
  // Only maps up to fits::max_maps are checked, because the fact tables go no further.
  for (std::int32_t k = 1; k <= nmaps && k <= fits::max_maps; ++k) {
    const std::int32_t naxis = facts.naxis[static_cast<std::size_t>(k)];
    if (naxis != 2 && naxis != 3) support::error(-4, "Sorry, NAXIS must be 2 or 3");
  }

  std::int32_t map = 1;
  // Where the primary header holds an image apart, map 0 is that image.
  const std::int32_t first = fits::first_pixel_map(display_unit);
  if (nmaps == 1) {
    support::message("There is one map in the file");
  } else {
    support::message("There are" + support::format_i(nmaps, 4) + " maps in the file");
  }
  // The map is asked for only when there is a choice: several maps, or a primary image numbered 0
  // besides map 1.
  if (nmaps > 1 || first == 0) {
    if (first == 0) support::message("Map 0 is the primary header's image");
    map = ask_number("MAP=", "Enter the map number:  (default = 1)", first,
                     std::min(nmaps, fits::max_maps), "map");
  }
  // Before anything is allocated for it: a map with pixels, all of them in
  // the file.
  const std::optional<fits::MapInfo> info = fits::map_info(display_unit, map);
  if (!info || !info->holds_pixels || info->columns < 1 || info->rows < 1) {
    support::fatal("Map " + std::to_string(map) +
                   " holds no image to display: NAXIS1 and NAXIS2 must be 1 or more");
  }
  // Refusing here comes before the display starts or any buffer is allocated.
  if (info->truncated || info->present_bytes < info->data_bytes) {
    support::fatal("Map " + std::to_string(map) +
                   " cannot be displayed: the file ends before its data");
  }
  if (const std::string refusal = unscaled_map_refusal(*info); !refusal.empty())
    support::fatal(refusal);
  const auto m = static_cast<std::size_t>(map);
  const std::int32_t nrow = facts.naxis2[m];
  const std::int32_t ncol = facts.naxis1[m];
  const std::int32_t nplanes = facts.naxis3[m];
  support::FixedText<3> format;
  fits::chfitsmhv(format, display_unit, map, "BITPIX", "?");
  // "?" is the default that comes back when BITPIX cannot be read.
  if (format == "?") {
    support::error(-3, "Error getting data format");
    return;
  }
  support::message("Reading from the file");
  support::message(support::format_i(nrow, 4) + " rows of " + support::format_i(ncol, 4) +
                   " pixels in " + format.str() + " format");

  std::int32_t plane = 1;
  if (nplanes <= 1) {
    support::message("There is 1 plane in this map");
  } else {
    support::message("There are " + support::format_i(nplanes, 4) + " planes in this map");
    plane = ask_number("PLANE=",
                       nplanes == 2 ? "Enter the plane number (real = 1, imaginary =2):  (default = 1)"
                                    : "Enter the plane number:  (default = 1)",
                       1, nplanes, "plane");
  }
  const auto& reals = fits::fitsfacts_real8[display_unit];
  support::message("A value of BZERO = " + support::format_g(reals.bzero[m], 25, 16) + " will be used");
  support::message("A value of BSCALE = " + support::format_g(reals.bscale[m], 25, 16) +
                   " will be used");

  // The configuration is reset before saostart. A nonzero result from saostart means no display,
  // which is fatal.
  display::saofacts_integer4.configuration = 0;
  if (display::saostart() != 0) support::fatal("No image display is running: the map cannot be shown");
  display::saofirst();

  const std::int32_t w = display::saofacts_integer2.frame_width;
  const std::int32_t h = display::saofacts_integer2.frame_height;
  // This is the block factor, the smallest whole step that fits both axes in the frame. For
  // example, 2000 x 500 pixels in a 1024 x 1024 frame give max((1999 / 1024) + 1, (499 / 1024) +
  // 1, 1) = 2, and so 1000 x 250 displayed pixels.
  const std::int32_t nb = std::max({(ncol - 1) / w + 1, (nrow - 1) / h + 1, 1});
  const std::int32_t nxd = std::max(1, ncol / nb);
  const std::int32_t nyd = std::max(1, nrow / nb);
  std::vector<float> image(static_cast<std::size_t>(nxd) * static_cast<std::size_t>(nyd));
  fits_to_sao1(image, ncol, nrow, nxd, nyd, nb, map, plane, display_unit, name.view(), format.view());
  // The image buffer is given back here, because command_loop never returns and the vector would
  // otherwise hold it for the rest of the run.
  image = {};
  command_loop();
}

void fits_to_sao1(std::span<float> image, std::int32_t ncol, std::int32_t nrow, std::int32_t nxd,
                  std::int32_t nyd, std::int32_t nb, std::int32_t map, std::int32_t plane, int lu,
                  std::string_view name, std::string_view format) {
  // Row buffers as long as the map's rows.
  const auto columns = static_cast<std::size_t>(std::max(ncol, 1));
  // R8 and C16 maps are read in double and narrowed to float. Any other format goes through
  // read_defined, so BLANK pixels become NaN.
  const bool double_precision = support::equal_padded(format, "R8") || support::equal_padded(format, "C16");
  std::vector<float> row(columns);
  std::vector<double> row8(double_precision ? columns : 0);
  for (std::int32_t i = 1; i <= nyd; ++i) {
    // Every nb-th row is taken, starting at row 1 and clamped to the last row. Row i of the
    // display shows file row 1 + (i - 1) * nb.
    const std::int32_t file_row = std::min(1 + (i - 1) * nb, nrow);
    if (double_precision) {
      fits::rddpfitsrow(lu, map, plane, row8, file_row);
      std::transform(row8.begin(), row8.end(), row.begin(),
                     [](double v) { return static_cast<float>(v); });
    } else {
      // BLANK pixels of an integer map as NaN: undefined, they have no
      // value to count in the range or to show as a level.
      read_defined(lu, map, plane, row, ncol, 1, ncol, file_row, 1);
    }
    float* out = image.data() + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nxd);
    for (std::int32_t j = 1; j <= nxd; ++j) {
      // Columns are subsampled the same way: display pixel j shows map column 1 + (j - 1) * nb,
      // clamped to ncol.
      out[j - 1] = row[static_cast<std::size_t>(std::min(1 + (j - 1) * nb, ncol) - 1)];
    }
  }
  const std::int32_t w = display::saofacts_integer2.frame_width;
  const std::int32_t h = display::saofacts_integer2.frame_height;
  // The image is centred across the frame. For example, w 1024 and nxd 1000 give corner_x 12. h
  // 1024 and nyd 250 give corner_y (1274 / 2) - 1 = 636.
  const std::int32_t corner_x = (w - nxd) / 2;
  const std::int32_t corner_y = (h + nyd) / 2 - 1;
  // The default minimum and maximum come only from the finite displayed values, so NaN pixels
  // never set the range.
  const ValueRange range = ask_intensity_range(
      finite_range(image), "Enter the minimum and maximum for the display (default = values in file)");
  display::saoload(image, nxd, nyd, corner_x, corner_y, range.low, range.high, name, 1, 0);
}

}  // namespace fitstool
