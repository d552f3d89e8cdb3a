#include "fitstool/maps_to_planes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fits/card_format.hpp"
#include "fits/data_formats.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/pixel_convert.hpp"
#include "fits/pixels.hpp"
#include "fitstool/map_copy.hpp"
#include "support/dialogue.hpp"
#include "support/edit_forms.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/value_lists.hpp"

namespace fitstool {
namespace {

constexpr std::size_t max_plane_numbers = 999;

// Rows are moved in bands of about this many bytes of values.
constexpr std::int64_t band_bytes = std::int64_t{4} << 20;

struct Source {
  fits::MapInfo info;
  std::vector<std::int32_t> planes;  // in the order given
};

// The input dialogue let only readable images be chosen.
fits::MapInfo input_map(std::int32_t map) { return *fits::map_info(input_unit, map); }

std::int32_t ask_bitpix(const std::vector<Source>& sources) {
  support::message("The data formats of the input maps are not all the same");
  support::message("Map Number     BITPIX");
  for (const Source& s : sources)
    log_and_show(" " + support::format_i(s.info.map, 4) + std::string(11, ' ') +
                 support::format_i(s.info.bitpix, 4));
  for (;;) {
    std::int32_t bitpix = 0;
    support::usrinp(std::span<std::int32_t>(&bitpix, 1), 0, "BITPIX_OUT=",
                    "Enter the desired output bitpix:");
    if (fits::format_from_bitpix(bitpix, false)) return bitpix;
    support::error(-1, "The output BITPIX must be 8, 16, 32, -32 or -64");
  }
}

std::vector<std::int32_t> ask_planes(std::int32_t map, std::int32_t naxis3) {
  log_and_show(" Map number " + support::format_i(map, 3) + " has " + support::format_i(naxis3, 3) +
               " planes");
  for (;;) {
    std::array<std::int32_t, max_plane_numbers> list;
    list.fill(support::int_end_marker);
    list[0] = 1;
    support::usrinp(std::span<std::int32_t>(list), 1, "PLANE_NUMBERS=",
                    "Enter the input plane numbers (default = 1):");
    const int n = support::inel(list, static_cast<int>(max_plane_numbers));
    std::vector<std::int32_t> planes(list.begin(), list.begin() + n);
    if (std::all_of(planes.begin(), planes.end(), [&](std::int32_t p) { return p >= 1 && p <= naxis3; }))
      return planes;
    support::error(-1, "The plane numbers must be from 1 to " + std::to_string(naxis3));
  }
}

fits::Scaling ask_scaling() {
  support::message("BSCALE and BZERO of the input maps are not all the same");
  for (;;) {
    std::array<double, 2> v{1.0, 0.0};
    support::usrinp(std::span<double>(v), 1, "BSCALE_BZERO=",
                    "Enter the desired output BSCALE and BZERO (default = 1.0 0.0)");
    // One value typed: BZERO keeps the default shown.
    if (support::neld(v, 2) == 1) v[1] = 0.0;
    if (v[0] != 0.0 && std::isfinite(v[0]) && std::isfinite(v[1])) return {v[0], v[1]};
    support::error(-1, "BSCALE must be a number other than 0, BZERO a number");
  }
}

bool wide(fits::DataFormat f) {
  return f == fits::DataFormat::I4 || f == fits::DataFormat::R8 || f == fits::DataFormat::C16;
}

// Every band of rows of the chosen planes, in the order they are stacked,
// read as values of type T: `visit(source, input pixels, output plane,
// first row, band)` sees each, and may change it; a false from it stops the
// walk.  False after a reported failure or a stop.
template <class T, class Visit>
bool for_each_band(const std::vector<Source>& sources, std::int32_t ncols, std::int32_t nrows,
                   Visit&& visit) {
  const std::int64_t band_rows = std::clamp<std::int64_t>(
      band_bytes / (std::int64_t{ncols} * static_cast<std::int64_t>(sizeof(T))), 1, nrows);
  std::vector<T> values(static_cast<std::size_t>(band_rows * ncols));
  std::int64_t plane_out = 0;
  for (const Source& s : sources) {
    const auto integer_in = fits::IntegerPixels::of(*s.info.format, s.info.scaling, s.info.blank);
    for (const std::int32_t p : s.planes) {
      for (std::int64_t r = 0; r < nrows; r += band_rows) {
        const std::int64_t n = std::min(band_rows, std::int64_t{nrows} - r);
        const std::span<T> band(values.data(), static_cast<std::size_t>(n * ncols));
        int status = 0;
        if constexpr (sizeof(T) == 8)
          status = fits::rddpfitsxy(input_unit, s.info.map, p, band, ncols, 1, ncols, static_cast<int>(r + 1), static_cast<int>(n));
        else
          status = fits::rdfitsxy(input_unit, s.info.map, p, band, ncols, 1, ncols, static_cast<int>(r + 1), static_cast<int>(n));
        if (status != 0) return false;  // reported by the reader
        if (!visit(s, integer_in, plane_out, r, band)) return false;
      }
      ++plane_out;
    }
  }
  return true;
}

// Whether a value read from an input is undefined: NaN, or BLANK of an
// integer map.
template <class T>
bool undefined_value(T v, const std::optional<fits::IntegerPixels>& in) {
  return std::isnan(v) || (in && in->blank() && in->is_blank(static_cast<double>(v)));
}

// The stored integers of an integer output that its defined pixels take,
// from one walk over the inputs: exactly for the candidates of BLANK named
// beforehand, and per bucket of 2^16 integers (of one integer for 8- and
// 16-bit output) as a count of pixels.  A bucket of 2^16 integers holding
// fewer pixels than that leaves one of them free, which a further walk with
// a bit per integer finds.
class TakenIntegers {
 public:
  TakenIntegers(fits::ValueRange limits, std::vector<std::int64_t> candidates)
      : low_(static_cast<std::int64_t>(limits.low)),
        span_(static_cast<std::int64_t>(limits.high) - low_ + 1),
        shift_(span_ > (std::int64_t{1} << 16) ? 16 : 0),
        counts_(static_cast<std::size_t>(((span_ - 1) >> shift_) + 1), 0),
        candidates_(std::move(candidates)),
        taken_(candidates_.size(), false) {}

