// The card writers (and the rewrite of a plain image into extension form)
// on any file, with and without an injected failure aimed at the FITS unit.
//
// Input: 16 bytes of control, then the file.
//   [0]  failure: below 128 none; else the ((b & 63) + 1)-th change of the
//        FITS unit during the first operation fails (ENOSPC), once
//   [1]  bytes of a failing write that land first (times 37)
//   [2]  operations: 1 + b % 3
//   [3..14] three operations of four bytes: kind, map, keyword, value
//   [15] zero records added after a converted image (b % 4)
//
// After each operation: refused or failed (status not 0), the file is
// byte-identical to before; done, the data of every map are unchanged
// (whole data records for a card write; the declared data for the rewrite
// into extension form), and a card write that changed the file changed the
// header it edits only, which then holds no CHECKSUM or DATASUM card but
// one the edit wrote itself.  Either way the index the library keeps
// (which headers hold those cards among it) equals a fresh index of the
// file's bytes, and nothing stops the program.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fits/card_writers.hpp"
#include "fits/extension_form.hpp"
#include "fits/header_records.hpp"
#include "fits/index.hpp"
#include "fuzz/fits_session.hpp"

namespace {

using namespace fits_fuzz;

constexpr int lu = file_unit;
constexpr std::size_t control_bytes = 16;

// Keywords the index does not read (so a write leaves every fact of a fresh
// index as it was), commentary keywords, keywords the writers refuse, and
// the sums a write drops (unless it writes one itself).
constexpr std::array<std::string_view, 18> keywords{
    "OBJECT", "FUZZSTR", "EXPTIME", "DATE-OBS", "OBSERVER", "CDELT1", "CRVAL2",  "HISTORY",
    "COMMENT", "FUZZ_1", "ORIGIN", "",        "TELESCOP", "ENDTIME", "lower", "BAD KEY",
    "CHECKSUM", "DATASUM"};

const std::array<double, 16> values{0.0,
                                    1.25,
                                    -3.0,
                                    1.0e30,
                                    -1.0e-30,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    123456789.0,
                                    -0.0,
                                    2.5e300,
                                    7.0,
                                    1.0e10,
                                    32767.5,
                                    -2147483648.0,
                                    0.1,
                                    1.0};

constexpr std::array<std::string_view, 7> formats{"R4", "R8", "I2", "I4", "L", "Q", "C"};

const std::array<std::string, 8> strings{"",
                                         "it's",
                                         "x",
                                         std::string(75, 'a'),
                                         "goes on&",
                                         "quote''s",
                                         std::string("\x01\x1b[2J", 5),
                                         "\xff\xfe\x80"};

constexpr std::array<std::string_view, 4> comments{"", "a comment", "",
                                                   "a comment that is far too long to fit in what is "
                                                   "left of the card after its value"};

struct Operation {
  std::uint8_t kind, map, keyword, value;
};

// The layout the writes must keep: for each map its data bytes.
std::vector<Bytes> data_of(const Bytes& file, bool declared_only) {
  std::vector<Bytes> out = map_data(lu, file);
  if (!declared_only) return out;
  const auto& f4 = fits::fitsfacts_integer4[lu];
  for (std::size_t m = 0; m < out.size(); ++m)
    if (static_cast<std::int64_t>(out[m].size()) > f4.data_bytes[m])
      out[m].resize(static_cast<std::size_t>(f4.data_bytes[m]));
  return out;
}

// The index kept by the library equals a fresh scan of the file's bytes.
void check_kept_index(const Bytes& file) {
  const IndexFacts kept = index_facts(lu);
  open_file(check_unit, file);
  no_stop("a fresh scan stopped the program", [] { fits::get_fits_info(check_unit); });
  if (const char* d = index_difference(kept, index_facts(check_unit))) {
    std::fprintf(stderr, "kept and fresh index differ: %s\n", d);
    broken("the kept index equals a fresh one");
  }
  support::close_unit(check_unit);
}

// The cards of every map's header (0 .. map count), as the index places
// them: nothing for a header that cannot be read.
std::vector<std::vector<std::string>> headers() {
  std::vector<std::vector<std::string>> out;
  for (int m = 0; m <= std::min(fits::fitsfacts_integer4[lu].map_count, fits::max_maps); ++m) {
    fits::HeaderCards h;
    if (fits::read_header_cards(lu, m, h)) h.cards.clear();
    out.push_back(std::move(h.cards));
  }
  return out;
}

// The map an operation works on.
int map_of(const Operation& op) { return op.map % (fits::fitsfacts_integer4[lu].map_count + 1); }

// A card write that changed the file: every other header as it was (a
// header that grew by a record moves those after it, not their cards); the
// edited one without sums but the one it wrote.
void check_card_write(const Operation& op, int map,
                      const std::vector<std::vector<std::string>>& before) {
  const auto after = headers();
  check(after.size() == before.size(), "a card write keeps the number of maps");
  const auto& f4 = fits::fitsfacts_integer4[lu];
  const auto edited = f4.header_records[static_cast<std::size_t>(map)].first;
  const std::string_view keyword = keywords[op.keyword % keywords.size()];
  const bool writes_a_sum = keyword == "CHECKSUM" || keyword == "DATASUM";
  for (std::size_t m = 0; m < after.size(); ++m) {
    if (f4.header_records[m].first != edited) {
      check(after[m] == before[m], "a card write changes only the header it edits",
            static_cast<long long>(m));
      continue;
    }
    const auto sums = std::count_if(after[m].begin(), after[m].end(), [](const std::string& c) {
      return fits::card_text::is_checksum_card(c);
    });
    check(sums <= (writes_a_sum ? 1 : 0), "a card write drops the sums of its header", sums);
  }
}

int run(const Operation& op, std::uint8_t extra) {
  const int map = map_of(op);
  const std::string_view keyword = keywords[op.keyword % keywords.size()];
  const double value = values[op.value % values.size()];
  const std::string_view format = formats[(op.value / 16) % formats.size()];
  const std::string& text = strings[op.value % strings.size()];
  const std::string_view comment = comments[(op.value / 8) % comments.size()];
  switch (op.kind % 7) {
    case 0: return fits::wrfitsmhv(lu, map, keyword, value, format, comment, 0);
    case 1: return fits::wrfitsmhv(lu, map, keyword, value, format, comment, 1);
    case 2: return fits::wrfitsmhst(lu, map, keyword, text, "C", comment, 0);
    case 3: return fits::wrfitsmhst(lu, map, keyword, text, "C", comment, 1);
    case 4: return fits::wrfitsmhst(lu, map, keyword, "", "X", "", 0);
    case 5: return fits::wrfitsmhst(lu, map, keyword, text, op.value % 2 ? "C" : "Z", comment, op.value % 3 == 0);
    default: return fits::convert_to_extension_form(lu, extra % 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < control_bytes) return 0;
  const std::uint8_t* control = data;
  const Bytes file = as_bytes(data + control_bytes, size - control_bytes);
  std::string answers;
  for (int i = 0; i < 200; ++i) answers += "1\n";
  begin_input(answers);
  open_file(lu, file);
  no_stop("the index scan stopped the program", [] { fits::get_fits_info(lu); });
  if (fits::fitsfacts_integer4[lu].state != fits::IndexState::ok) {
    end_input();
    return 0;
  }
  check_kept_index(file);

  const int operations = 1 + control[2] % 3;
  for (int k = 0; k < operations; ++k) {
    const Operation op{control[3 + 4 * k], control[4 + 4 * k], control[5 + 4 * k], control[6 + 4 * k]};
    const bool conversion = op.kind % 7 == 6;
    const Bytes before = file_bytes(lu);
    const std::vector<Bytes> data_before = data_of(before, conversion);
    const auto headers_before = headers();
    const int map = map_of(op);
    if (k == 0 && control[0] >= 128)
      support::inject_write_failure((control[0] & 63) + 1, false, std::size_t{control[1]} * 37, lu);
    int rc = -1;
    no_stop("a card write stopped the program", [&] { rc = run(op, control[15]); });
    support::inject_write_failure(0);
    const Bytes after = file_bytes(lu);
    if (rc != 0) {
      check(after == before, "a refused or failed write leaves the file byte-identical", rc);
    } else {
      const std::vector<Bytes> data_after = data_of(after, conversion);
      if (conversion) {
        check(data_after.size() == 2 && data_before.size() == 2 && data_after[1] == data_before[1],
              "the converted image keeps its data");
      } else {
        check(data_after == data_before, "a card write keeps every map's data");
        if (after != before) check_card_write(op, map, headers_before);
      }
    }
    check_kept_index(after);
  }
  end_input();
  return 0;
}
