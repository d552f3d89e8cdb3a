// CHECKSUM and DATASUM: the sums a map's header may carry over its header
// and data records.  They hold only for the bytes they were made from, and
// a sum that no longer holds makes the file fail verification.
//
// The rule of every writer: a change to a map's cards or to its data drops
// both from that map's header.  Each such card becomes a blank card where
// it stands, so no header grows or shrinks and the index stays true; the
// card writers do it in the same rewrite as their edit (undone with it),
// the pixel writers before their first pixel lands, the map copy when it
// writes over an existing map.  New headers made from old cards (the
// working copy, the extension form) leave them out.
#pragma once

#include <cstdint>
#include <string_view>
#include <system_error>

#include "fits/file_growth.hpp"

namespace fits {

// Blanks, through `rewrite`, every CHECKSUM and DATASUM card of the header
// of map `map` of unit `lu` as it stands in the file now, but the card that
// starts at byte `keep` (the card an edit has just written: a sum a user
// writes is kept).  Returns the first error: a header record that could
// not be read (nothing is reported), a failed write.  The index is not
// changed: `recheck_checksums` once the rewrite is committed or undone.
std::error_code drop_checksums(FileRewrite& rewrite, int lu, int map, std::int64_t keep = -1);

// Reads the header of map `map` again for CHECKSUM and DATASUM cards and
// notes the answer in the index (`fitsfacts_logicals[lu].checksums`), for
// every map whose header it is.
void recheck_checksums(int lu, int map);

// Before pixels of map `map` are written: when the index says its header
// holds CHECKSUM or DATASUM cards, drops them in a rewrite of their own.
// Signals are left to the caller: one that arrives meanwhile stays held
// while the caller holds signals, for it to act on where its pixels are
// whole.  A failure is reported (level -3, naming `routine`), the file left
// as it was, and false returned.
bool drop_checksums_before_pixels(std::string_view routine, int lu, int map);

}  // namespace fits
