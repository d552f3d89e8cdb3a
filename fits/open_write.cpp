/*
 * Routes openfits' write branch by whether the named file exists: an existing file goes to
 * add_fits_maps, a missing one to create_fits_file, and the other arguments pass through
 * unchanged.
 */
#include "fits/open_write.hpp"

#include "fits/add_maps.hpp"
#include "fits/create.hpp"

namespace fits {

void openfits_write(int lu, std::int32_t& old, const std::string& name, bool exists,
                    std::int32_t mapn_preset, std::int32_t planen_preset, std::int32_t& nmaps,
                    std::int32_t& nplanes, std::int32_t& ncols, std::int32_t& nrows,
                    support::FixedText<3>& format, std::int32_t& ierr) {
  // Only add_fits_maps is given old; create_fits_file takes no such argument.
  if (exists)
    add_fits_maps(lu, old, name, mapn_preset, planen_preset, nmaps, nplanes, ncols, nrows, format,
                  ierr);
  else
    create_fits_file(lu, name, mapn_preset, planen_preset, nmaps, nplanes, ncols, nrows, format,
                     ierr);
}

}  // namespace fits
