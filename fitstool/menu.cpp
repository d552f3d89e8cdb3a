#include "fitstool/menu.hpp"

#include <span>
#include <string>

#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/open.hpp"
#include "fitstool/arithmetic.hpp"
#include "fitstool/crop.hpp"
#include "fitstool/display_test.hpp"
#include "fitstool/header_tests.hpp"
#include "fitstool/line_plots.hpp"
#include "fitstool/map_copy.hpp"
#include "fitstool/maps_to_planes.hpp"
#include "fitstool/rotations.hpp"
#include "fitstool/row_area_tests.hpp"
#include "plot/availability.hpp"
#include "support/ask_until.hpp"
#include "support/byte_order.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"

namespace fitstool {
namespace {

// The numbers of the menu: its tests, the last one quits.
constexpr std::int32_t first_test = 1;
constexpr std::int32_t last_test = 17;

// Tests carried out on the file that the start-up opens on the file unit.
bool opens_file(std::int32_t itest) {
  return itest == 1 || itest == 3 || itest == 5 || itest == 6 || (itest >= 12 && itest <= 16);
}

// Tests that change the file they work on.
bool changes_file(std::int32_t itest) {
  return itest == 5 || itest == 6 || (itest >= 13 && itest <= 16);
}

// Tests that open their own files (or none): the start-up leaves the file
// unit alone.
bool owns_units(std::int32_t itest) {
  return itest == 2 || itest == 4 || (itest >= 7 && itest <= 11);
}

// Opens the file of a file test on the file unit.  Stops the program when
// the file cannot be used.
void open_test_file(std::int32_t itest) {
  const support::FixedText<40> keyword("FILE=");
  support::FixedText<80> name;
  std::int32_t old = 1;
  const std::int32_t map_preset = 0;
  const std::int32_t plane_preset = itest >= 12 ? 1 : 0;
  std::int32_t nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
  support::FixedText<3> format;
  if (itest == 5 || itest == 6) {
    std::int32_t storage = 1;
    support::usrinp_logical(storage, 1, "IOFL=", "Does the map storage exist?  (default = Y)");
    old = storage;
  }
  // The row and area tests move pixels: only the maps that hold an image
  // are offered.  The header tests need no more than a header.
  const fits::MapUse use = itest >= 12 ? fits::MapUse::header : fits::MapUse::pixels;
  fits::openfits(file_unit, old, keyword.view(), name, map_preset, plane_preset, nmaps, nplanes,
                 ncols, nrows, format, ierr, use);
  // No file on the unit (openfits has said why: it could not be opened,
  // created or extended): there is nothing to check or to work on, and the
  // test was not done (status 1).
  if (!support::is_connected(file_unit)) support::stop_program(support::exit_fatal);
  if (itest != 12) {
    for (std::int32_t k = 1; k <= nmaps && k <= fits::max_maps; ++k) {
      const auto map = fits::map_info(file_unit, k);
      if (!map || map->naxis < 1 || map->naxis > 3)
        support::fatal("Sorry, NAXIS must be 1, 2, or 3!");
    }
  }
  // openfits has said why: the file does not exist, cannot be opened or is
  // already open.  No test can work without it (status 1).
  if (ierr == 1) support::stop_program(support::exit_fatal);
  // A file that may only be read is refused before the questions of a test
  // that changes it, rather than after them.
  if (changes_file(itest) && support::is_read_only(file_unit)) {
    support::fatal("The file " + std::string(name.trimmed()) +
                   " may not be written: nothing was changed");
  }
}

}  // namespace

void show_menu() {
  using support::message;
  message("Enter the number of the FITS file test to perform:");
  message("     1 = Reads all or part of a row (default)");
  message("     2 = Plots a cut through a file");
  message("     3 = Reads an xy area");
  message("     4 = Displays an image on SAOimage (Enhanced version)");
  message("     5 = Writes all or part of a row for a new or existing file");
  message("     6 = Writes an xy area for a new or existing file");
  message("     7 = Performs simple rotations on a file");
  message("     8 = Performs simple arithmetic on a file");
  message("     9 = Performs a simple crop on a file");
  message("    10 = Copies one or more maps (image extensions) from one file to another");
  message("    11 = Copies a set of maps from one file to a set of planes in another file");
  message("    12 = Prints the header");
  message("    13 = Writes a COMMENT or HISTORY keycard to the header of an existing file");
  message("    14 = Updates or creates a keycard with a string value, e.g., AUTHOR,");
  message("         CTYPEn, BUNIT, DATE, DATE-OBS, etc.");
  message("    15 = Updates or creates the BSCALE and BZERO keycards for an existing file");
  message("    16 = Replaces a keycard with blanks");
  message("    17 = Quits");
}

void run_fitstool() {
  support::get_endian();
  show_menu();
  // A number outside the menu would run nothing: it is refused and asked
  // again.
  const std::int32_t itest = support::ask_until(
      [] {
        std::int32_t answer = 1;
        support::usrinp(std::span<std::int32_t>(&answer, 1), 1, "ITEST=", " ");
        return answer;
      },
      [](std::int32_t answer) -> std::string {
        if (answer >= first_test && answer <= last_test) return "";
        return "There is no test " + std::to_string(answer) + ": enter a number from " +
               std::to_string(first_test) + " to " + std::to_string(last_test);
      });
  run_test(itest);
}

void run_test(std::int32_t itest) {
  if (opens_file(itest)) open_test_file(itest);
  if (itest == 2 || itest == 4) plot::get_dp_availability();

  const int lu = file_unit;
  bool done = true;
  switch (itest) {
    // A run that ends without doing what was asked (after a reported
    // failure) ends with status 1.
    case 1: done = read_row_test(lu); break;
    case 2: done = linepl_fits() == 0; break;
    case 3: done = read_area_test(lu); break;
    case 4:
      fits_to_sao();  // returns only when the map's data format is unknown
      done = false;
      break;
    case 5: done = write_row_test(lu); break;
    case 6: done = write_area_test(lu); break;
    case 7: done = rotate_fits_simple(); break;
    case 8: done = arithmetic_fits_simple(); break;
    case 9: done = crop_fits_simple(); break;
    case 10: done = copy_fits_maps(); break;
    case 11: done = fits_maps_to_planes(); break;
    case 12: done = print_headers(lu); break;
    case 13: done = write_commentary_card(lu); break;
    case 14: done = write_string_card(lu); break;
    case 15: done = write_scaling_cards(lu); break;
    case 16: done = blank_card(lu); break;
    case 17: support::stop_program(support::exit_normal);
    default: break;
  }
  if (!owns_units(itest)) fits::closefits(lu);
  support::stop_program(done ? support::exit_normal : support::exit_fatal);
}

}  // namespace fitstool
