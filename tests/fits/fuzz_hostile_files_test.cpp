// Hostile FITS files: valid files made by the test writer, then damaged in
// every way a user's file may be (truncated, bytes flipped, sizes absurd or
// overflowing, keywords missing, doubled or garbled, too many extensions),
// and run through everything the library does with a file: the index, the
// read path of openfits, the card readers, pixel rows and areas, the card
// writers and adding a map.
//
// What must hold for every file: no stop, no crash, no read or write outside
// a buffer (the sanitizer build watches), reads outside a map refused with
// the caller's buffer untouched, reads within it never touching memory past
// what was asked, and every write either done, with the file still holding
// every map's data byte for byte (and passing fitsverify when the damaged
// file did), or refused with the file byte-identical to before.
//
// Everything is deterministic: the random damage comes from fixed seeds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fits/card_readers.hpp"
#include "fits/card_writers.hpp"
#include "fits/extension_form.hpp"
#include "fits/index.hpp"
#include "fits/open.hpp"
#include "fits/open_write.hpp"
#include "fits/pixels.hpp"
#include "support/byte_order.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace {

using namespace fixture;
using fits::fitsfacts_integer4;
using fits::fitsfacts_logicals;

constexpr int lu = 13;
constexpr const char* file_name = "h.fits";
constexpr float sentinel = -123456.75f;
constexpr double sentinel_dp = -654321.25;

// ---------------------------------------------------------------------------
// The valid files the damage starts from.

std::vector<double> pattern(std::size_t n, double scale, double offset) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = offset + scale * static_cast<double>((i * 37 + 11) % 101) - 50 * scale;
  return v;
}

Hdu filled(int bitpix, std::vector<std::int64_t> axes, bool primary) {
  Hdu h = image(bitpix, std::move(axes), primary);
  std::size_t n = 1;
  for (auto a : h.axes) n *= static_cast<std::size_t>(a);
  const double scale = bitpix == 8 ? 1.0 : bitpix < 0 ? 0.37 : 97.0;
  const double offset = bitpix == 8 ? 60.0 : 0.0;
  h.data = encode(bitpix, pattern(n, scale, offset));
  return h;
}

struct Base {
  std::string name;
  std::vector<Hdu> hdus;
};

std::vector<Base> bases() {
  std::vector<Base> out;
  {
    Hdu p = filled(16, {37, 23}, true);
    p.bscale = 2.0;
    p.bzero = 100.0;
    p.cards = {string_card("OBJECT", "M31 'core'", "target"), int_card("EXPTIME", 30),
               real_card("CRPIX1", 1.0), real_card("CRVAL1", 10.5),
               real_card("CDELT1", 0.25), string_card("CTYPE1", "RA---TAN")};
    out.push_back({"plain", {p}});
  }
  {
    Hdu e = filled(-32, {20, 10}, false);
    e.cards = {string_card("OBJECT", "one extension")};
    out.push_back({"extension", {empty_primary(), e}});
  }
  {
    Hdu a = filled(8, {9, 7}, false);
    Hdu b = filled(32, {5, 4}, false);
    b.bzero = -3.5;
    Hdu c = filled(-64, {6, 3}, false);
    out.push_back({"several", {empty_primary(), a, b, c}});
  }
  {
    Hdu a = filled(16, {8, 8}, false);
    Hdu t = bintable(12, {"first row", "second row", "third"});
    Hdu b = filled(-32, {3, 2}, false);
    out.push_back({"tables", {empty_primary(), a, t, b}});
  }
  {
    Hdu c8 = filled(-32, {4, 4, 2}, false);
    c8.cards = {string_card("CTYPE3", "COMPLEX")};
    Hdu c16 = filled(-64, {3, 3, 2}, false);
    c16.cards = {string_card("CTYPE3", "COMPLEX")};
    out.push_back({"complex", {empty_primary(), c8, c16}});
  }
  {
    Hdu p = filled(-64, {7, 5, 3}, true);
    p.cards = {string_card("OBJECT", "cube")};
    out.push_back({"planes", {p}});
  }
  return out;
}

// ---------------------------------------------------------------------------
// Damage.

using Cards = std::vector<std::string>;
using Edit = std::function<void(Cards&)>;

std::string key8(std::string_view key) {
  std::string k(key.substr(0, 8));
  k.resize(8, ' ');
  return k;
}

// The file of `hdus` with the header of unit `which` edited by `edit`.
Bytes assemble(const std::vector<Hdu>& hdus, std::size_t which, const Edit& edit) {
  Bytes out;
  for (std::size_t i = 0; i < hdus.size(); ++i) {
    const Hdu& h = hdus[i];
    Cards cards = header_cards(h);
    const std::size_t header_size = records_of_cards(cards).size();
    if (i == which) edit(cards);
    const Bytes all = hdu_bytes(h);
    const Bytes head = records_of_cards(cards);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(header_size), all.end());
  }
  return out;
}

std::optional<std::size_t> find_card(const Cards& cards, std::string_view key) {
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (cards[i].substr(0, 8) == key8(key)) return i;
  return std::nullopt;
}

// Edits of one header's card list.
Edit set_card(std::string key, std::string card) {
  return [key, card](Cards& c) {
    if (auto i = find_card(c, key)) c[*i] = raw_card(card);
  };
}
Edit set_value(std::string key, std::string field) {
  return [key, field](Cards& c) {
    if (auto i = find_card(c, key)) c[*i] = value_card(key, field);
  };
}
Edit drop_card(std::string key) {
  return [key](Cards& c) {
    if (auto i = find_card(c, key)) c.erase(c.begin() + static_cast<std::ptrdiff_t>(*i));
  };
}
// Inserts `card` before the card `before` (at the end when absent).
Edit insert_before(std::string before, std::string card) {
  return [before, card](Cards& c) {
    const auto i = find_card(c, before).value_or(c.size());
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(i), raw_card(card));
  };
}
Edit insert_before_end(std::string card) { return insert_before("END", std::move(card)); }
Edit then(Edit a, Edit b) {
  return [a, b](Cards& c) {
    a(c);
    b(c);
  };
}

struct Mutation {
  std::string name;
  Bytes bytes;
};

// Index of the first header that holds pixels (the image the damage aims at).
std::size_t image_hdu(const Base& b) { return b.hdus.size() > 1 ? 1 : 0; }

