/*
 * Copies the index facts of one map of a unit into a MapInfo value, reading only the three
 * per-unit tables and never the file; an unindexed unit or a map outside 0..map count gives no
 * value.
 */
#include "fits/map_info.hpp"

#include <algorithm>

namespace fits {

std::optional<MapInfo> map_info(int lu, int map) {
  // Checked first so that a bad unit returns nothing instead of reaching the fatal error of the
  // tables' operator[].
  if (!valid_unit(lu)) return std::nullopt;
  const auto& f4 = fitsfacts_integer4[lu];
  const auto& fl = fitsfacts_logicals[lu];
  const auto& f8 = fitsfacts_real8[lu];
  if (f4.state != IndexState::ok || map < 0 || map > f4.map_count) return std::nullopt;
  const auto m = static_cast<std::size_t>(map);

  MapInfo info;
  info.map = map;
  info.type = f4.hdu_type[m];
  info.bitpix = f4.bitpix[m];
  info.format = format_from_bitpix(f4.bitpix[m], fl.complex[m]);
  info.naxis = f4.naxis[m];
  info.columns = f4.naxis1[m];
  info.rows = f4.naxis2[m];
  info.planes = f4.naxis3[m];
  info.scaling = {f8.bscale[m], f8.bzero[m]};
  info.blank = f4.blank[m];
  info.header_records = f4.header_records[m];
  info.data_records = f4.data_records[m];
  info.data_bytes = f4.data_bytes[m];
  info.truncated = fl.truncated[m];
  info.header_damaged = fl.header_damaged[m];
  info.holds_pixels = map_holds_pixels(lu, map);
  // The data begin at the record after the last header record; for header records 1..2, start is
  // 5760, so a 7000-byte file with 2880 declared bytes gives 1240 present bytes, and a file ending
  // before start gives 0.
  const std::int64_t start = record_offset(info.header_records.last + 1);
  info.present_bytes = std::clamp<std::int64_t>(f4.file_bytes - start, 0, info.data_bytes);
  return info;
}

}  // namespace fits
