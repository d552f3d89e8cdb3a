// Working copies: the arithmetic and the crop never write into their input
// file.  They write their results into a copy of it, and the user then
// keeps them by Save (the copy replaces the input file) or Save As (the
// chosen maps of the copy go to a new file or to the end of an existing
// one).
//
// A WorkingCopy owns its copy from creation to the end:
//   - the copy is created exclusively in the input file's folder (the
//     folder of the file a link names), named after the input with the
//     time of day in front ("14:03:59m31.fits"), another name on a clash;
//     an existing file is never touched;
//   - on every exit other than a successful Save it is removed: Save As,
//     any failure, the object going out of scope, the program stopping
//     (end of input at a prompt, a fatal error: a registered clean-up) and
//     SIGINT, SIGQUIT, SIGTERM and SIGHUP (a handler that removes it, then
//     lets the signal end the program as it would have);
//   - Save syncs the copy, gives it the input's permission bits and renames
//     it over the input, then syncs the folder, with those signals held; on
//     any failure the input file is untouched and the user chooses again.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fitstool/map_copy.hpp"

namespace fitstool {

inline constexpr int copy_unit = 12;
inline constexpr int save_as_unit = 13;

// A map of the input whose pixels the caller will write into the copy, and
// the size they will have there.
struct MapResize {
  std::int32_t map = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  // The values written differ from the input's (at the same size too):
  // the map's CHECKSUM and DATASUM no longer hold.
  bool new_values = false;
};

// Changes the caller makes to the header cards of a resized map (without
// END), after NAXIS1 and NAXIS2 are set.
using HeaderEdit = std::function<void(std::int32_t map, std::vector<std::string>& cards)>;

class WorkingCopy {
 public:
  WorkingCopy();
  ~WorkingCopy();
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;

  // Makes the copy of the open, indexed input on `lu_in` and opens it on
  // `lu_tmp`, indexed.  Maps whose size stays as it is are copied byte for
  // byte; a map in `resized` with another size gets a header with the new
  // NAXIS1 and NAXIS2 (CHECKSUM and DATASUM dropped, `edit` applied) and
  // zero data of the new size for the caller to write.  A map of the same
  // size with new values and a CHECKSUM or DATASUM card keeps its data and
  // gets its header without them.  Everything else of
  // the file (a primary data unit, extensions the index does not hold)
  // comes along unchanged.  The caller's current map and plane stay as
  // they were.  0 when the copy is ready; 2 after a reported failure (no
  // copy exists then).
  int open_temp_fits(int lu_in, int lu_tmp, std::span<const MapResize> resized,
                     const HeaderEdit& edit = {});

  // Asks "CHOICE=" until the results are kept: "S" (Save) or "SA" (Save
  // As: the maps `maps[0..nmaps)` of the copy to another file through
  // copy_fits_records on `lu_out`).  A Save or Save As that fails is
  // reported, the results stay in the copy and the question comes again.
  // Closes the units.  True when everything went as asked; false when the
  // results were saved but the folder could not be synced.
  bool save_save_as(int lu_out, const MapList& maps, std::int32_t nmaps);

  // The copy's name as created ("" before open_temp_fits and after the
  // copy has been saved or removed).
  const std::string& name() const noexcept { return copy_name_; }

 private:
  bool save();
  bool save_as(int lu_out, const MapList& maps, std::int32_t nmaps);
  void discard() noexcept;

  int lu_in_ = 0;
  int lu_tmp_ = 0;
  std::string input_name_;  // the input file itself (links followed)
  std::string copy_name_;
  int cleanup_ = 0;
};

}  // namespace fitstool