// The header edits aimed at the image header of a base.
std::vector<std::pair<std::string, Edit>> header_edits() {
  const std::string huge = "99999999999999999999";  // above 2^63
  return {
      // axis sizes
      {"NAXIS1 huge", set_value("NAXIS1", "2147483647")},
      {"NAXIS1 above 32 bits", set_value("NAXIS1", "4294967296")},
      {"NAXIS1 above 64 bits", set_value("NAXIS1", huge)},
      {"NAXIS1 negative", set_value("NAXIS1", "-5")},
      {"NAXIS1 zero", set_value("NAXIS1", "0")},
      {"NAXIS1 real", set_value("NAXIS1", "1.0E30")},
      {"NAXIS1 text", set_value("NAXIS1", "'many'")},
      {"NAXIS1 blank", set_card("NAXIS1", "NAXIS1  =")},
      {"NAXIS2 huge", set_value("NAXIS2", "2147483647")},
      {"NAXIS2 negative", set_value("NAXIS2", "-2147483648")},
      {"NAXIS2 zero", set_value("NAXIS2", "0")},
      {"NAXIS2 larger than the data", set_value("NAXIS2", "60")},
      {"NAXIS2 one more row", set_value("NAXIS2", "24")},
      {"NAXIS3 inserted huge",
       then(set_value("NAXIS", "3"), insert_before("PCOUNT", int_card("NAXIS3", 2147483647)))},
      {"NAXIS3 without NAXIS 3", insert_before_end(int_card("NAXIS3", 5))},
      {"NAXIS3 100 without NAXIS 3", insert_before_end(int_card("NAXIS3", 100))},
      {"NAXIS 1 with NAXIS2 kept", set_value("NAXIS", "1")},
      {"NAXIS 4 with NAXIS4 0",
       then(set_value("NAXIS", "4"), insert_before_end(int_card("NAXIS4", 0)))},
      {"NAXIS 4 without NAXIS3 and NAXIS4", set_value("NAXIS", "4")},
      {"sizes overflow 64 bits",
       then(set_value("NAXIS", "5"),
            then(set_value("NAXIS1", "2147483647"),
                 then(set_value("NAXIS2", "2147483647"),
                      insert_before_end(int_card("NAXIS5", 2147483647)))))},
      {"NAXIS4 and NAXIS5 overflow",
       then(set_value("NAXIS", "5"), then(insert_before_end(int_card("NAXIS4", 3037000500)),
                                          insert_before_end(int_card("NAXIS5", 3037000500))))},
      {"NAXIS 999", set_value("NAXIS", "999")},
      {"NAXIS 1000", set_value("NAXIS", "1000")},
      {"NAXIS negative", set_value("NAXIS", "-1")},
      {"NAXIS 0", set_value("NAXIS", "0")},
      {"NAXIS huge", set_value("NAXIS", huge)},
      {"NAXIS999 card", insert_before_end(int_card("NAXIS999", 7))},
      // BITPIX
      {"BITPIX 0", set_value("BITPIX", "0")},
      {"BITPIX 7", set_value("BITPIX", "7")},
      {"BITPIX 64", set_value("BITPIX", "64")},
      {"BITPIX -16", set_value("BITPIX", "-16")},
      {"BITPIX letters", set_value("BITPIX", "ABC")},
      {"BITPIX huge", set_value("BITPIX", huge)},
      {"BITPIX blank", set_card("BITPIX", "BITPIX  =")},
      {"BITPIX string", set_value("BITPIX", "'16'")},
      {"BITPIX missing", drop_card("BITPIX")},
      {"BITPIX wider", set_value("BITPIX", "-64")},
      // END
      {"END missing", drop_card("END")},
      {"END inside a value", insert_before("NAXIS", string_card("OBJECT", "END"))},
      {"END as keyword with value", insert_before("NAXIS", value_card("END", "5"))},
      {"END followed by text", set_card("END", "END      x")},
      {"ENDTIME card", insert_before("NAXIS", string_card("ENDTIME", "12:00:00"))},
      {"END twice", insert_before("BITPIX", "END")},
      // duplicated keywords
      {"NAXIS1 twice", insert_before_end(int_card("NAXIS1", 5000))},
      {"BITPIX twice", insert_before_end(int_card("BITPIX", -64))},
      {"SIMPLE again", insert_before_end(logical_card("SIMPLE", true))},
      {"XTENSION again", insert_before_end(string_card("XTENSION", "IMAGE"))},
      {"NAXIS twice", insert_before_end(int_card("NAXIS", 3))},
      {"OBJECT twice", then(insert_before_end(string_card("OBJECT", "a")),
                            insert_before_end(string_card("OBJECT", "b")))},
      // PCOUNT and GCOUNT
      {"PCOUNT negative", set_value("PCOUNT", "-1")},
      {"PCOUNT huge", set_value("PCOUNT", "9223372036854775807")},
      {"PCOUNT above 64 bits", set_value("PCOUNT", huge)},
      {"PCOUNT text", set_value("PCOUNT", "X")},
      {"GCOUNT zero", set_value("GCOUNT", "0")},
      {"GCOUNT huge", set_value("GCOUNT", "9223372036854775807")},
      {"GCOUNT negative", set_value("GCOUNT", "-3")},
      {"GCOUNT large", set_value("GCOUNT", "1000")},
      {"PCOUNT and GCOUNT in a primary",
       then(insert_before_end(int_card("PCOUNT", 100000)), insert_before_end(int_card("GCOUNT", 7)))},
      {"random groups", then(set_value("NAXIS1", "0"), insert_before_end(logical_card("GROUPS", true)))},
      // scaling
      {"BSCALE 0", insert_before_end(value_card("BSCALE", "0"))},
      {"BSCALE overflow", insert_before_end(value_card("BSCALE", "1.0E999"))},
      {"BSCALE NaN", insert_before_end(value_card("BSCALE", "NAN"))},
      {"BZERO overflow", insert_before_end(value_card("BZERO", "-1.0D400"))},
      {"BZERO letters", insert_before_end(value_card("BZERO", "ZERO"))},
      {"BSCALE string", insert_before_end(string_card("BSCALE", "2"))},
      {"BZERO long", insert_before_end(value_card("BZERO", "1.00000000000000000000000000000001E2"))},
      // complex
      {"COMPLEX with one plane", insert_before_end(string_card("CTYPE3", "COMPLEX"))},
      {"COMPLEX unbalanced", insert_before_end("CTYPE3  = 'COMPLEX")},
      // extension type
      {"XTENSION table", set_card("XTENSION", string_card("XTENSION", "BINTABLE"))},
      {"XTENSION unknown", set_card("XTENSION", string_card("XTENSION", "FOO"))},
      {"XTENSION unbalanced", set_card("XTENSION", "XTENSION= 'IMAGE   ")},
      {"XTENSION no value", set_card("XTENSION", "XTENSION")},
      {"SIMPLE F", set_card("SIMPLE", logical_card("SIMPLE", false))},
      {"SIMPLE garbage", set_card("SIMPLE", "SIMPLE  = maybe")},
      {"SIMPLE lower case", set_card("SIMPLE", "simple  =                    T")},
      // quotes and bytes
      {"quote unbalanced", insert_before_end("OBJECT  = 'no end quote")},
      {"quote alone", insert_before_end("OBJECT  = '")},
      {"quotes doubled to the end", insert_before_end("OBJECT  = '" + std::string(69, '\''))},
      {"comment slash only", insert_before_end("OBJECT  = /")},
      {"value indicator without key", insert_before_end("        = 5")},
      {"control bytes", insert_before_end(std::string("OBJECT  = '\x01\x02\x1b[2J\x7f'", 19))},
      {"high bytes", insert_before_end("OBJECT  = '\xff\xfe\x80\xc3\xa9' / \xe2\x82\xac")},
      {"NUL bytes", insert_before_end(std::string("OBJ\0CT  = 'a\0b'", 16))},
      {"many cards", [](Cards& c) {
         const auto end = find_card(c, "END").value_or(c.size());
         Cards extra;
         for (int i = 0; i < 100; ++i) extra.push_back(int_card("JUNK" + std::to_string(i), i));
         c.insert(c.begin() + static_cast<std::ptrdiff_t>(end), extra.begin(), extra.end());
       }},
      {"header of 36 cards", [](Cards& c) {
         while (c.size() < 36) c.insert(c.end() - 1, raw_card("COMMENT fill"));
       }},
      {"header of 35 cards", [](Cards& c) {
         while (c.size() < 35) c.insert(c.end() - 1, raw_card("COMMENT fill"));
       }},
  };
}

std::vector<Mutation> truncations(const Base& b) {
  const Bytes whole = file_bytes(b.hdus);
  std::vector<Mutation> out;
  for (std::size_t at = 0; at < whole.size(); at += record_size) {
    for (std::size_t inside : {std::size_t{0}, std::size_t{1}, std::size_t{80}, std::size_t{1441},
                               record_size - 1}) {
      const std::size_t n = at + inside;
      if (n >= whole.size()) continue;
      out.push_back({b.name + " cut at " + std::to_string(n), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))});
    }
  }
  // and a file with a partial record of junk after the last map
  Bytes tail = whole;
  for (int i = 0; i < 100; ++i) tail.push_back(std::byte{'X'});
  out.push_back({b.name + " with trailing bytes", tail});
  Bytes junk_record = whole;
  const Bytes rec = records_of_cards({raw_card("JUNK    = 1"), end_card()});
  junk_record.insert(junk_record.end(), rec.begin(), rec.end());
  out.push_back({b.name + " with a trailing header without XTENSION", junk_record});
  return out;
}

