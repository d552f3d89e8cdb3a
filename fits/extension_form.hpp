// The rewrite of a plain single-image FITS file, in place, into a primary
// header without data followed by one IMAGE extension holding the old
// image: the form in which further maps can follow.
//
// The new primary header keeps the old cards except the axis sizes and the
// coordinate cards (CRPIX, CRVAL, CDELT, CTYPE, CUNIT), has NAXIS = 0 and
// EXTEND = T.  The extension header keeps every old card in its order, the
// SIMPLE card turned into XTENSION = 'IMAGE', PCOUNT and GCOUNT after the
// NAXIS cards, without EXTEND and BLOCKED.  CHECKSUM and DATASUM cards,
// which no longer hold, are left out of both.  Exactly the records the new
// headers fill are reserved; the image data follow the extension header in
// the very next record, byte for byte as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fits {

class FileRewrite;

// The two headers made from the cards of a plain image's header (END last).
std::vector<std::string> converted_primary_cards(const std::vector<std::string>& old_cards);
std::vector<std::string> converted_extension_cards(const std::vector<std::string>& old_cards);

// What the rewrite of the plain image on a unit will do.
struct ExtensionPlan {
  std::string primary;    // whole records
  std::string extension;  // whole records
  std::int64_t header_records = 0;     // R: records of the old header
  std::int64_t data_first = 0;         // old first data record
  std::int64_t data_last = 0;          // old last data record (the file's last)
  std::int64_t new_data_first() const noexcept;  // record after the new headers
  std::int64_t new_last() const noexcept;        // last record of the moved image
};

// Why the file on `lu` cannot be rewritten into extension form, or nullopt
// when it can: it must be an indexed plain image whose header is sound
// and whose data the file holds in full and are exactly the pixels its
// axes describe (no random groups, no parameters, no unknown data size:
// every axis and BITPIX readable).
// The reason is a sentence without a full stop.
std::optional<std::string> extension_form_refusal(int lu);

// Reads the header of map 1 of `lu` (a plain image, indexed) and plans the
// rewrite.  A file that cannot be rewritten (see extension_form_refusal) is
// reported and refused, and so is a header in which a card that describes
// the data (a structural keyword, BSCALE, BZERO, BLANK, CTYPE3, END) would
// say something else once its bytes outside 32-126 are written as blanks.  Reports "Error in reading physical record" and returns the
// error when the header cannot be read.
std::error_code plan_extension_form(int lu, ExtensionPlan& plan);

// Carries the plan out as steps of `rewrite`: grows the file so that
// `extra_records` zero records follow the moved image, moves the image and
// writes both headers.  The caller commits or rolls back.
std::error_code apply_extension_form(FileRewrite& rewrite, const ExtensionPlan& plan,
                                     std::int64_t extra_records);

// The whole rewrite on its own, with `extra_records` zero records after the
// moved image: returns 0, or 2 after a reported failure (the file is then
// unchanged).  The unit's index is rebuilt on success.
int convert_to_extension_form(int lu, std::int64_t extra_records);

}  // namespace fits
