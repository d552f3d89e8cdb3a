// Writes the seed corpora of the FITS fuzz harnesses: small files of every
// layout the library reads, made with the library's own writers (header
// cards as card_format lays them out, pixels through wrfitsxy, scaling and
// other cards through wrfitsmhv and wrfitsmhst), on a unit in memory.
//
//   make_fits_seeds <folder>      (the repository's fuzz/corpus)
//
// Into <folder>/fits_index_pixels/ the files, into <folder>/fits_cards/
// their header records, into <folder>/fits_card_writers/ a few of them
// behind the 16 control bytes that harness reads first.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fits/card_format.hpp"
#include "fits/card_writers.hpp"
#include "fits/create.hpp"
#include "fits/index.hpp"
#include "fits/pixels.hpp"
#include "fits/testing.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/testing.hpp"
#include "support/units.hpp"

namespace {

// Builds small FITS files in memory and writes each to disk as a fuzz seed. The helpers lay out
// header cards and zero data for each HDU. `made` loads the result onto memory unit `lu`, lets the
// library index it, applies extra card writes, fills the pixel maps through wrdpfitsxy and returns
// the flushed bytes. `headers_of` reloads a finished file to cut out its header records. main
// collects the named files, writes each as a .fits and a .hdr seed, and writes five chosen layouts
// again behind each control prefix.
constexpr int lu = 11;
using Cards = std::vector<std::string>;

std::string int_card(std::string_view key, std::int64_t n, std::string_view comment = "") {
  // The optional from value_field is dereferenced without a check, so this relies on the int32
  // form accepting n; every value passed here is a small header count.
  return fits::value_card(key, *fits::value_field(static_cast<double>(n), fits::ValueForm::int32), comment);
}
std::string true_card(std::string_view key) {
  // A logical card with value 1, used for SIMPLE and EXTEND, with no comment text.
  return fits::value_card(key, *fits::value_field(1, fits::ValueForm::logical), "");
}

// An image header of any axis count.
Cards image_cards(int bitpix, const std::vector<std::int64_t>& axes, bool extension) {
  Cards c;
  // A primary header opens with SIMPLE, an extension with XTENSION = 'IMAGE'; BITPIX, NAXIS and
  // the NAXISn cards follow in that order.
  c.push_back(extension ? fits::string_card("XTENSION", "IMAGE", "") : true_card("SIMPLE"));
  c.push_back(int_card("BITPIX", bitpix));
  c.push_back(int_card("NAXIS", static_cast<std::int64_t>(axes.size())));
  // Axis keys are numbered from 1, so axes {4,3,2} give NAXIS1=4, NAXIS2=3, NAXIS3=2.
  for (std::size_t i = 0; i < axes.size(); ++i) c.push_back(int_card("NAXIS" + std::to_string(i + 1), axes[i]));
  // Only extensions get PCOUNT and GCOUNT, placed after the axis cards.
  if (extension) {
    c.push_back(int_card("PCOUNT", 0));
    c.push_back(int_card("GCOUNT", 1));
  }
  return c;
}

// END is not stored here but added by assemble, so cards pushed onto an Hdu later still land
// before END.
struct Hdu {
  Cards cards;                // without END
  std::int64_t data_bytes = 0;  // zero-filled, padded to whole records
};

std::string assemble(const std::vector<Hdu>& hdus) {
  std::string out;
  for (const Hdu& h : hdus) {
    Cards cards = h.cards;
    cards.push_back(fits::end_card());
    out += fits::header_block(cards);
    // Data is rounded up to whole 2880-byte records, e.g. 70 bytes become (70+2879)/2880*2880 =
    // 2880; zero data bytes add nothing.
    if (h.data_bytes > 0) out += std::string(static_cast<std::size_t>((h.data_bytes + 2879) / 2880 * 2880), '\0');
  }
  return out;
}

std::int64_t bytes_of(int bitpix, const std::vector<std::int64_t>& axes) {
  // The byte count is |bitpix|/8 times each axis length; bitpix -32 with {4,3,2} gives 4*24 = 96.
  std::int64_t n = std::abs(bitpix) / 8;
  for (const auto a : axes) n *= a;
  return n;
}

Hdu image(int bitpix, const std::vector<std::int64_t>& axes, bool extension) {
  // With no axes bytes_of would return the element size alone, so NAXIS = 0 gets zero data bytes
  // here.
  return {image_cards(bitpix, axes, extension), axes.empty() ? 0 : bytes_of(bitpix, axes)};
}

Hdu empty_primary() {
  // A primary HDU without data, placed ahead of extensions.
  Cards c{true_card("SIMPLE"), int_card("BITPIX", 8), int_card("NAXIS", 0), true_card("EXTEND")};
  return {c, 0};
}

Hdu bintable(std::int64_t width, std::int64_t rows) {
  Cards c{fits::string_card("XTENSION", "BINTABLE", ""), int_card("BITPIX", 8), int_card("NAXIS", 2),
          int_card("NAXIS1", width), int_card("NAXIS2", rows), int_card("PCOUNT", 0),
          int_card("GCOUNT", 1), int_card("TFIELDS", 1),
          fits::string_card("TFORM1", std::to_string(width) + "A", ""),
          fits::string_card("TTYPE1", "NAME", "")};
  // One character column as wide as the row, so TFORM1 reads e.g. "12A", and the data is
  // width*rows zero bytes.
  return {c, width * rows};
}

// Fills every map that holds pixels with a pattern through wrfitsxy, then
// runs `edit` (more card writes) on the file in memory.
std::string made(const std::vector<Hdu>& hdus, const std::function<void()>& edit = {}) {
  // Both state sets are reset first, so no unit or index facts from a previous file remain.
  support::reset_for_tests();
  fits::reset_for_tests();
  support::set_stop_throws(true);
  // "C" for a possible error that waits for a line (a file without maps).
  support::terminal::use_memory(std::string(100, '\n'));
  const std::string raw = assemble(hdus);
  const auto* p = reinterpret_cast<const std::byte*>(raw.data());
  // The log unit is opened empty in memory before the FITS unit is loaded with the assembled
  // bytes.
  support::open_memory_unit(support::lu::log, {});
  support::open_memory_unit(lu, std::vector<std::byte>(p, p + raw.size()));
  // Indexing fills fitsfacts_integer4, which the edits and the pixel loop below read.
  fits::get_fits_info(lu);
  // Card edits run after indexing and before the pixels are filled.
  if (edit) edit();
  const auto& f4 = fits::fitsfacts_integer4[lu];
  for (int m = 1; m <= f4.map_count; ++m) {
    // Maps run from 1 to map_count; those for which map_holds_pixels is false get no pixel writes.
    if (!fits::map_holds_pixels(lu, m)) continue;
    const int n1 = f4.naxis1[m], n2 = f4.naxis2[m], n3 = f4.naxis3[m];
    std::vector<double> area(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2));
    for (int plane = 1; plane <= n3; ++plane) {
      for (std::size_t i = 0; i < area.size(); ++i)
        area[i] = static_cast<double>((static_cast<int>(i) * 37 + plane * 11) % 101) - 30.25;
      fits::wrdpfitsxy(lu, m, plane, area, n1, 1, n1, 1, n2);
    }
  }
  // Flushed so that memory_unit_bytes sees everything written.
  support::flush_unit(lu);
  const auto bytes = support::memory_unit_bytes(lu);
  std::string out(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Reset again so the next call starts from nothing.
  support::reset_for_tests();
  return out;
}

void card(int map, std::string_view key, double value, std::string_view form) {
  // A numeric card on the given map, with no comment text and the last argument 0.
  fits::wrfitsmhv(lu, map, key, value, form, "", 0);
}

void put(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Parent folders are created first, and the stream is binary so NUL bytes are written unchanged.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The header records of a file: up to the record holding its first END
// card, and the headers of its extensions.
std::string headers_of(const std::string& file) {
  std::string out;
  support::reset_for_tests();
  fits::reset_for_tests();
  support::terminal::use_memory(std::string(100, '\n'));
  support::open_memory_unit(support::lu::log, {});
  const auto* p = reinterpret_cast<const std::byte*>(file.data());
  support::open_memory_unit(lu, std::vector<std::byte>(p, p + file.size()));
  fits::get_fits_info(lu);
  const auto& f4 = fits::fitsfacts_integer4[lu];
  // Per-extension headers are taken only from files indexed as extensions; otherwise entry 0 alone
  // is used.
  const int last = f4.form == fits::FileForm::extensions ? f4.map_count : 0;
  for (int m = 0; m <= last; ++m) {
    const auto r = f4.header_records[m];
    // record_offset gives the byte offset of the first header record, and count() records of 2880
    // bytes each are copied.
    out += file.substr(static_cast<std::size_t>(fits::record_offset(r.first)),
                       static_cast<std::size_t>(r.count() * 2880));
  }
  support::reset_for_tests();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fits_seeds <corpus folder>\n");
    return 1;
  }
  const std::filesystem::path root = argv[1];
  std::vector<std::pair<std::string, std::string>> files;
  // Each name becomes the file name of its seeds.
  files.push_back({"i1_plain", made({image(8, {7, 5}, false)})});
  // The scaling and BLANK cards go to map 1.
  files.push_back({"i2_scaled_blank", made({image(16, {6, 4}, false)}, [] {
                     card(1, "BSCALE", 2.5, "R8");
                     card(1, "BZERO", 100, "R8");
                     card(1, "BLANK", -32768, "I4");
                   })});
  files.push_back({"i2_unsigned", made({image(16, {5, 3}, false)}, [] { card(1, "BZERO", 32768, "R8"); })});
  // -2147483648 is the smallest 32-bit integer.
  files.push_back({"i4_blank", made({image(32, {5, 3}, false)}, [] { card(1, "BLANK", -2147483648.0, "I4"); })});
  files.push_back({"r4_cube", made({image(-32, {4, 3, 2}, false)})});
  files.push_back({"r8_line", made({image(-64, {9}, false)})});
  files.push_back({"r4_one_pixel", made({image(-32, {1, 1}, false)})});
  files.push_back({"r4_scaled", made({image(-32, {3, 3}, false)}, [] {
                     card(1, "BSCALE", -0.5, "R4");
                     card(1, "BZERO", 1.0e6, "R4");
                   })});
  {
    // Two image extensions marked CTYPE3 = COMPLEX, one 32-bit float and one 64-bit float, behind
    // an empty primary.
    Hdu c8 = image(-32, {3, 2, 2}, true);
    c8.cards.push_back(fits::string_card("CTYPE3", "COMPLEX", ""));
    Hdu c16 = image(-64, {2, 2, 2}, true);
    c16.cards.push_back(fits::string_card("CTYPE3", "COMPLEX", ""));
    files.push_back({"complex", made({empty_primary(), c8, c16})});
  }
  files.push_back({"empty_primary", made({empty_primary()})});
  files.push_back({"naxis4", made({image(16, {3, 2, 2, 2}, false)})});
  // The BZERO edit goes to map 2.
  files.push_back({"extensions", made({empty_primary(), image(8, {4, 3}, true), image(32, {2, 2}, true),
                                       image(-64, {3, 1}, true)},
                                      [] { card(2, "BZERO", -3.5, "R8"); })});
  files.push_back({"primary_image_and_extension", made({image(16, {3, 3}, false), image(-32, {2, 2}, true)})});
  files.push_back({"table", made({empty_primary(), image(16, {4, 4}, true), bintable(12, 3),
                                  image(-32, {3, 2}, true)})});
  files.push_back({"lone_extension", made({empty_primary(), image(16, {5, 2}, true)})});
  // 40 HISTORY cards written with the last argument 1 push the header past one record, which holds
  // 36 cards of 80 bytes.
  files.push_back({"multi_record_header", made({image(16, {4, 2}, false)}, [] {
                     fits::wrfitsmhst(lu, 1, "OBJECT", "M31 'core'", "C", "target", 0);
                     for (int i = 0; i < 40; ++i)
                       fits::wrfitsmhst(lu, 1, "HISTORY", "step " + std::to_string(i), "C", "", 1);
                     card(1, "EXPTIME", 30, "R4");
                     card(1, "CDELT1", 0.25, "R8");
                   })});
  files.push_back({"full_header_record", made({image(8, {2, 2}, false)}, [] {
                     // SIMPLE, BITPIX, NAXIS, NAXIS1 and NAXIS2 plus these 30 cards and END make
                     // 36 cards, one full 2880-byte record.
                     for (int i = 0; i < 30; ++i) card(1, "KEY" + std::to_string(i), i, "I4");
                   })});
  {
    // Cut inside its data, and a file with bytes after its last map.
    const std::string whole = made({image(16, {40, 40}, false)});
    // Keeps the 2880-byte header record and the first 1000 of the 40*40*2 = 3200 data bytes.
    files.push_back({"truncated", whole.substr(0, 2880 + 1000)});
    // The 13 bytes of "trailing junk" are appended after the padded data.
    files.push_back({"trailing_bytes", made({image(8, {3, 3}, false)}) + "trailing junk"});
  }
  // Each file yields a .fits seed and a .hdr seed of its header records.
  for (const auto& [name, bytes] : files) {
    put(root / "fits_index_pixels" / (name + ".fits"), bytes);
    put(root / "fits_cards" / (name + ".hdr"), headers_of(bytes));
  }
  // The card writers: a few layouts, each with operations and without and
  // with a failure (the 16 control bytes the harness reads first).
  const std::vector<std::pair<std::string, std::string>> controls{
      {"plain", std::string("\x00\x00\x02\x00\x01\x00\x01\x02\x01\x01\x03\x00\x00\x00\x00\x00", 16)},
      {"grow", std::string("\x00\x00\x02\x01\x01\x07\x02\x03\x01\x08\x05\x00\x00\x00\x00\x01", 16)},
      {"fail", std::string("\x82\x05\x01\x01\x01\x01\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16)},
      {"convert", std::string("\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02", 16)},
      {"convert_fail", std::string("\x80\x10\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 16)},
  };
  for (const auto& [name, bytes] : files) {
    // Only these five layouts get card-writer seeds, one per control, named layout-control without
    // a suffix.
    if (name != "i2_scaled_blank" && name != "extensions" && name != "full_header_record" &&
        name != "table" && name != "multi_record_header")
      continue;
    for (const auto& [what, control] : controls)
      put(root / "fits_card_writers" / (name + "-" + what), control + bytes);
  }
  std::printf("seeds written under %s\n", root.c_str());
  return 0;
}