std::vector<Mutation> edited(const Base& b) {
  std::vector<Mutation> out;
  for (const auto& [what, edit] : header_edits()) {
    out.push_back({b.name + ": " + what, assemble(b.hdus, image_hdu(b), edit)});
    if (b.hdus.size() > 2)  // the last extension too
      out.push_back({b.name + " last map: " + what, assemble(b.hdus, b.hdus.size() - 1, edit)});
  }
  if (b.hdus.size() > 1)  // the empty primary
    for (const auto& [what, edit] : header_edits())
      out.push_back({b.name + " primary: " + what, assemble(b.hdus, 0, edit)});
  return out;
}

// Header bytes of a file: the records that begin a header up to the record
// holding its END card (as the test writer laid them out).
std::vector<std::size_t> header_byte_positions(const Base& b) {
  std::vector<std::size_t> out;
  std::size_t at = 0;
  for (const Hdu& h : b.hdus) {
    const std::size_t used = header_cards(h).size() * 80;
    for (std::size_t i = 0; i < used; ++i) out.push_back(at + i);
    at += hdu_bytes(h).size();
  }
  return out;
}

// `count` copies of the file with 1-4 bytes changed (and now and then a
// card copied over another), in the header cards or, with `anywhere`, in
// any byte of the file.
std::vector<Mutation> random_flips(const Base& b, std::uint32_t seed, int count, bool anywhere = false) {
  const Bytes whole = file_bytes(b.hdus);
  auto positions = header_byte_positions(b);
  if (anywhere) {
    positions.resize(whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) positions[i] = i;
  }
  std::mt19937 rng(seed);
  const std::string palette = " 0123456789-+.'/=ETFDXN";
  std::vector<Mutation> out;
  for (int i = 0; i < count; ++i) {
    Bytes bytes = whole;
    const int flips = 1 + static_cast<int>(rng() % 4);
    std::string name = b.name + " flip seed " + std::to_string(seed) + " #" + std::to_string(i) + ":";
    for (int f = 0; f < flips; ++f) {
      const std::size_t at = positions[rng() % positions.size()];
      std::byte v{};
      switch (rng() % 4) {
        case 0: v = static_cast<std::byte>(rng() % 256); break;
        case 1: v = static_cast<std::byte>(palette[rng() % palette.size()]); break;
        case 2: v = static_cast<std::byte>(static_cast<unsigned char>(bytes[at]) ^ (1u << (rng() % 8))); break;
        default: v = static_cast<std::byte>(rng() % 32); break;
      }
      bytes[at] = v;
      name += " @" + std::to_string(at) + "=" + std::to_string(std::to_integer<int>(v));
    }
    // now and then also a card moved over another
    if (rng() % 5 == 0) {
      const std::size_t from = positions[rng() % positions.size()] / 80 * 80;
      const std::size_t to = positions[rng() % positions.size()] / 80 * 80;
      std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(from), 80, bytes.begin() + static_cast<std::ptrdiff_t>(to));
      name += " card " + std::to_string(from / 80) + "->" + std::to_string(to / 80);
    }
    out.push_back({name, std::move(bytes)});
  }
  return out;
}

// ---------------------------------------------------------------------------
// The checks.

// Where two files differ, briefly (the files themselves are too long to show).
std::string difference(const std::string& now, const std::string& before) {
  if (now == before) return "identical";
  std::size_t at = 0;
  while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
  return "size " + std::to_string(before.size()) + " -> " + std::to_string(now.size()) +
         ", first difference at byte " + std::to_string(at) + " (record " +
         std::to_string(at / 2880 + 1) + ", card " + std::to_string(at % 2880 / 80 + 1) + ")";
}

class HostileFiles : public fits_testing::FitsSession {
 protected:
  void SetUp() override {
    FitsSession::SetUp();
    support::get_endian();
  }

  // Answers for every question a damaged file may raise (map and plane
  // numbers, the typed line an error of level -2 waits for, an occurrence).
  void answers() {
    std::string in;
    for (int i = 0; i < 400; ++i) in += "1\n";
    type(in);
  }

