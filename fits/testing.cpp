/*
 * Clears the index of every unit from first_unit to last_unit, the current map and plane, and the
 * last file name, and turns off the portable pixel kernels.
 */
#include "fits/testing.hpp"

#include "fits/index.hpp"
#include "fits/pixel_convert.hpp"

namespace fits {

void reset_for_tests() {
  for (int lu = first_unit; lu <= last_unit; ++lu) {
    fitsfacts_integer4[lu] = {};
    fitsfacts_logicals[lu] = {};
    fitsfacts_real8[lu] = {};
    fitsfacts_character[lu] = "";
  }
  mapn = 0;
  planen = 0;
  dfile = {};
  use_portable_pixel_kernels(false);
}

}  // namespace fits
