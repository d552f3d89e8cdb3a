#include "fits/index.hpp"

#include <limits>
#include <string>

#include "fits/card_parse.hpp"
#include "fits/header_records.hpp"
#include "support/edit_forms.hpp"
#include "support/messages.hpp"
#include "support/units.hpp"

namespace fits {

PerUnit<UnitIntegers> fitsfacts_integer4;
PerUnit<UnitLogicals> fitsfacts_logicals;
PerUnit<UnitReals> fitsfacts_real8;
PerUnit<support::FixedText<80>> fitsfacts_character;
std::int32_t mapn = 0;
std::int32_t planen = 0;
LastFile dfile;

void unit_out_of_range(int lu) {
  support::fatal("FITS unit " + std::to_string(lu) + " out of range (11-20)");
}

// ---------------------------------------------------------------------------
// The scan.

namespace {

namespace ct = card_text;

constexpr int max_axes = 999;

std::string map_text(int m) { return std::to_string(m); }

// "the primary header" or "the header of map m".
std::string header_text(int m) {
  return m == 0 ? std::string("the primary header") : "the header of map " + map_text(m);
}

// What one header says about the size of its data.
struct SizeFacts {
  std::int64_t bitpix = 0;
  std::int64_t naxis = 0;
  std::array<std::int64_t, max_axes + 1> axis{};  // axis[n] = NAXISn, 0 when absent
  std::array<bool, max_axes + 1> known{};         // the NAXISn card was read
  std::int64_t pcount = 0;
  std::int64_t gcount = 1;
  bool groups = false;
};

// What a header says about the size of its data.
struct DataSize {
  enum class Kind {
    known,      // `bytes`
    unknown,    // an axis NAXIS declares without a readable NAXISn card, or a
                // BITPIX without a data format and a nonzero axis product
    too_large,  // more than any file can hold after the header: the size
                // overflows 64 bits, or its data would end beyond the last
                // offset a file can have
  };
  Kind kind = Kind::known;
  std::int64_t bytes = 0;
};

// The last offset a file can have, rounded down to whole records, so that
// data ending before it still end before it when padded to whole records.
constexpr std::int64_t largest_file_bytes =
    std::numeric_limits<std::int64_t>::max() / record_bytes * record_bytes;

// Bytes of data the header declares (|BITPIX|/8 * GCOUNT * (PCOUNT +
// NAXIS1 * ... * NAXISn)) for data that begin at byte `data_start`.
DataSize declared_bytes(const SizeFacts& f, bool primary, std::int64_t data_start) {
  using Kind = DataSize::Kind;
  if (f.naxis <= 0) return {};
  const int bytes = bitpix_bytes(static_cast<std::int32_t>(f.bitpix));
  // Random groups: NAXIS1 = 0 and GROUPS = T in a primary header.
  const bool random_groups = primary && f.groups && f.known[1] && f.axis[1] == 0;
  std::int64_t product = 1;
  bool overflow = false;
  const auto last = std::min<std::int64_t>(f.naxis, max_axes);
  for (std::int64_t n = random_groups ? 2 : 1; n <= last; ++n) {
    if (!f.known[static_cast<std::size_t>(n)]) return {Kind::unknown};
    const std::int64_t a = f.axis[static_cast<std::size_t>(n)] < 0 ? 0 : f.axis[static_cast<std::size_t>(n)];
    // An axis of 0 after an overflow still makes the product 0.
    if (a == 0) {
      product = 0;
      overflow = false;
    } else if (!overflow && product != 0 && __builtin_mul_overflow(product, a, &product)) {
      overflow = true;
    }
  }
  if (!overflow && product == 0 && !random_groups && f.pcount <= 0) return {};
  if (bytes == 0) return {Kind::unknown};
  std::int64_t total = 0;
  const std::int64_t pcount = f.pcount < 0 ? 0 : f.pcount;
  const std::int64_t gcount = f.gcount < 0 ? 0 : f.gcount;
  if (gcount == 0) return {};
  if (overflow || __builtin_add_overflow(product, pcount, &total) ||
      __builtin_mul_overflow(total, gcount, &total) ||
      __builtin_mul_overflow(total, static_cast<std::int64_t>(bytes), &total) ||
      total > largest_file_bytes - data_start)
    return {Kind::too_large};
  return {Kind::known, total};
}

HduType extension_type(std::string_view value) {
  if (value == "IMAGE") return HduType::image;
  if (value == "TABLE") return HduType::table;
  if (value == "BINTABLE") return HduType::bintable;
  return HduType::other;
}

// The default facts of one map.
void reset_map(int lu, int m) {
  auto& f4 = fitsfacts_integer4[lu];
  auto& fl = fitsfacts_logicals[lu];
  auto& f8 = fitsfacts_real8[lu];
  f4.header_card_count[m] = 0;
  f4.header_records[m] = {};
  f4.data_records[m] = {};
  f4.bitpix[m] = 0;
  f4.naxis[m] = 0;
  f4.naxis1[m] = 0;
  f4.naxis2[m] = 1;
  f4.naxis3[m] = 1;
  f4.hdu_type[m] = HduType::primary;
  f4.data_bytes[m] = 0;
  f4.blank[m].reset();
  fl.complex[m] = false;
  fl.truncated[m] = false;
  fl.header_damaged[m] = false;
  fl.size_untold[m] = false;
  fl.checksums[m] = false;
  f8.bscale[m] = 1.0;
  f8.bzero[m] = 0.0;
}

// The reset of step 1: every map gets its default facts.
void reset_unit(int lu) {
  auto& f4 = fitsfacts_integer4[lu];
  f4.record_count = 0;
  f4.file_bytes = 0;
  f4.hdu_count = 0;
  f4.map_count = 0;
  f4.extend_state = ExtendState::none;
  f4.state = IndexState::none;
  f4.form = FileForm::none;
  fitsfacts_logicals[lu].simple = false;
  fitsfacts_logicals[lu].damaged = false;
  for (int m = 0; m < map_slots; ++m) reset_map(lu, m);
}

// Reads one integer fact: a value that is not an integer (or does not fit
// `lo`..`hi`) is a warning and leaves `current`; an empty value leaves it
// silently.
std::optional<std::int64_t> integer_fact(const ct::CardValue& v, std::string_view keyword, int m,
                                         std::int64_t lo, std::int64_t hi) {
  if (v.kind == ct::ValueKind::none) return std::nullopt;
  std::optional<std::int64_t> n;
  if (v.kind == ct::ValueKind::other) n = ct::integer_value(v.text);
  if (!n || *n < lo || *n > hi) {
    warn_unreadable_value(keyword, m);
    return std::nullopt;
  }
  return n;
}

std::optional<double> real_fact(const ct::CardValue& v, std::string_view keyword, int m) {
  if (v.kind == ct::ValueKind::none) return std::nullopt;
  std::optional<double> x;
  if (v.kind == ct::ValueKind::other) x = ct::real_value(v.text);
  if (!x) {
    warn_unreadable_value(keyword, m);
    return std::nullopt;
  }
  return x;
}

constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();

// Applies one card of the header of map m.  Returns true for the END card.
bool apply_card(int lu, int m, std::string_view card, SizeFacts& size) {
  auto& f4 = fitsfacts_integer4[lu];
  auto& fl = fitsfacts_logicals[lu];
  auto& f8 = fitsfacts_real8[lu];

  if (ct::is_end(card)) return true;
  if (ct::is_checksum_card(card)) fl.checksums[m] = true;
  // Only cards with a value indicator carry the facts below.
  if (card[8] != '=') return false;
  const std::string_view key = card.substr(0, 8);
  const auto v = ct::parse_value(card);

  if (ct::keyword_is(key, "SIMPLE")) {
    if (auto b = ct::logical_value(v.text); b && v.kind == ct::ValueKind::other) fl.simple = *b;
  } else if (ct::keyword_is(key, "XTENSION")) {
    f4.hdu_type[m] = v.kind == ct::ValueKind::string ? extension_type(v.text) : HduType::other;
  } else if (ct::keyword_is(key, "BITPIX")) {
    if (auto n = integer_fact(v, "BITPIX", m, i32_min, i32_max)) {
      f4.bitpix[m] = static_cast<std::int32_t>(*n);
      size.bitpix = *n;
    }
    if (f4.bitpix[m] == 0) support::error(-3, "BITPIX not defined");
  } else if (ct::keyword_is(key, "NAXIS")) {
    if (auto n = integer_fact(v, "NAXIS", m, 0, max_axes)) {
      f4.naxis[m] = static_cast<std::int32_t>(*n);
      size.naxis = *n;
    }
  } else if (key.substr(0, 5) == "NAXIS" && key[5] >= '1' && key[5] <= '9') {
    // NAXISn, n = 1..999
    const auto digits = ct::integer_value(key.substr(5));
    if (!digits || *digits < 1 || *digits > max_axes) return false;
    const std::string keyword(ct::view(ct::clean(key)).substr(0, key.find_last_not_of(' ') + 1));
    if (auto n = integer_fact(v, keyword, m, 0, std::numeric_limits<std::int64_t>::max())) {
      size.axis[static_cast<std::size_t>(*digits)] = *n;
      size.known[static_cast<std::size_t>(*digits)] = true;
      if (*digits <= 3) {
        if (*n > i32_max) {
          warn_unreadable_value(keyword, m);
        } else {
          auto& field = *digits == 1 ? f4.naxis1 : *digits == 2 ? f4.naxis2 : f4.naxis3;
          field[m] = static_cast<std::int32_t>(*n);
        }
      }
    }
  } else if (ct::keyword_is(key, "PCOUNT")) {
    if (auto n = integer_fact(v, "PCOUNT", m, 0, std::numeric_limits<std::int64_t>::max()))
      size.pcount = *n;
  } else if (ct::keyword_is(key, "GCOUNT")) {
    if (auto n = integer_fact(v, "GCOUNT", m, 0, std::numeric_limits<std::int64_t>::max()))
      size.gcount = *n;
  } else if (ct::keyword_is(key, "GROUPS")) {
    size.groups = ct::logical_value(v.text).value_or(false);
  } else if (ct::keyword_is(key, "EXTEND")) {
    if (auto b = ct::logical_value(v.text); b && v.kind == ct::ValueKind::other)
      f4.extend_state = *b ? ExtendState::yes : ExtendState::no;
  } else if (ct::keyword_is(key, "BZERO")) {
    if (auto x = real_fact(v, "BZERO", m)) f8.bzero[m] = *x;
  } else if (ct::keyword_is(key, "BLANK")) {
    if (auto n = integer_fact(v, "BLANK", m, std::numeric_limits<std::int64_t>::min(),
                              std::numeric_limits<std::int64_t>::max()))
      f4.blank[m] = *n;
  } else if (ct::keyword_is(key, "BSCALE")) {
    if (auto x = real_fact(v, "BSCALE", m)) f8.bscale[m] = *x;
  } else if (ct::keyword_is(key, "CTYPE3")) {
    if (v.kind == ct::ValueKind::string && v.text == "COMPLEX") {
      fl.complex[m] = true;
      if (f4.naxis3[m] != 2) support::error(-2, "Inconsistent keyword values for COMPLEX data");
    }
  }
  return false;
}

// The outcome of reading one header.
struct HeaderScan {
  bool ended = false;           // its END card was found
  std::int64_t last_record = 0;  // the record holding END
  std::int64_t card_count = 0;  // END's position from card 1 of the first record
  // A SIMPLE or XTENSION card met before END: the header runs into the
  // next one.  Where that card stands (record, and card 1-36 within it).
  bool damaged = false;
  std::int64_t stray_record = 0;
  int stray_slot = 0;
};

// A card that can only be the first card of a header.
bool begins_header(std::string_view card) {
  return ct::keyword_is(card, "SIMPLE") || ct::keyword_is(card, "XTENSION");
}

HeaderScan scan_header(int lu, int m, std::int64_t first, std::int64_t record_count,
                       SizeFacts& size) {
  HeaderScan out;
  visit_header_cards(lu, {first, record_count},
                     [&](const CardPlace& at, std::string_view raw, const HeaderRecord&) {
                       const auto card = ct::clean(raw);
                       if (at.number != 1 && begins_header(ct::view(card))) {
                         out.damaged = true;
                         out.stray_record = at.record;
                         out.stray_slot = at.slot;
                         return true;
                       }
                       if (apply_card(lu, m, ct::view(card), size)) {
                         out.ended = true;
                         out.last_record = at.record;
                         out.card_count = at.number;
                       }
                       return out.ended;
                     });
  return out;
}

// The axes NAXIS does not declare keep their defaults, whatever NAXISn
// cards the header holds beyond them: the data the header declares have
// only NAXIS axes.
void drop_undeclared_axes(int lu, int m, const SizeFacts& size) {
  auto& f4 = fitsfacts_integer4[lu];
  if (size.naxis < 1) f4.naxis1[m] = 0;
  if (size.naxis < 2) f4.naxis2[m] = 1;
  if (size.naxis < 3) f4.naxis3[m] = 1;
}

// Whether the record begins with an XTENSION card.
bool starts_extension(const HeaderRecord& record) {
  return ct::keyword_is(ct::view(ct::clean(record.card(1))), "XTENSION");
}

}  // namespace

std::string too_large_text(int map) {
  return "The data size declared in " + header_text(map) + " is too large for any file";
}

std::string truncation_text(int map) {
  return "The file ends before the data of map " + map_text(map);
}

void warn_unreadable_value(std::string_view keyword, int map) {
  support::error(0, "Cannot read the value of " + std::string(support::trim_right(keyword)) +
                        " in " + header_text(map) + "; the default is used");
}

void get_fits_info(int lu) {
  auto& f4 = fitsfacts_integer4[lu];
  auto& fl = fitsfacts_logicals[lu];
  auto& f8 = fitsfacts_real8[lu];
  reset_unit(lu);

  // The file's size in bytes: a map is truncated when its declared data
  // run past the last byte, also inside a final partial record.
  std::int64_t file_size = 0;
  if (support::unit_size(lu, file_size)) file_size = 0;
  const std::int64_t record_count = (file_size + record_bytes - 1) / record_bytes;
  f4.record_count = record_count;
  f4.file_bytes = file_size;

  int simple_headers = 0;
  int extensions = 0;
  bool unusable = false;
  std::int64_t r = 1;
  HeaderRecord buffer;
  while (r <= record_count) {
    if (read_header_record(lu, r, buffer)) break;
    const bool primary = simple_headers == 0;
    if (primary) {
      if (!ct::keyword_is(ct::view(ct::clean(buffer.card(1))), "SIMPLE")) break;
    } else {
      // Past the last header's data: only an extension header may follow;
      // anything else is trailing bytes that belong to no map.
      if (!starts_extension(buffer)) break;
      if (extensions == max_maps) {
        support::error(0, "Only the first " + std::to_string(max_maps) +
                              " maps of the file are used");
        break;
      }
    }
    const int m = primary ? 0 : extensions + 1;
    if (!primary) f4.hdu_type[m] = HduType::other;  // until its XTENSION value is read

    SizeFacts size;
    const auto scan = scan_header(lu, m, r, record_count, size);
    if (scan.damaged) {
      // The header has lost its END card: it is kept as a map without
      // pixels, and a header that begins a record is indexed as the next.
      drop_undeclared_axes(lu, m, size);
      support::error(-3, "No END card in " + header_text(m) +
                             " before the next header: the file is damaged");
      fl.damaged = true;
      fl.header_damaged[m] = true;
      if (primary) {
        simple_headers = 1;
        f4.hdu_type[0] = HduType::primary;
      } else {
        extensions += 1;
      }
      const bool next_header_whole = scan.stray_slot == 1;
      f4.header_records[m] = {r, next_header_whole ? scan.stray_record - 1 : scan.stray_record};
      f4.header_card_count[m] = 0;
      f4.data_bytes[m] = 0;
      if (!next_header_whole) break;  // a header never begins inside a record
      r = scan.stray_record;
      continue;
    }
    if (!scan.ended) {
      support::error(-3, "The file ends inside " + header_text(m));
      if (primary) unusable = true;
      reset_map(lu, m);
      break;
    }
    if (primary) {
      simple_headers = 1;
      f4.hdu_type[0] = HduType::primary;
    } else {
      extensions += 1;
    }
    f4.header_records[m] = {r, scan.last_record};
    f4.header_card_count[m] = scan.card_count;
    drop_undeclared_axes(lu, m, size);

    const std::int64_t data_start = record_offset(scan.last_record + 1);
    const auto size_said = declared_bytes(size, primary, data_start);
    std::int64_t next = 0;
    if (size_said.kind == DataSize::Kind::known) {
      const std::int64_t bytes = size_said.bytes;
      f4.data_bytes[m] = bytes;
      const std::int64_t data_records = records_holding(bytes);
      next = scan.last_record + 1 + data_records;
      if (data_records > record_count - scan.last_record) next = record_count + 1;
      if (bytes > 0 && bytes > file_size - data_start) fl.truncated[m] = true;
    } else {
      // The header does not tell its data size, or declares more than any
      // file can hold (said so): the map holds no data of a known size, and
      // its data run to the next record that begins an extension header.
      if (size_said.kind == DataSize::Kind::too_large) support::error(-3, too_large_text(m));
      fl.size_untold[m] = true;
      f4.data_bytes[m] = 0;
      next = scan.last_record + 1;
      HeaderRecord probe;
      while (next <= record_count) {
        if (read_header_record(lu, next, probe) || starts_extension(probe)) break;
        ++next;
      }
    }
    r = next;
  }

  if (simple_headers == 0 || unusable) {
    if (!unusable) support::error(-3, "The file is not a FITS file");
    f4.state = IndexState::not_fits;
    f4.map_count = 0;
    f4.hdu_count = 0;
    return;
  }
  f4.state = IndexState::ok;
  f4.hdu_count = simple_headers + extensions;

  // Map count and form.
  if (extensions > 0) {
    f4.map_count = extensions;
    f4.form = FileForm::extensions;
  } else {
    f4.form = FileForm::plain_image;
    f4.map_count = (f4.naxis[0] >= 1 && f4.naxis[0] <= 3) ? 1 : 0;
    if (f4.map_count == 0) {
      support::error(-2, "The file contained no maps");
      support::message("Forcing number of maps to be 1");
      f4.map_count = 1;
      f4.naxis3[0] = 0;
    }
  }

  // Data record ranges: each map's data run from the record after its END
  // card to the record before the next header; the last map's to the end of
  // the file.
  const int headers_last = extensions;  // highest map number holding a header
  for (int m = 0; m <= headers_last; ++m) {
    const std::int64_t first = f4.header_records[m].last + 1;
    const std::int64_t last =
        m < headers_last ? f4.header_records[m + 1].first - 1 : record_count;
    f4.data_records[m] = {first, last};
  }

  // A plain image: map 1 is the primary image itself.
  if (f4.form == FileForm::plain_image) {
    f4.bitpix[1] = f4.bitpix[0];
    f4.naxis[1] = f4.naxis[0];
    f4.naxis1[1] = f4.naxis1[0];
    f4.naxis2[1] = f4.naxis2[0];
    f4.naxis3[1] = f4.naxis3[0];
    f8.bzero[1] = f8.bzero[0];
    f8.bscale[1] = f8.bscale[0];
    f4.header_records[1] = f4.header_records[0];
    f4.header_card_count[1] = f4.header_card_count[0];
    fl.complex[1] = fl.complex[0];
    f4.data_records[1] = f4.data_records[0];
    f4.data_bytes[1] = f4.data_bytes[0];
    f4.blank[1] = f4.blank[0];
    fl.truncated[1] = fl.truncated[0];
    fl.header_damaged[1] = fl.header_damaged[0];
    fl.size_untold[1] = fl.size_untold[0];
    fl.checksums[1] = fl.checksums[0];
    f4.hdu_type[1] = HduType::primary;
  }

  for (int m = f4.form == FileForm::plain_image ? 1 : 0; m <= f4.map_count; ++m)
    if (fl.truncated[m]) support::error(-3, truncation_text(m));
}

std::int32_t no_of_fits_maps(int lu) {
  if (!valid_unit(lu)) support::fatal("LU out of range in NO_FITS_MAPS");
  return fitsfacts_integer4[lu].map_count;
}

bool primary_header_apart(int lu) {
  if (!valid_unit(lu)) return false;
  const auto& f4 = fitsfacts_integer4[lu];
  return f4.state == IndexState::ok && f4.form == FileForm::extensions;
}

bool primary_image_apart(int lu) {
  if (!primary_header_apart(lu) || !map_holds_pixels(lu, 0)) return false;
  const auto& f4 = fitsfacts_integer4[lu];
  if (f4.naxis[0] > 3 || f4.naxis1[0] < 1 || f4.naxis2[0] < 1 || f4.naxis3[0] < 1) return false;
  std::int64_t bytes = bitpix_bytes(f4.bitpix[0]);
  for (const std::int64_t axis : {f4.naxis1[0], f4.naxis2[0], f4.naxis3[0]})
    if (__builtin_mul_overflow(bytes, axis, &bytes)) return false;
  return f4.data_bytes[0] == bytes;
}

std::int32_t first_pixel_map(int lu) { return primary_image_apart(lu) ? 0 : 1; }

void closefits(int lu) {
  if (!valid_unit(lu)) return;
  support::close_unit(lu, support::CloseMode::keep);
  fitsfacts_character[lu] = "";
  fitsfacts_logicals[lu].quiet = false;
}

bool map_holds_pixels(int lu, int map) {
  if (!valid_unit(lu)) return false;
  const auto& f4 = fitsfacts_integer4[lu];
  if (f4.state != IndexState::ok || map < 0 || map > f4.map_count) return false;
  const auto type = f4.hdu_type[map];
  if (type != HduType::primary && type != HduType::image) return false;
  if (fitsfacts_logicals[lu].header_damaged[map] || f4.naxis[map] < 1) return false;
  return format_from_bitpix(f4.bitpix[map], fitsfacts_logicals[lu].complex[map]).has_value();
}

std::optional<DataFormat> map_format(int lu, int map) {
  if (!valid_unit(lu) || map < 0 || map >= map_slots) return std::nullopt;
  return format_from_bitpix(fitsfacts_integer4[lu].bitpix[map],
                            fitsfacts_logicals[lu].complex[map]);
}

}  // namespace fits