  // The bytes of the file on disk (in one read: this runs thousands of times).
  std::string disk() {
    std::ifstream in(dir_ / file_name, std::ios::binary | std::ios::ate);
    if (!in) return "<missing>";
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  void reset_file(const Bytes& bytes) {
    support::close_all_units();
    put(file_name, bytes);
  }

  // The data bytes of every map per a fresh index of the file on disk, or
  // nullopt when the file does not index as FITS.
  struct Layout {
    int maps = 0;
    bool plain = false;
    std::vector<std::string> data;  // [m] for maps 0..maps
  };
  std::optional<Layout> layout() {
    support::close_unit(lu);
    connect(lu, file_name);
    answers();
    fits::get_fits_info(lu);
    const auto& ix = fitsfacts_integer4[lu];
    std::optional<Layout> out;
    if (ix.state == fits::IndexState::ok) {
      Layout l;
      l.maps = ix.map_count;
      l.plain = ix.form == fits::FileForm::plain_image;
      const std::string bytes = disk();
      for (int m = 0; m <= std::min(ix.map_count, fits::max_maps); ++m) {
        const auto r = ix.data_records[m];
        std::string d;
        if (r.count() > 0) {
          const auto from = static_cast<std::size_t>(fits::record_offset(r.first));
          if (from < bytes.size()) d = bytes.substr(from, static_cast<std::size_t>(r.count() * 2880));
        }
        l.data.push_back(std::move(d));
      }
      out = std::move(l);
    }
    support::close_unit(lu);
    return out;
  }

  // Runs `body`; a stop of the program is a finding.
  bool no_stop(const std::string& what, const std::function<void()>& body) {
    try {
      body();
      return true;
    } catch (const support::StopRequested& s) {
      const std::string out = screen();
      ADD_FAILURE() << what << ": the program stopped (status " << s.status << ")\n"
                    << out.substr(out.size() > 600 ? out.size() - 600 : 0);
      return false;
    }
  }

  // Pixel reads of map m: every read the index allows stays within the
  // caller's buffer; every read outside it is refused, buffer untouched.
  void read_pixels(const std::string& what, int m) {
    const auto& ix = fitsfacts_integer4[lu];
    const std::int64_t n1 = ix.naxis1[m], n2 = ix.naxis2[m], n3 = ix.naxis3[m];
    const bool pixels = fits::map_holds_pixels(lu, m);
    constexpr std::int64_t row_cap = 1 << 16;
    const std::size_t width = static_cast<std::size_t>(std::clamp<std::int64_t>(n1, 1, row_cap));
    std::vector<float> row(width + 4);
    std::vector<double> row_dp(width + 4);

    auto untouched = [&](std::span<const float> s, std::size_t from) {
      return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(),
                         [](float x) { return x == sentinel; });
    };
    auto refused = [&](const std::string& call, const std::function<int(std::span<float>)>& read,
                       std::size_t size) {
      std::vector<float> buf(std::max<std::size_t>(size, 1), sentinel);
      const int rc = read(std::span<float>(buf.data(), size));
      EXPECT_EQ(rc, 1) << what << ": " << call << " should be refused";
      EXPECT_TRUE(untouched(buf, 0)) << what << ": " << call << " wrote into the buffer";
    };

    // Requests outside the map (or on a map without pixels): refused.
    refused("row 0", [&](std::span<float> s) { return fits::rdfitsrow(lu, m, 1, s, 0); }, width + 4);
    if (n2 < INT32_MAX)
      refused("row after the last",
              [&](std::span<float> s) { return fits::rdfitsrow(lu, m, 1, s, static_cast<int>(n2 + 1)); },
              width + 4);
    refused("plane 0", [&](std::span<float> s) { return fits::rdfitsrow(lu, m, 0, s, 1); }, width + 4);
    if (n3 < INT32_MAX)
      refused("plane after the last",
              [&](std::span<float> s) { return fits::rdfitsrow(lu, m, static_cast<int>(n3 + 1), s, 1); },
              width + 4);
    if (n1 >= 1)
      refused("buffer one short",
              [&](std::span<float> s) { return fits::rdfitsrow(lu, m, 1, s, 1); },
              static_cast<std::size_t>(std::min<std::int64_t>(n1 - 1, row_cap)));
    refused("area of no columns",
            [&](std::span<float> s) { return fits::rdfitsxy(lu, m, 1, s, 4, 1, 0, 1, 1); }, 4);
    if (n1 < INT32_MAX)
      refused("area past the last column",
              [&](std::span<float> s) {
                return fits::rdfitsxy(lu, m, 1, s, 2, static_cast<int>(n1), 2, 1, 1);
              },
              2);
    if (!pixels) {
      refused("row 1 of a map without pixels",
              [&](std::span<float> s) { return fits::rdfitsrow(lu, m, 1, s, 1); }, width + 4);
      return;
    }

    // Reads the index allows.
    const std::int64_t planes = std::min<std::int64_t>(n3, 2);
    std::vector<std::int64_t> plane_list;
    for (std::int64_t p = 1; p <= planes; ++p) plane_list.push_back(p);
    if (n3 > 2) plane_list.push_back(n3);
    std::vector<std::int64_t> row_list;
    for (std::int64_t r = 1; r <= std::min<std::int64_t>(n2, 12); ++r) row_list.push_back(r);
    if (n2 > 12) {
      row_list.push_back(n2 / 2);
      row_list.push_back(n2);
    }
    for (const auto p : plane_list) {
      for (const auto r : row_list) {
        if (n1 <= row_cap) {
          std::fill(row.begin(), row.end(), sentinel);
          const int rc = fits::rdfitsrow(lu, m, static_cast<int>(p), row, static_cast<int>(r));
          EXPECT_TRUE(rc == 0 || rc == 1) << what;
          EXPECT_TRUE(untouched(row, static_cast<std::size_t>(n1)))
              << what << ": rdfitsrow wrote past NAXIS1, map " << m << " row " << r;
          std::fill(row_dp.begin(), row_dp.end(), sentinel_dp);
          (void)fits::rddpfitsrow(lu, m, static_cast<int>(p), row_dp, static_cast<int>(r));
          EXPECT_TRUE(std::all_of(row_dp.begin() + n1, row_dp.end(),
                                  [](double x) { return x == sentinel_dp; }))
              << what << ": rddpfitsrow wrote past NAXIS1";
        }
        // one pixel at each end of the row, as a 1 x 1 area
        for (const std::int64_t c : {std::int64_t{1}, n1}) {
          std::array<float, 3> one{sentinel, sentinel, sentinel};
          const int rc = fits::rdfitsxy(lu, m, static_cast<int>(p), std::span<float>(one).first(1), 1,
                                        static_cast<int>(c), 1, static_cast<int>(r), 1);
          EXPECT_TRUE(rc == 0 || rc == 1) << what;
          EXPECT_TRUE(one[1] == sentinel && one[2] == sentinel) << what;
        }
      }
      // the whole plane as one area when it is small, else a corner of it
      const std::int64_t cols = std::min<std::int64_t>(n1, 256);
      const std::int64_t rows = std::min<std::int64_t>(n2, 64);
      const std::int64_t ndim1 = cols + 3;
      std::vector<float> area(static_cast<std::size_t>(ndim1 * rows + 5), sentinel);
      const int first_col = static_cast<int>(n1 - cols + 1);
      const int first_row = static_cast<int>(n2 - rows + 1);
      const int rc = fits::rdfitsxy(lu, m, static_cast<int>(p), area, static_cast<int>(ndim1), first_col,
                                    static_cast<int>(cols), first_row, static_cast<int>(rows));
      EXPECT_TRUE(rc == 0 || rc == 1) << what;
      for (std::int64_t j = 0; j < rows; ++j)
        for (std::int64_t i = cols; i < ndim1 && j * ndim1 + i < static_cast<std::int64_t>(area.size()); ++i)
          ASSERT_EQ(area[static_cast<std::size_t>(j * ndim1 + i)], sentinel)
              << what << ": rdfitsxy wrote outside the area";
      for (std::size_t k = static_cast<std::size_t>(ndim1 * (rows - 1) + cols); k < area.size(); ++k)
        ASSERT_EQ(area[k], sentinel) << what << ": rdfitsxy wrote past the area";
    }
  }