  void take(std::int64_t n) {
    ++counts_[bucket(n)];
    for (std::size_t i = 0; i < candidates_.size(); ++i)
      if (candidates_[i] == n) taken_[i] = true;
  }

  // The first candidate that no pixel takes.
  std::optional<std::int64_t> free_candidate() const {
    for (std::size_t i = 0; i < candidates_.size(); ++i)
      if (!taken_[i]) return candidates_[i];
    return std::nullopt;
  }

  std::size_t buckets() const { return counts_.size(); }
  std::int64_t bucket_size() const { return std::int64_t{1} << shift_; }
  std::int64_t first_of(std::size_t bucket) const {
    return low_ + (static_cast<std::int64_t>(bucket) << shift_);
  }
  std::size_t bucket(std::int64_t n) const { return static_cast<std::size_t>((n - low_) >> shift_); }
  // Whether the pixels counted in `bucket` leave one of its integers free
  // for certain.
  bool surely_free(std::size_t bucket) const {
    return counts_[bucket] < static_cast<std::uint64_t>(bucket_size());
  }
  // Whether each bucket is one integer: a count of 0 is then a free one.
  bool counted_exactly() const { return shift_ == 0; }

 private:
  std::int64_t low_;
  std::int64_t span_;
  int shift_;
  std::vector<std::uint64_t> counts_;
  std::vector<std::int64_t> candidates_;
  std::vector<bool> taken_;
};

// The stored integer a defined value takes in an output without BLANK.
std::int64_t stored_integer(const fits::IntegerPixels& plain, double value) {
  return static_cast<std::int64_t>(*plain.stored(value));
}

// The BLANK an integer output declares: none unless some input pixel is
// undefined (NaN, or an input's BLANK).  Then the first input BLANK the
// format can store, else the format's lowest stored integer, else its
// highest, else the lowest one, whichever first is one that no defined
// output pixel takes; only when the defined pixels take every stored
// integer is it the first of these, and the pixels on it move to the
// nearest other integer (counted as clipped).  Nothing too for a
// floating-point output.  `ok` false after a reported read failure.
std::optional<std::int64_t> output_blank(const std::vector<Source>& sources, fits::DataFormat format,
                                         fits::Scaling scaling, bool& ok) {
  ok = true;
  const auto plain = fits::IntegerPixels::of(format, scaling, std::nullopt);
  const auto limits = fits::storable_range(format, {});
  if (!plain || !limits) return std::nullopt;
  const bool may_be_undefined = std::any_of(sources.begin(), sources.end(), [](const Source& s) {
    const auto in = fits::IntegerPixels::of(*s.info.format, s.info.scaling, s.info.blank);
    return !in || in->blank();
  });
  if (!may_be_undefined) return std::nullopt;

  std::vector<std::int64_t> candidates;
  for (const Source& s : sources) {
    const auto in = fits::IntegerPixels::of(*s.info.format, s.info.scaling, s.info.blank);
    if (!in || !in->blank()) continue;
    if (const auto fits_out = fits::IntegerPixels::of(format, {}, in->blank())->blank()) {
      candidates.push_back(*fits_out);
      break;
    }
  }
  candidates.push_back(static_cast<std::int64_t>(limits->low));
  candidates.push_back(static_cast<std::int64_t>(limits->high));

  TakenIntegers taken(*limits, candidates);
  bool undefined = false;
  ok = for_each_band<double>(sources, sources[0].info.columns, sources[0].info.rows,
                             [&](const Source&, const std::optional<fits::IntegerPixels>& in,
                                 std::int64_t, std::int64_t, std::span<double> band) {
                               for (const double v : band) {
                                 if (undefined_value(v, in))
                                   undefined = true;
                                 else
                                   taken.take(stored_integer(*plain, v));
                               }
                               return true;
                             });
  if (!ok || !undefined) return std::nullopt;
  if (const auto c = taken.free_candidate()) return c;

  // The lowest free integer of the buckets [first, last): a walk with one
  // bit for each of their integers.
  const auto lowest_free = [&](std::size_t first, std::size_t last) -> std::optional<std::int64_t> {
    const std::int64_t from = taken.first_of(first);
    const std::int64_t count = static_cast<std::int64_t>(last - first) * taken.bucket_size();
    std::vector<bool> used(static_cast<std::size_t>(count), false);
    ok = for_each_band<double>(sources, sources[0].info.columns, sources[0].info.rows,
                               [&](const Source&, const std::optional<fits::IntegerPixels>& in,
                                   std::int64_t, std::int64_t, std::span<double> band) {
                                 for (const double v : band) {
                                   if (undefined_value(v, in)) continue;
                                   const std::int64_t n = stored_integer(*plain, v) - from;
                                   if (n >= 0 && n < count) used[static_cast<std::size_t>(n)] = true;
                                 }
                                 return true;
                               });
    if (!ok) return std::nullopt;
    for (std::int64_t i = 0; i < count; ++i)
      if (!used[static_cast<std::size_t>(i)]) return from + i;
    return std::nullopt;
  };
  if (taken.counted_exactly()) {
    for (std::size_t b = 0; b < taken.buckets(); ++b)
      if (taken.surely_free(b)) return taken.first_of(b);
    return candidates.front();
  }
  for (std::size_t b = 0; b < taken.buckets(); ++b) {
    if (!taken.surely_free(b)) continue;
    const auto n = lowest_free(b, b + 1);
    if (!ok) return std::nullopt;
    if (n) return n;
    break;  // not reached: fewer pixels than integers leave one free
  }
  // At least 2^16 pixels in every bucket: walks over 2^10 buckets at once.
  constexpr std::size_t window = std::size_t{1} << 10;
  for (std::size_t b = 0; b < taken.buckets(); b += window) {
    const auto n = lowest_free(b, std::min(b + window, taken.buckets()));
    if (!ok) return std::nullopt;
    if (n) return n;
  }
  return candidates.front();
}

// Moves the planes through values of type T.  An undefined input pixel
// (BLANK, NaN) stays undefined: the map's BLANK in an integer map, NaN in a
// floating-point one.  Into an integer map, a defined value it cannot store
// is written as the nearest stored integer other than BLANK, counted in
// `clipped`.
template <class T>
bool stack_planes(const std::vector<Source>& sources, std::int32_t ncols, std::int32_t nrows,
                  OutputMaps& out, std::optional<std::int64_t> blank, std::int64_t& clipped) {
  const auto target = *fits::map_info(output_unit, out.map_number(0));
  const std::int32_t bitpix = target.bitpix;
  const fits::Scaling scaling = target.scaling;
  const auto integer_out = fits::IntegerPixels::of(*target.format, scaling, blank);
  const T undefined = integer_out && integer_out->blank_value()
                          ? static_cast<T>(*integer_out->blank_value())
                          : std::numeric_limits<T>::quiet_NaN();
  const std::int64_t pixel_bytes = static_cast<std::int64_t>(fits::stored_pixel_bytes(bitpix));
  std::vector<std::byte> stored;
  return for_each_band<T>(
      sources, ncols, nrows,
      [&](const Source&, const std::optional<fits::IntegerPixels>& integer_in, std::int64_t plane_out,
          std::int64_t r, std::span<T> band) {
        const bool blank_in = integer_in && integer_in->blank();
        if (integer_out || blank_in) {
          for (T& v : band) {
            if (undefined_value(v, integer_in)) {
              v = undefined;
            } else if (!integer_out) {
              continue;
            } else if (const auto fitted = integer_out->fit(v); fitted.clipped) {
              v = static_cast<T>(fitted.value);
              ++clipped;
            }
          }
        }
        stored.resize(band.size() * static_cast<std::size_t>(pixel_bytes));
        fits::encode_pixels(bitpix, scaling, std::span<const T>(band), std::span<std::byte>(stored));
        const std::int64_t offset = ((plane_out * nrows) + r) * ncols * pixel_bytes;
        return !out.write_data(0, offset, stored);
      });
}

}  // namespace

bool fits_maps_to_planes() {
  support::FixedText<80> in_name;
  MapList maps{};
  std::int32_t nmaps = 0, ierr = 0;
  get_input_fits_maps(input_unit, in_name, maps, nmaps, ierr, MapUse::pixels);
  if (ierr != 0) return false;
  std::vector<Source> sources;
  for (std::int32_t i = 0; i < nmaps; ++i) sources.push_back({input_map(maps[static_cast<std::size_t>(i)]), {1}});
  const fits::MapInfo& first = sources[0].info;
  const std::int32_t ncols = first.columns;
  const std::int32_t nrows = first.rows;
  for (const Source& s : sources) {
    if (s.info.columns != ncols || s.info.rows != nrows) {
      support::error(-3, "THE INPUT MAPS DIFFER IN SIZE");
      fits::closefits(input_unit);
      return false;
    }
  }

  std::int32_t bitpix_out = first.bitpix;
  if (std::any_of(sources.begin(), sources.end(),
                  [&](const Source& s) { return s.info.bitpix != bitpix_out; }))
    bitpix_out = ask_bitpix(sources);

  std::int32_t planes_out = 0;
  for (Source& s : sources) {
    if (s.info.planes > 1) s.planes = ask_planes(s.info.map, s.info.planes);
    planes_out += static_cast<std::int32_t>(s.planes.size());
  }

  fits::Scaling scaling = first.scaling;
  if (std::any_of(sources.begin(), sources.end(), [&](const Source& s) {
        return s.info.scaling.bscale != scaling.bscale || s.info.scaling.bzero != scaling.bzero;
      }))
    scaling = ask_scaling();

  fits::DataFormat format = *fits::format_from_bitpix(bitpix_out, false);
  if (planes_out == 2 && (bitpix_out == -32 || bitpix_out == -64)) {
    support::message("Do you want the two output planes to be considered as complex data?");
    std::int32_t complex = 0;
    support::usrinp_logical(complex, 1, "WANT_COMPLEX=", "(default = N)");
    if (complex != 0) format = bitpix_out == -32 ? fits::DataFormat::C8 : fits::DataFormat::C16;
  }

  NewMap made{format, ncols, nrows, planes_out, {}};
  if (scaling.bscale != 1.0)
    made.cards.push_back(fits::value_card(
        "BSCALE", *fits::value_field(scaling.bscale, fits::ValueForm::real64), "Scaling factor"));
  if (scaling.bzero != 0.0)
    made.cards.push_back(fits::value_card(
        "BZERO", *fits::value_field(scaling.bzero, fits::ValueForm::real64), "Zero offset"));

  bool read = true;
  const std::optional<std::int64_t> blank = output_blank(sources, format, scaling, read);
  if (!read) {
    fits::closefits(input_unit);
    return false;
  }
  if (blank) {
    made.cards.push_back(fits::value_card(
        "BLANK", *fits::value_field(static_cast<double>(*blank), fits::ValueForm::int32),
        "Undefined pixels"));
  }

  support::FixedText<80> out_name;
  OutputMaps out;
  if (get_output_fits_maps(output_unit, out_name, std::span<const NewMap>(&made, 1), out, true) != 0) {
    fits::closefits(input_unit);
    fits::closefits(output_unit);
    return false;
  }
  // Values into an integer map, or from one with BLANK, are moved in 64
  // bits, so that BLANK and the limits of the map are recognised exactly.
  bool use_wide = wide(format) || fits::format_info(format).integer;
  for (const Source& s : sources) use_wide = use_wide || wide(*s.info.format) || s.info.blank;
  std::int64_t clipped = 0;
  const bool ok = use_wide ? stack_planes<double>(sources, ncols, nrows, out, blank, clipped)
                           : stack_planes<float>(sources, ncols, nrows, out, blank, clipped);
  if (ok && clipped > 0)
    support::message(std::to_string(clipped) + " values were out of range and were clipped");
  const bool done = ok && out.finish() == 0;
  if (!ok) out.cancel();
  fits::closefits(input_unit);
  fits::closefits(output_unit);
  return done;
}

}  // namespace fitstool
