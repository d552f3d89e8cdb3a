// Writes the example image of examples/: a small 16-bit integer map of a
// star field (two stars and a faint background gradient) with BSCALE and
// BZERO, made with the project's own FITS library.
//
//   make_example [file]      (default "stars.fits"; the file must not exist)
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fits/card_writers.hpp"
#include "fits/index.hpp"
#include "fits/open.hpp"
#include "fits/pixels.hpp"
#include "support/byte_order.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"

int main(int argc, char** argv) {
  support::start_program();
  support::get_endian();
  const std::string name = argc > 1 ? argv[1] : "stars.fits";
  // On an existing file the library would add a map to it instead.
  if (std::filesystem::exists(name)) support::error(-4, name + " exists already");

  constexpr int lu = 11;
  constexpr std::int32_t columns = 24;
  constexpr std::int32_t rows = 16;
  std::int32_t old = 0;
  support::FixedText<80> file(name);
  std::int32_t nmaps = 1, nplanes = 1, ncols = columns, nrows = rows, ierr = 0;
  support::FixedText<3> format("I2");
  fits::openfits(lu, old, "FILE=", file, 1, 1, nmaps, nplanes, ncols, nrows, format, ierr);
  if (ierr != 0) support::error(-4, "Cannot create " + name);

  // Header first: the pixels are then scaled with these BSCALE and BZERO.
  fits::wrfitsmhst(lu, 1, "OBJECT", "Two stars", "C", "Name of the object", 0);
  fits::wrfitsmhst(lu, 1, "BUNIT", "COUNTS", "C", "Unit of the pixel values", 0);
  fits::wrfitsmhst(lu, 1, "CTYPE1", "PIXEL", "C", "Axis 1", 0);
  fits::wrfitsmhst(lu, 1, "CTYPE2", "PIXEL", "C", "Axis 2", 0);
  fits::wrfitsmhv(lu, 1, "BSCALE", 0.5, "R8", "Scaling factor", 0);
  fits::wrfitsmhv(lu, 1, "BZERO", 1000.0, "R8", "Zero offset", 0);
  fits::wrfitsmhst(lu, 1, "HISTORY", "Made for the fitstool examples", "C", "", 1);
  fits::get_fits_info(lu);

  std::vector<double> row(columns);
  for (std::int32_t y = 1; y <= rows; ++y) {
    for (std::int32_t x = 1; x <= columns; ++x) {
      const double d1 = (x - 7.0) * (x - 7.0) + (y - 6.0) * (y - 6.0);
      const double d2 = (x - 17.0) * (x - 17.0) + (y - 11.0) * (y - 11.0);
      const double v = 1000.0 + 2.0 * x + y + 4000.0 * std::exp(-d1 / 4.0) +
                       1500.0 * std::exp(-d2 / 2.0);
      row[static_cast<std::size_t>(x - 1)] = std::round(v * 2.0) / 2.0;
    }
    if (fits::wrdpfitsrow(lu, 1, 1, std::span<const double>(row), y) != 0) {
      support::error(-4, "Cannot write row " + std::to_string(y));
    }
  }
  fits::closefits(lu);
  support::stop_program(support::exit_normal);
}