  // The read path: openfits, the card readers, the pixel reads.  Returns
  // the map count when the file opened (connected), else nullopt.
  std::optional<int> read_phase(const std::string& what, const std::string& before) {
    std::optional<int> maps;
    answers();
    no_stop(what + " [openfits]", [&] {
      std::int32_t old = 1, nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = -7;
      support::FixedText<80> name(file_name);
      support::FixedText<3> format("xyz");
      fits::openfits(lu, old, "FILE=", name, 0, 0, nmaps, nplanes, ncols, nrows, format, ierr);
      EXPECT_TRUE(ierr == 0 || ierr == 1 || ierr == 2) << what;
      if (ierr == 1) {
        EXPECT_FALSE(support::is_connected(lu)) << what;
        return;
      }
      EXPECT_TRUE(support::is_connected(lu)) << what;
      maps = fitsfacts_integer4[lu].map_count;
      EXPECT_EQ(nmaps, *maps) << what;
    });
    if (!maps) {
      EXPECT_TRUE(disk() == before) << difference(disk(), before) << what << ": reading changed the file";
      return maps;
    }
    const int count = std::min(*maps, fits::max_maps);
    no_stop(what + " [card readers]", [&] {
      for (int m = 0; m <= count; m = (m < 3 || m + 1 >= count) ? m + 1 : count) {
        support::FixedText<20> value;
        fits::chfitsmhv(value, lu, m, "OBJECT", "none");
        fits::chfitsmhv(value, lu, m, "BITPIX", "?");
        fits::chfitsmhv(value, lu, m, "XTENSION", "none");
        support::FixedText<3> tiny;
        fits::chfitsmhv(tiny, lu, m, "OBJECT", "no");
        (void)fits::chfitsmhc(lu, m, "NAXIS1", "none", 40);
        (void)fits::chfitsmhc(lu, m, "OBJECT", "none", 1);
        for (const char* k : {"BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "NAXIS3", "PCOUNT", "GCOUNT", "EXPTIME", "OBJECT"})
          (void)fits::i4fitsmhv(lu, m, k, -1);
        for (const char* k : {"BSCALE", "BZERO", "CDELT1", "OBJECT", "END"})
          (void)fits::r4fitsmhv(lu, m, k, -1.0f);
        const std::int64_t cards = fitsfacts_integer4[lu].header_card_count[m];
        support::FixedText<80> card;
        for (std::int64_t n = -1; n <= std::min<std::int64_t>(cards + 40, 4000); ++n)
          fits::mhfitscrd(card, lu, m, static_cast<std::int32_t>(n), "none");
      }
    });
    no_stop(what + " [pixel reads]", [&] {
      for (int m = 0; m <= count + 1; m = (m < 3 || m + 1 >= count) ? m + 1 : count) read_pixels(what, m);
    });
    EXPECT_TRUE(disk() == before) << difference(disk(), before) << what << ": reading changed the file";
    return maps;
  }

  // Pixel writes on every map that holds pixels (the first row, the last
  // row of the last plane, the last pixel as an area): each done within the
  // map's own data records only, or refused with the file unchanged.
  bool pixel_write_phase(const std::string& what, int maps) {
    connect(lu, file_name);
    answers();
    if (!no_stop(what + " [index for pixel writes]", [&] { fits::get_fits_info(lu); })) return false;
    bool any_done = false;
    const int count = std::min(maps, fits::max_maps);
    for (int m = 1; m <= count; m = (m < 3 || m + 1 >= count) ? m + 1 : count) {
      if (!fits::map_holds_pixels(lu, m)) continue;
      const auto& ix = fitsfacts_integer4[lu];
      const std::int64_t n1 = ix.naxis1[m], n2 = ix.naxis2[m], n3 = ix.naxis3[m];
      const auto data = ix.data_records[m];
      const auto from = static_cast<std::size_t>(fits::record_offset(data.first));
      const auto to = static_cast<std::size_t>(fits::record_offset(data.last + 1));
      struct Write {
        std::string name;
        std::function<int()> call;
      };
      std::vector<float> values(static_cast<std::size_t>(std::clamp<std::int64_t>(n1, 1, 1 << 16)), 7.0f);
      std::vector<Write> writes;
      if (n1 <= (1 << 16)) {
        writes.push_back({"first row", [&] { return fits::wrfitsrow(lu, m, 1, values, 1); }});
        writes.push_back({"last row", [&] {
                            return fits::wrfitsrow(lu, m, static_cast<int>(n3), values, static_cast<int>(n2));
                          }});
      }
      writes.push_back({"last pixel", [&] {
                          return fits::wrfitsxy(lu, m, static_cast<int>(n3), std::span<const float>(values).first(1), 1,
                                                static_cast<int>(n1), 1, static_cast<int>(n2), 1);
                        }});
      for (const auto& w : writes) {
        const std::string where = what + " [pixel write, map " + std::to_string(m) + ", " + w.name + "]";
        const std::string before = disk();
        int rc = -1;
        if (!no_stop(where, [&] { rc = w.call(); })) return any_done;
        (void)support::flush_unit(lu);
        const std::string now = disk();
        if (rc != 0) {
          EXPECT_TRUE(now == before) << difference(now, before) << "\n" << where << ": refused but the file changed";
          continue;
        }
        any_done = true;
        EXPECT_EQ(now.size(), before.size()) << where;
        const bool outside_same =
            now.size() == before.size() && now.compare(0, from, before, 0, from) == 0 &&
            (to >= now.size() || now.compare(to, std::string::npos, before, to, std::string::npos) == 0);
        EXPECT_TRUE(outside_same) << difference(now, before) << "\n"
                                  << where << ": wrote outside the map's data records " << data.first
                                  << " to " << data.last;
      }
    }
    support::close_all_units();
    return any_done;
  }

  // After writes reported as done: every old map's data are where the new
  // index finds them, byte for byte.
  void check_after_write(const std::string& what, const Layout& old_layout, int expected_maps) {
    const auto now = layout();
    ASSERT_TRUE(now.has_value()) << what << ": the file no longer indexes as FITS";
    EXPECT_EQ(now->maps, expected_maps) << what;
    for (int m = 1; m <= std::min(old_layout.maps, now->maps); ++m)
      EXPECT_TRUE(now->data[static_cast<std::size_t>(m)] == old_layout.data[static_cast<std::size_t>(m)])
          << what << ": the data of map " << m << " changed";
  }

  // Card writes on a few maps: each done, or refused with the file
  // byte-identical; afterwards every map's data intact.  Returns whether
  // any write was done.
  bool card_write_phase(const std::string& what, int maps) {
    const auto old_layout = layout();
    if (!old_layout) return false;
    connect(lu, file_name);
    answers();
    if (!no_stop(what + " [index for writing]", [&] { fits::get_fits_info(lu); })) return false;
    std::vector<int> targets{0, 1, maps};
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    // one header once (a plain image's map 0 and map 1 are the same header)
    std::vector<std::int64_t> seen;
    std::erase_if(targets, [&](int m) {
      if (m > std::min(maps, fits::max_maps)) return true;
      const auto first = fitsfacts_integer4[lu].header_records[m].first;
      if (std::find(seen.begin(), seen.end(), first) != seen.end()) return true;
      seen.push_back(first);
      return false;
    });
    bool any_done = false;
    for (const int m : targets) {
      const std::string where = what + " [card writes on map " + std::to_string(m) + "]";
      std::vector<std::pair<std::string, std::function<int()>>> writes{
          {"R4 value", [&] { return fits::wrfitsmhv(lu, m, "FUZZVAL", 1.25, "R4", "fuzz value", 0); }},
          {"string", [&] { return fits::wrfitsmhst(lu, m, "FUZZSTR", "it's", "C", "a string", 0); }},
          {"OBJECT replaced", [&] { return fits::wrfitsmhst(lu, m, "OBJECT", "new", "C", "", 0); }},
          {"HISTORY", [&] { return fits::wrfitsmhst(lu, m, "HISTORY", "fuzz", "C", "", 1); }},
      };
      for (int k = 1; k <= 37; ++k)  // at least one record more
        writes.push_back({"card " + std::to_string(k), [&, k] {
                            return fits::wrfitsmhv(lu, m, "FUZZ" + std::to_string(k), k, "I4", "n", 1);
                          }});
      for (const auto& [name, write] : writes) {
        const std::string before = disk();
        int rc = -1;
        if (!no_stop(where + " " + name, [&] { rc = write(); })) return any_done;
        (void)support::flush_unit(lu);
        if (rc != 0) {
          const std::string now = disk();
          EXPECT_TRUE(now == before) << difference(now, before) << "\n"
                                     << where << " " << name << ": refused but the file changed";
        } else {
          any_done = true;
        }
      }
    }
    support::close_all_units();
    if (any_done) check_after_write(what + " [card writes]", *old_layout, old_layout->maps);
    return any_done;
  }

  // Adding one map after the last: done, with the old maps intact and the
  // new one reading as zeros, or refused with the file byte-identical.
  // Returns whether the file changed.
  bool add_map_phase(const std::string& what, std::optional<int> maps) {
    const auto old_layout = layout();
    const std::string before = disk();
    const int n = maps.value_or(0);
    std::int32_t ierr = 0;
    answers();
    screen();
    if (!no_stop(what + " [add a map]", [&] {
          std::int32_t old = 0, nmaps = n, nplanes = 0, ncols = 4, nrows = 3;
          support::FixedText<3> format("I2 ");
          fits::openfits_write(lu, old, file_name, true, n + 1, 1, nmaps, nplanes, ncols, nrows,
                               format, ierr);
        }))
      return false;
    screen();
    support::close_all_units();
    const std::string now = disk();
    if (now == before) return false;  // refused, or an existing map chosen
    if (ierr != 0) {
      ADD_FAILURE() << difference(now, before) << "\n"
                    << what << " [add a map]: refused (ierr " << ierr << ") but the file changed";
      return true;
    }
    if (!old_layout) {
      ADD_FAILURE() << what << " [add a map]: a file that does not index as FITS was changed";
      return true;
    }
    const int expected = old_layout->plain ? 2 : n + 1;
    check_after_write(what + " [add a map]", *old_layout, expected);
    connect(lu, file_name);
    answers();
    fits::get_fits_info(lu);
    if (fitsfacts_integer4[lu].map_count == expected) {
      std::array<float, 4> row{1, 1, 1, 1};
      EXPECT_EQ(fits::rdfitsrow(lu, expected, 1, row, 3), 0) << what;
      EXPECT_EQ(row, (std::array<float, 4>{0, 0, 0, 0})) << what;
    }
    support::close_all_units();
    return true;
  }

  // Everything on one damaged file.  A file the library read without a
  // word of warning and that fitsverify accepts must still pass fitsverify
  // after the writes.
  void run(const Mutation& mu, bool writes = true) {
    SCOPED_TRACE(mu.name);
    reset_file(mu.bytes);
    screen();
    const std::string before = disk();
    const auto maps = read_phase(mu.name, before);
    const std::string said = screen();
    support::close_all_units();
    if (!writes) return;
    const bool silent = said.find("ERROR") == std::string::npos &&
                        said.find("WARNING") == std::string::npos;
    bool changed = false;
    if (maps) changed = pixel_write_phase(mu.name, *maps);
    if (HasFatalFailure()) return;
    if (maps) changed = card_write_phase(mu.name, *maps) || changed;
    if (HasFatalFailure()) return;
    changed = add_map_phase(mu.name, maps) || changed;
    screen();
    if (changed && silent) {
      put("orig.fits", mu.bytes);
      if (fitsverify(dir_ / "orig.fits").clean) {
        EXPECT_TRUE(fixture::verified(dir_ / file_name)) << mu.name;
      }
    }
  }

  void run_all(const std::vector<Mutation>& list, bool writes = true) {
    for (const auto& mu : list) {
      run(mu, writes);
      if (HasFatalFailure()) return;
    }
  }
};

// The undamaged files: everything works and the files stay valid.
TEST_F(HostileFiles, UndamagedFilesPassEveryPhase) {
  for (const auto& b : bases()) {
    const Bytes bytes = file_bytes(b.hdus);
    put("base.fits", bytes);
    ASSERT_TRUE(fixture::verified(dir_ / "base.fits")) << b.name;
    run({b.name, bytes});
  }
}

TEST_F(HostileFiles, TruncatedAtEveryRecordAndInsideRecords) {
  for (const auto& b : bases()) run_all(truncations(b));
}

TEST_F(HostileFiles, DamagedHeaderCards) {
  for (const auto& b : bases()) run_all(edited(b));
}

TEST_F(HostileFiles, RandomByteFlipsInHeaders) {
  std::uint32_t seed = 1;
  for (const auto& b : bases()) run_all(random_flips(b, seed++, 40));
}

TEST_F(HostileFiles, RandomByteFlipsAnywhere) {
  std::uint32_t seed = 101;
  for (const auto& b : bases()) run_all(random_flips(b, seed++, 25, true));
}

TEST_F(HostileFiles, NotFitsAtAll) {
  std::vector<Mutation> list{
      {"empty file", {}},
      {"one byte", as_bytes("S")},
      {"text file", as_bytes("hello world\nthis is not FITS\n")},
      {"a record of blanks", as_bytes(std::string(2880, ' '))},
      {"a record of zeros", Bytes(2880)},
      {"a record of 0xFF", Bytes(2880, std::byte{0xFF})},
      {"SIMPLE only", records_of_cards({logical_card("SIMPLE", true)})},
      {"SIMPLE and END", records_of_cards({logical_card("SIMPLE", true), end_card()})},
      {"XTENSION first", records_of_cards({string_card("XTENSION", "IMAGE"), int_card("BITPIX", 8),
                                           int_card("NAXIS", 1), int_card("NAXIS1", 10), end_card()})},
  };
  run_all(list);
}

// Names that are no regular file: refused at once, on the read path and
// on the write path, without a hang (a FIFO has no writer) and without a
// change.
TEST_F(HostileFiles, NamesThatAreNoRegularFile) {
  std::filesystem::create_directory(dir_ / "d.fits");
  ASSERT_EQ(mkfifo((dir_ / "f.fits").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir_ / "z.fits");
  for (const char* n : {"d.fits", "f.fits", "z.fits"}) {
    SCOPED_TRACE(n);
    answers();
    std::int32_t old = 1, nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = -7;
    support::FixedText<80> name(n);
    support::FixedText<3> format("xyz");
    ASSERT_TRUE(no_stop(n, [&] {
      fits::openfits(lu, old, "FILE=", name, 0, 0, nmaps, nplanes, ncols, nrows, format, ierr);
    }));
    EXPECT_EQ(ierr, 1);
    EXPECT_FALSE(support::is_connected(lu));
    EXPECT_NE(screen().find(" ERROR:  "), std::string::npos);
    support::close_all_units();
    answers();
    old = 0;
    ierr = 0;
    ncols = 4;
    nrows = 3;
    format = "I2 ";
    ASSERT_TRUE(no_stop(n, [&] {
      fits::openfits_write(lu, old, n, true, 2, 1, nmaps, nplanes, ncols, nrows, format, ierr);
    }));
    EXPECT_NE(ierr, 0);
    EXPECT_NE(screen().find(" ERROR:  "), std::string::npos);
    support::close_all_units();
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "d.fits"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "f.fits"));
}

// A header that grows by a record in a damaged file (junk after the last
// map, a map of unknown data size) with the disk failing at each write in
// turn: each failure leaves the file byte-identical, and the write that
// gets through keeps every map's data.
TEST_F(HostileFiles, HeaderGrowthFailsSafelyInDamagedFiles) {
  const Base b = bases()[2];  // several maps
  auto full = [](Cards& c) {
    while (c.size() < 36) c.insert(c.end() - 1, raw_card("COMMENT fill"));
  };
  Bytes junk = assemble(b.hdus, 1, full);
  for (int i = 0; i < 1000; ++i) junk.push_back(std::byte{'J'});
  const Bytes unknown = assemble(b.hdus, 1, then(full, set_value("BITPIX", "7")));
  for (const auto& [what, bytes] : {std::pair{"trailing junk", junk}, std::pair{"BITPIX 7", unknown}}) {
    SCOPED_TRACE(what);
    reset_file(bytes);
    const auto old_layout = layout();
    ASSERT_TRUE(old_layout.has_value());
    int failures = 0;
    for (int n = 1; n < 50; ++n) {
      reset_file(bytes);
      connect(lu, file_name);
      answers();
      fits::get_fits_info(lu);
      screen();
      support::inject_write_failure(n);
      int rc = -1;
      const bool ran = no_stop(what, [&] { rc = fits::wrfitsmhv(lu, 1, "FUZZ", 1, "I4", "", 1); });
      const bool reached = support::write_seam_calls() >= n;
      support::inject_write_failure(0);
      ASSERT_TRUE(ran);
      (void)support::flush_unit(lu);
      support::close_all_units();
      const std::string now = disk();
      if (reached) {
        ++failures;
        EXPECT_NE(rc, 0) << "write " << n << " failed but the card write says done";
        EXPECT_TRUE(now == fixture::as_string(bytes)) << difference(now, fixture::as_string(bytes))
                                                       << " after write " << n << " failed";
        continue;
      }
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(now.size(), bytes.size() + 2880);
      check_after_write(what, *old_layout, old_layout->maps);
      break;
    }
    EXPECT_GT(failures, 0);
  }
}

// A file of more extensions than the index holds: the first 256 are maps,
// nothing is read or written past them, and a 257th map is not appended.
TEST_F(HostileFiles, ThreeHundredExtensions) {
  std::vector<Hdu> hdus{empty_primary()};
  for (int i = 0; i < 300; ++i) hdus.push_back(filled(16, {2, 2}, false));
  const Bytes bytes = file_bytes(hdus);
  run({"300 extensions", bytes});
  // and damaged near the 256th
  const Bytes cut = Bytes(bytes.begin(), bytes.begin() + 2880 * (1 + 2 * 256) + 100);
  run({"300 extensions cut in map 257", cut});
  Bytes flipped = bytes;
  flipped[2880 * (1 + 2 * 255)] = std::byte{'Y'};  // XTENSION of map 256 garbled
  run({"300 extensions, map 256 garbled", flipped});
}

// ---------------------------------------------------------------------------
// Faults the sweep once found, each on the smallest file that has it.

// Axes the header does not declare: NAXISn cards beyond NAXIS, an unreadable
// NAXIS3, NAXIS = 4 with NAXIS4 = 0.  The index takes no NAXISn beyond NAXIS
// (those axes are 1), and no pixel access reaches past the data the header
// declares: above all no write over the next header or map (here map 2,
// whose header is record 4).
TEST_F(HostileFiles, PixelWritesFollowAxesTheHeaderDoesNotDeclare) {
  struct Case {
    const char* name;
    Edit edit;                // of map 1, I1 9 x 7
    int maps;                 // what the index must hold
    std::int32_t naxis2, naxis3;
    std::vector<std::pair<int, int>> refused;  // (plane, row) beyond the declared data
    bool row_one_readable;    // row 1 of plane 1 lies within the declared data
  };
  const Case cases[] = {
      {"NAXIS3 100 with NAXIS 2", insert_before_end(int_card("NAXIS3", 100)), 3, 7, 1,
       {{100, 7}, {2, 1}}, true},
      {"NAXIS 1 with a NAXIS2 card", set_value("NAXIS", "1"), 3, 1, 1, {{1, 7}, {1, 2}}, true},
      {"NAXIS3 unreadable",
       then(set_value("NAXIS", "3"), insert_before_end(value_card("NAXIS3", "'many'"))), 3, 7, 1,
       {{1, 1}, {1, 7}}, false},
      {"NAXIS 4 with NAXIS4 0",
       then(set_value("NAXIS", "4"),
            then(insert_before_end(int_card("NAXIS3", 3)), insert_before_end(int_card("NAXIS4", 0)))),
       // no data declared: the record after the header is no header, and
       // the maps after it are not reached
       1, 7, 3, {{1, 1}, {3, 7}}, false},
  };
  const Base b = bases()[2];  // several maps; map 1 is I1 9 x 7
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_file(assemble(b.hdus, 1, c.edit));
    connect(lu, file_name);
    answers();
    fits::get_fits_info(lu);
    screen();
    const auto& ix = fitsfacts_integer4[lu];
    ASSERT_EQ(ix.map_count, c.maps);
    EXPECT_EQ(ix.naxis1[1], 9);
    EXPECT_EQ(ix.naxis2[1], c.naxis2);
    EXPECT_EQ(ix.naxis3[1], c.naxis3);
    const std::string before = disk();
    std::vector<float> row(9, 7.0f);
    // Rows, single pixels as areas and reads beyond the declared data.
    for (const auto& [plane, r] : c.refused) {
      EXPECT_EQ(fits::wrfitsrow(lu, 1, plane, row, r), 1) << plane << " " << r;
      EXPECT_EQ(fits::wrdpfitsxy(lu, 1, plane, std::vector<double>{7.0}, 1, 9, 1, r, 1), 1);
      std::vector<float> back(9, sentinel);
      EXPECT_EQ(fits::rdfitsrow(lu, 1, plane, back, r), 1);
      EXPECT_EQ(back, std::vector<float>(9, sentinel));
    }
    if (!c.row_one_readable) {
      EXPECT_NE(screen().find(" ERROR:  These pixels lie beyond the data of map 1 (its header declares 0 bytes) in "),
                std::string::npos);
    }
    (void)support::flush_unit(lu);
    const std::string now = disk();
    EXPECT_TRUE(now == before) << difference(now, before);
    if (c.row_one_readable) {
      // The declared pixels themselves can be written and read back.
      EXPECT_EQ(fits::wrfitsrow(lu, 1, 1, row, 1), 0);
      std::vector<float> back(9, 0.0f);
      EXPECT_EQ(fits::rdfitsrow(lu, 1, 1, back, 1), 0);
      EXPECT_EQ(back, row);
    }
    support::close_all_units();
  }
}

// A file cut inside the last record of a map's data: the partial record
// does not make the map whole.  The map is marked as truncated; a write of
// its missing pixels is refused, the file keeps its length; a read of them
// gives zeros with an error; the pixels the file still holds read and
// write as ever.
TEST_F(HostileFiles, PixelWriteLengthensAFileCutInsideItsLastRecord) {
  const Base b = bases()[0];  // plain I2 37 x 23, BSCALE 2, BZERO 100, data in record 2
  const Bytes whole = file_bytes(b.hdus);
  const Bytes cut(whole.begin(), whole.begin() + 2880 + 37 * 2 * 2 + 10);  // two rows and 5 pixels
  put(file_name, cut);
  connect(lu, file_name);
  answers();
  fits::get_fits_info(lu);
  EXPECT_NE(screen().find(" ERROR:  The file ends before the data of map 1\n"), std::string::npos);
  EXPECT_TRUE(fitsfacts_logicals[lu].truncated[1]);
  std::vector<float> row(37, 8.0f);  // stored as -46, read back exactly
  EXPECT_EQ(fits::wrfitsrow(lu, 1, 1, row, 23), 1);
  EXPECT_EQ(fits::wrfitsrow(lu, 1, 1, row, 3), 1);  // the row the cut goes through
  EXPECT_EQ(fits::wrfitsxy(lu, 1, 1, row, 37, 1, 37, 2, 2), 1);
  EXPECT_NE(screen().find(" ERROR:  The file ends before the data of map 1: these pixels were not written in WRFITSROW\n"),
            std::string::npos);
  (void)support::flush_unit(lu);
  EXPECT_TRUE(disk() == as_string(cut)) << difference(disk(), as_string(cut));

  std::vector<float> back(37, sentinel);
  EXPECT_EQ(fits::rdfitsrow(lu, 1, 1, back, 3), 1);
  const auto stored = decode(16, std::span<const std::byte>(cut).subspan(2880 + 2 * 74, 10));
  for (std::size_t i = 0; i < 37; ++i)
    EXPECT_EQ(back[i], i < 5 ? static_cast<float>(2.0 * stored[i] + 100.0) : 100.0f) << i;
  EXPECT_NE(screen().find("missing pixels read as zeros"), std::string::npos);

  EXPECT_EQ(fits::wrfitsrow(lu, 1, 1, row, 2), 0);  // wholly inside the file
  EXPECT_EQ(fits::rdfitsrow(lu, 1, 1, back, 2), 0);
  EXPECT_EQ(back, row);
  (void)support::flush_unit(lu);
  EXPECT_EQ(disk().size(), cut.size());
}

// A random-groups primary (NAXIS1 = 0, GROUPS = T) is no image: rewriting
// it into an IMAGE extension would make its data part of no map.  Adding a
// map is refused before any question, and so is the rewrite on its own.
TEST_F(HostileFiles, RandomGroupsPrimaryIsConvertedAndItsDataLost) {
  const Base b = bases()[0];
  const Bytes bytes = assemble(
      b.hdus, 0, then(set_value("NAXIS1", "0"), insert_before_end(logical_card("GROUPS", true))));
  put(file_name, bytes);
  const std::string before = disk();
  answers();
  std::int32_t old = 0, nmaps = 1, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
  support::FixedText<3> format("   ");
  fits::openfits_write(lu, old, file_name, true, 2, 1, nmaps, nplanes, ncols, nrows, format, ierr);
  support::close_all_units();
  EXPECT_EQ(ierr, 2);
  const std::string out = screen();
  EXPECT_NE(out.find(" ERROR:  The data of the file are not a plain image (random groups, or a size "
                     "its axes do not describe); the file was not changed\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Enter"), std::string::npos) << out;  // nothing asked
  EXPECT_TRUE(disk() == before) << difference(disk(), before);

  connect(lu, file_name);
  answers();
  fits::get_fits_info(lu);
  EXPECT_EQ(fits::convert_to_extension_form(lu, 2), 2);
  support::close_all_units();
  EXPECT_TRUE(disk() == before) << difference(disk(), before);
}

// A header whose END card is lost runs on into the next header.  The
// SIMPLE or XTENSION card that is not a header's first card ends it as
// damaged: the header after it is indexed as ever when it begins a record,
// the damaged map holds no pixels, and the file is not rewritten (no map
// added, no card written).
TEST_F(HostileFiles, HeaderWithoutEndSwallowsTheNextHeader) {
  const Base several = bases()[2];  // maps: I1 9 x 7, I4 5 x 4, R8 6 x 3; records 2-7
  const Bytes intact = file_bytes(several.hdus);
  auto lose_end = [&](std::size_t header_record) {
    Bytes bytes = intact;
    const std::size_t from = (header_record - 1) * 2880;
    for (std::size_t at = from; at < from + 2880; at += 80)
      if (std::memcmp(&bytes[at], "END     ", 8) == 0) bytes[at + 13] = std::byte{247};
    return bytes;
  };
  auto simple_inside = [&](std::size_t header_record) {
    Bytes bytes = intact;
    const std::string simple = logical_card("SIMPLE", true);
    std::memcpy(&bytes[(header_record - 1) * 2880 + 4 * 80], simple.data(), 80);  // card 5
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    int maps;     // the map count
    int damaged;  // the damaged map
    std::string message;
  };
  const Case cases[] = {
      {"primary without END", lose_end(1), 3, 0,
       "No END card in the primary header before the next header: the file is damaged"},
      {"map 2 without END", lose_end(4), 3, 2,
       "No END card in the header of map 2 before the next header: the file is damaged"},
      {"SIMPLE inside map 2's header", simple_inside(4), 2, 2,
       "No END card in the header of map 2 before the next header: the file is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_file(c.bytes);
    const std::string before = disk();
    screen();
    ASSERT_TRUE(read_phase(c.name, before).has_value());
    const std::string said = screen();
    EXPECT_NE(said.find(" ERROR:  " + c.message + "\n"), std::string::npos) << said;
    support::close_all_units();

    connect(lu, file_name);
    answers();
    fits::get_fits_info(lu);
    screen();
    EXPECT_EQ(fitsfacts_integer4[lu].map_count, c.maps);
    EXPECT_TRUE(fitsfacts_logicals[lu].damaged);
    EXPECT_TRUE(fitsfacts_logicals[lu].header_damaged[c.damaged]);
    EXPECT_FALSE(fits::map_holds_pixels(lu, c.damaged));
    // The sound maps read their own pixels.
    for (int m = 1; m <= c.maps; ++m) {
      if (m == c.damaged) continue;
      const Hdu& h = several.hdus[static_cast<std::size_t>(m)];
      std::vector<double> got(static_cast<std::size_t>(h.axes[0]));
      ASSERT_EQ(fits::rddpfitsrow(lu, m, 1, got, 2), 0) << m;
      const auto stored = decode(h.bitpix, std::span<const std::byte>(h.data).subspan(
                                               static_cast<std::size_t>(h.axes[0] * std::abs(h.bitpix) / 8),
                                               static_cast<std::size_t>(h.axes[0] * std::abs(h.bitpix) / 8)));
      for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], stored[i] + h.bzero.value_or(0.0)) << "map " << m << " pixel " << i;
    }
    if (c.damaged > 0) {
      std::vector<float> row(64, sentinel);
      EXPECT_EQ(fits::rdfitsrow(lu, c.damaged, 1, row, 1), 1);
      EXPECT_EQ(row, std::vector<float>(64, sentinel));
      // Chosen on the read path, the damaged map is a failure.
      support::close_all_units();
      answers();
      std::int32_t old = 1, nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
      support::FixedText<80> name(file_name);
      support::FixedText<3> format;
      fits::openfits(lu, old, "FILE=", name, c.damaged, 1, nmaps, nplanes, ncols, nrows, format, ierr);
      EXPECT_EQ(ierr, 2);
      EXPECT_EQ(fits::mapn, c.damaged);
    }
    // No card is written, in place or growing the header.
    EXPECT_NE(fits::wrfitsmhst(lu, 1, "OBJECT", "new", "C", "", 0), 0);
    EXPECT_NE(fits::wrfitsmhv(lu, 1, "FUZZ", 1, "I4", "", 1), 0);
    EXPECT_NE(screen().find(" ERROR:  The file has a damaged header; the card was not written\n"),
              std::string::npos);
    support::close_all_units();
    EXPECT_TRUE(disk() == before) << difference(disk(), before);

    // No map is added.
    answers();
    std::int32_t old = 0, nmaps = 0, nplanes = 0, ncols = 4, nrows = 3, ierr = 0;
    support::FixedText<3> format("I2 ");
    fits::openfits_write(lu, old, file_name, true, c.maps + 1, 1, nmaps, nplanes, ncols, nrows,
                         format, ierr);
    support::close_all_units();
    EXPECT_EQ(ierr, 2);
    EXPECT_NE(screen().find(" ERROR:  The file has a damaged header; the file was not changed\n"),
              std::string::npos);
    EXPECT_TRUE(disk() == before) << difference(disk(), before);
  }

