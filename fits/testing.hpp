// For tests: the FITS library back at its program-start state.
#pragma once

namespace fits {

// Every unit's index (fitsfacts_integer4, _logicals, _real8, _character),
// the current map and plane, the last file name and the choice of pixel
// kernels back to their program-start values.  Connected units are left
// alone: closing them is the support library's part.
void reset_for_tests();

}  // namespace fits