  // The first file the sweep met: an empty primary whose END is garbled,
  // then one extension.
  Bytes bytes = file_bytes(bases()[1].hdus);  // empty primary + R4 20 x 10 extension
  bytes[333] = std::byte{247};                // column 14 of the primary's END card
  put(file_name, bytes);
  const std::string before = disk();
  answers();
  std::int32_t old = 0, nmaps = 1, nplanes = 0, ncols = 4, nrows = 3, ierr = 0;
  support::FixedText<3> format("I2 ");
  fits::openfits_write(lu, old, file_name, true, 2, 1, nmaps, nplanes, ncols, nrows, format, ierr);
  support::close_all_units();
  const std::string now = disk();
  EXPECT_NE(ierr, 0);
  EXPECT_TRUE(now == before) << difference(now, before);
}

// Adding maps after a last map that cannot offer its size or data format
// as defaults (no axes; 64-bit integers, which have no data format code):
// the messages say so, the maps given are added, and IERR is 0 because the
// file did change.
TEST_F(HostileFiles, MapsAddedAfterAnUndescribedLastMapReportSuccess) {
  struct Case {
    const char* name;
    Hdu last;
    const char* message;
  };
  Hdu no_axes = image(16, {}, false);
  Hdu int64 = image(64, {3, 2}, false);
  int64.data = Bytes(48, std::byte{1});
  const Case cases[] = {{"no axes", no_axes, "Error getting number of columns"},
                        {"64-bit integers", int64, "Error getting data format"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = file_bytes({empty_primary(), filled(16, {8, 8}, false), c.last});
    reset_file(bytes);
    put("orig.fits", bytes);
    ASSERT_TRUE(fixture::verified(dir_ / "orig.fits"));
    const auto old_layout = layout();
    ASSERT_TRUE(old_layout.has_value());
    answers();
    screen();
    std::int32_t old = 0, nmaps = 0, nplanes = 0, ncols = 4, nrows = 3, ierr = 0;
    support::FixedText<3> format("R4 ");
    fits::openfits_write(lu, old, file_name, true, 3, 1, nmaps, nplanes, ncols, nrows, format, ierr);
    EXPECT_NE(screen().find(std::string(" ERROR:  ") + c.message + "\n"), std::string::npos);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nmaps, 3);
    support::close_all_units();
    const std::string now = disk();
    EXPECT_EQ(now.substr(0, bytes.size()), as_string(bytes));
    EXPECT_EQ(now.size(), bytes.size() + 2 * 2880);
    check_after_write(c.name, *old_layout, 3);
    EXPECT_TRUE(fixture::verified(dir_ / file_name));
  }
}

}  // namespace
