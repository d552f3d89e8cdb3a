// The library's pixel routines beside CFITSIO on 4096 x 4096 images, in the
// same run: every row of an image (each data format), the whole image as
// one area, and every row written (scaled I2 and R4).  Ours runs with the
// kernels the processor chooses, with the best build without AVX2 and with
// the portable build.  Prints the ratio of the median times, ours / CFITSIO,
// and, for every case and build, how many values differ bit for bit from
// CFITSIO's (read values, or the stored bytes of written pixels).
//
//   fits_rows_bench [google benchmark options]
//
// Unless told otherwise it runs 9 repetitions of every case in random order
// (--benchmark_repetitions, --benchmark_enable_random_interleaving).  The
// images are written to a temporary folder first (so every reader finds
// them in the page cache) and removed at the end.
#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fits/pixel_convert.hpp"
#include "fits/pixels.hpp"
#include "support/units.hpp"

namespace {

constexpr int width = 4096;
constexpr int height = 4096;
// Computed in std::size_t, so the count (16777216 here) never passes through int arithmetic. Every
// whole-image buffer is this size, and every "all differ" result of the checks is this count.
constexpr std::size_t pixels = std::size_t{width} * height;

// One test image. bitpix follows FITS: 8, 16 and 32 are integers and -32 and -64 are floats, so
// each value takes |bitpix| / 8 bytes. path stays empty until main fills it in, before anything
// reads or times the image.
struct Image {
  const char* label;  // benchmark name part
  int bitpix;
  double bscale;
  double bzero;
  bool double_values;  // read as 64-bit values (as fitstool reads I4 and R8)
  std::filesystem::path path;
};

// Not const because main writes each path. Labels must be unique, since image() returns the first
// entry whose label matches.
std::vector<Image> images = {
    {"I1", 8, 1.0, 0.0, false, {}},
    {"I2", 16, 1.0, 0.0, false, {}},
    {"I2_bzero32768", 16, 1.0, 32768.0, false, {}},
    {"I2_bscale2.5_bzero-100.25", 16, 2.5, -100.25, false, {}},
    {"I4", 32, 1.0, 0.0, true, {}},
    {"R4", -32, 1.0, 0.0, false, {}},
    {"R8", -64, 1.0, 0.0, true, {}},
};
// Whole-image areas of these; rows written of the last two.
const char* const area_labels[] = {"I2", "I2_bzero32768", "R4", "R8"};
// Each of these gets two private copies in main, one per writer, so the read images above are
// never changed.
const char* const write_labels[] = {"I2_bscale2.5_bzero-100.25", "R4"};

// Pairs the name used in benchmark names and table lookups with the kernel set handed to
// fits::use_pixel_kernels.
struct Build {
  const char* name;
  fits::PixelKernels kernels;
};
// The table's column header in main lists ours, noavx2 and portable in this order, so the order
// here and that header must change together.
const Build builds[] = {{"ours", fits::PixelKernels::chosen},
                        {"ours_noavx2", fits::PixelKernels::ssse3},
                        {"ours_portable", fits::PixelKernels::portable}};

// Linear search by label. An unknown label aborts the program, so every entry of area_labels and
// write_labels must match an image exactly.
const Image& image(const std::string& label) {
  for (const auto& im : images)
    if (label == im.label) return im;
  std::abort();
}

// Builds one 80-character header card: the keyword padded to 8 characters, "= ", then the value
// right-justified in 20 characters. For example, card("NAXIS", "2") gives "NAXIS   = ", 19 spaces
// and "2". A value longer than 20 characters is not padded, and anything past 80 characters is cut
// off.
std::string card(const std::string& keyword, const std::string& value) {
  std::string c = keyword;
  c.resize(8, ' ');
  c += "= ";
  std::string v = value;
  if (v.size() < 20) v.insert(0, 20 - v.size(), ' ');
  c += v;
  c.resize(80, ' ');
  return c;
}

// %.17G keeps enough digits to read back the same double. ".0" is added only when there is neither
// a point nor an exponent, so 32768 becomes "32768.0" and stays a real value, while 2.5 and
// -100.25 pass unchanged.
std::string real_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17G", v);
  std::string s = text;
  if (s.find_first_of(".E") == std::string::npos) s += ".0";
  return s;
}

// One 2880-byte record. The header of write_image has at most 8 cards (640 bytes), so it always
// fits in one record.
constexpr std::size_t header_bytes = 2880;

void write_image(const Image& im, const std::filesystem::path& path) {
  std::string header;
  header += card("SIMPLE", "T");
  header += card("BITPIX", std::to_string(im.bitpix));
  header += card("NAXIS", "2");
  header += card("NAXIS1", std::to_string(width));
  header += card("NAXIS2", std::to_string(height));
  // BSCALE and BZERO are written only when they differ from 1 and 0, so plain images carry neither
  // card.
  if (im.bscale != 1.0) header += card("BSCALE", real_text(im.bscale));
  if (im.bzero != 0.0) header += card("BZERO", real_text(im.bzero));
  std::string end = "END";
  end.resize(80, ' ');
  header += end;
  header.resize(header_bytes, ' ');

  // Bytes per value: 8 gives 1, 16 gives 2, 32 and -32 give 4, and -64 gives 8.
  const std::size_t s = static_cast<std::size_t>(std::abs(im.bitpix) / 8);
  std::vector<unsigned char> data(s * pixels);
  // The seed depends only on bitpix. The three I2 images therefore hold identical stored bytes and
  // differ only in their scaling cards, and every run writes the same files.
  std::mt19937_64 gen(static_cast<unsigned>(im.bitpix + 1000));
  std::uniform_real_distribution<double> real(-1e4, 1e4);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Integer formats use the generator's raw bits, keeping the low s bytes. Float formats
    // overwrite them with the bits of a draw from [-1e4, 1e4), so no stored float is a NaN or an
    // infinity.
    std::uint64_t bits = gen();
    if (im.bitpix == -32) bits = std::bit_cast<std::uint32_t>(static_cast<float>(real(gen)));
    if (im.bitpix == -64) bits = std::bit_cast<std::uint64_t>(real(gen));
    // Stored big-endian: byte k takes bits >> 8*(s-1-k). With s = 2 and low bits 0xABCD, the bytes
    // are AB then CD.
    for (std::size_t k = 0; k < s; ++k) data[i * s + k] = static_cast<unsigned char>(bits >> (8 * (s - 1 - k)));
  }
  // Pads the data to whole 2880-byte records with zeros. For I2, 33554432 bytes round up to 11651
  // records, which is 448 zero bytes.
  data.resize((data.size() + 2879) / 2880 * 2880, 0);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(header.data(), static_cast<std::streamsize>(header.size()));
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// --- ours ------------------------------------------------------------------

constexpr int lu = 11;

// Opens the file on unit lu with 2880-byte records and reads its header through get_fits_info. A
// true result from open_unit is taken as failure. Only one file can be open on lu at a time, so
// every caller closes the unit before the next open.
bool open_ours(const std::filesystem::path& path, bool writable) {
  support::OpenRequest request;
  request.name = path.string();
  request.status = support::FileStatus::old;
  request.access = writable ? support::AccessMode::read_write : support::AccessMode::read_only;
  request.record_length = 2880;
  if (support::open_unit(lu, request)) return false;
  fits::get_fits_info(lu);
  return true;
}

// Every row, into its place in `out` (a whole image), or all into the same
// row (a row of `width` values) as a program that handles a row at a time.
template <class Value>
void ours_rows(std::vector<Value>& out) {
  // step is width when out holds a whole image and 0 when it holds one row. With a one-row buffer,
  // each of the height reads overwrites the same width values. Rows are numbered from 1.
  const std::size_t step = out.size() == pixels ? width : 0;
  for (int r = 1; r <= height; ++r) {
    const std::span<Value> row(out.data() + std::size_t(r - 1) * step, width);
    // The result is cast away; correctness is judged separately by differing_reads.
    if constexpr (std::is_same_v<Value, double>) (void)fits::rddpfitsrow(lu, 1, 1, row, r);
    else (void)fits::rdfitsrow(lu, 1, 1, row, r);
  }
}

template <class Value>
void ours_area(std::vector<Value>& out) {
  // A single call covering the whole image, against the height calls of ours_rows. out must hold
  // pixels values.
  if constexpr (std::is_same_v<Value, double>) (void)fits::rddpfitsxy(lu, 1, 1, out, width, 1, width, 1, height);
  else (void)fits::rdfitsxy(lu, 1, 1, out, width, 1, width, 1, height);
}

// in must hold pixels values; row r is taken from offset (r - 1) * width.
void ours_write_rows(const std::vector<float>& in) {
  for (int r = 1; r <= height; ++r)
    (void)fits::wrfitsrow(lu, 1, 1, std::span<const float>(in.data() + std::size_t(r - 1) * width, width), r);
}

// --- CFITSIO ---------------------------------------------------------------

template <class Value>
constexpr int cfitsio_type = std::is_same_v<Value, double> ? TDOUBLE : TFLOAT;

// Row r starts at 1-based element (r - 1) * width + 1, so row 2 starts at 4097. The same step rule
// as ours_rows gives both readers the same buffer layout. CFITSIO does nothing once status is
// non-zero, so an error in any row reaches the caller.
template <class Value>
void cfitsio_rows(fitsfile* file, std::vector<Value>& out, int& status) {
  int anynul = 0;
  Value nul = 0;  // 0: no check for undefined pixels
  const std::size_t step = out.size() == pixels ? width : 0;
  for (int r = 1; r <= height; ++r)
    fits_read_img(file, cfitsio_type<Value>, LONGLONG{r - 1} * width + 1, width, &nul,
                  out.data() + std::size_t(r - 1) * step, &anynul, &status);
}

template <class Value>
void cfitsio_area(fitsfile* file, std::vector<Value>& out, int& status) {
  int anynul = 0;
  Value nul = 0;
  // One call for all width * height elements.
  fits_read_img(file, cfitsio_type<Value>, 1, LONGLONG{width} * height, &nul, out.data(), &anynul, &status);
}

void cfitsio_write_rows(fitsfile* file, const std::vector<float>& in, int& status) {
  // CFITSIO converts the floats to the file's BITPIX, undoing BSCALE and BZERO. The const_cast is
  // needed only because the API takes a non-const pointer.
  for (int r = 1; r <= height; ++r)
    fits_write_img(file, TFLOAT, LONGLONG{r - 1} * width + 1, width,
                   const_cast<float*>(in.data() + std::size_t(r - 1) * width), &status);
  fits_flush_buffer(file, 0, &status);  // every pixel handed to the system, as ours are
}

// --- the timed cases ---------------------------------------------------------

std::filesystem::path folder;

// Timing the open or the kernel choice is avoided by doing both before the loop, so only the reads
// are counted. The chosen kernels are put back afterwards, so later cases and the checks start
// from the default.
template <class Value>
void time_ours_read(benchmark::State& state, const Image& im, fits::PixelKernels kernels, bool area) {
  if (!fits::use_pixel_kernels(kernels) || !open_ours(im.path, false)) {
    state.SkipWithError("build or image not available");
    return;
  }
  // A row case reuses one row of width values; an area case needs the whole image.
  std::vector<Value> out(area ? pixels : width);
  for (auto _ : state) {
    if (area) ours_area(out);
    else ours_rows(out);
    // DoNotOptimize and ClobberMemory keep the compiler from discarding reads whose results are
    // never used.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  support::close_unit(lu);
  fits::use_pixel_kernels(fits::PixelKernels::chosen);
}

template <class Value>
void time_cfitsio_read(benchmark::State& state, const Image& im, bool area) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_file(&file, im.path.c_str(), READONLY, &status);
  if (status) {
    state.SkipWithError("CFITSIO cannot open the image");
    return;
  }
  std::vector<Value> out(area ? pixels : width);
  for (auto _ : state) {
    if (area) cfitsio_area(file, out, status);
    else cfitsio_rows(file, out, status);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (status) state.SkipWithError("CFITSIO read error");
  fits_close_file(file, &status);
}

// The values written: within the range the map stores.
std::vector<float> values_to_write(const Image& im) {
  std::vector<float> v(pixels);
  // The fixed seed gives every build and CFITSIO the same input. A stored draw of 1000 becomes 2.5
  // * 1000 - 100.25 = 2399.75 for the scaled I2 image; for R4 (scale 1, zero 0) the values are the
  // draws themselves.
  std::mt19937 gen(4242);
  std::uniform_real_distribution<double> stored(-32000.0, 32000.0);
  for (auto& x : v) x = static_cast<float>(im.bzero + im.bscale * stored(gen));
  return v;
}

// For example, folder/R4.ours.fits; each writer overwrites only its own copy.
std::filesystem::path written_copy(const Image& im, const std::string& who) {
  return folder / (std::string(im.label) + "." + who + ".fits");
}

// The same file is rewritten on every iteration. The values are made before the loop so that only
// the writing is timed.
void time_ours_write(benchmark::State& state, const Image& im, fits::PixelKernels kernels) {
  const auto path = written_copy(im, "ours");
  if (!fits::use_pixel_kernels(kernels) || !open_ours(path, true)) {
    state.SkipWithError("build or image not available");
    return;
  }
  const std::vector<float> in = values_to_write(im);
  for (auto _ : state) ours_write_rows(in);
  support::close_unit(lu);
  fits::use_pixel_kernels(fits::PixelKernels::chosen);
}

void time_cfitsio_write(benchmark::State& state, const Image& im) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_file(&file, written_copy(im, "cfitsio").c_str(), READWRITE, &status);
  if (status) {
    state.SkipWithError("CFITSIO cannot open the image");
    return;
  }
  const std::vector<float> in = values_to_write(im);
  for (auto _ : state) cfitsio_write_rows(file, in, status);
  if (status) state.SkipWithError("CFITSIO write error");
  fits_close_file(file, &status);
}

// --- the bitwise check -------------------------------------------------------

template <class T>
std::size_t differing(const std::vector<T>& a, const std::vector<T>& b, std::size_t width_bytes) {
  std::size_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(a.data());
  const auto* q = reinterpret_cast<const unsigned char*>(b.data());
  for (std::size_t i = 0; i + width_bytes <= a.size() * sizeof(T); i += width_bytes)
    n += std::memcmp(p + i, q + i, width_bytes) != 0;
  return n;
}

template <class Value>
std::size_t differing_reads(const Image& im, fits::PixelKernels kernels, bool area) {
  // A failure to select kernels or open the file counts every pixel as differing.
  if (!fits::use_pixel_kernels(kernels) || !open_ours(im.path, false)) return pixels;
  std::vector<Value> ours(pixels), theirs(pixels);
  // Both readers fill pixel-sized buffers. In row mode, step = width then places every row where
  // the area read would put it.
  if (area) ours_area(ours);
  else ours_rows(ours);
  support::close_unit(lu);
  fits::use_pixel_kernels(fits::PixelKernels::chosen);
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_file(&file, im.path.c_str(), READONLY, &status);
  if (area) cfitsio_area(file, theirs, status);
  else cfitsio_rows(file, theirs, status);
  fits_close_file(file, &status);
  // A CFITSIO error, including a failed open (which leaves the reads doing nothing), also counts
  // as every pixel differing.
  return status ? pixels : differing(ours, theirs, sizeof(Value));
}

std::vector<unsigned char> file_bytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::size_t differing_writes(const Image& im, fits::PixelKernels kernels) {
  const std::vector<float> in = values_to_write(im);
  const auto ours_path = folder / "check.ours.fits";
  const auto theirs_path = folder / "check.cfitsio.fits";
  // Fresh, identical files on every call, so an earlier check or timed run cannot affect the
  // comparison.
  write_image(im, ours_path);
  write_image(im, theirs_path);
  if (!fits::use_pixel_kernels(kernels) || !open_ours(ours_path, true)) return pixels;
  ours_write_rows(in);
  support::close_unit(lu);
  fits::use_pixel_kernels(fits::PixelKernels::chosen);
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_file(&file, theirs_path.c_str(), READWRITE, &status);
  cfitsio_write_rows(file, in, status);
  fits_close_file(file, &status);
  if (status) return pixels;
  auto a = file_bytes(ours_path), b = file_bytes(theirs_path);
  // Files of different lengths count as every pixel differing.
  if (a.size() != b.size()) return pixels;
  a.erase(a.begin(), a.begin() + header_bytes);  // CFITSIO may touch the header (checksums, no)
  b.erase(b.begin(), b.begin() + header_bytes);
  // Cuts the padding records so only stored pixel bytes are compared. For I2 that is 33554432
  // bytes, or 16777216 two-byte values.
  a.resize(pixels * static_cast<std::size_t>(std::abs(im.bitpix) / 8));
  b.resize(a.size());
  return differing(a, b, static_cast<std::size_t>(std::abs(im.bitpix) / 8));
}

// --- reporting ---------------------------------------------------------------

// Keeps the median of every case besides printing it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps only the median aggregate, keyed by the registered name such as "ours_noavx2/area/R8".
  // The value is in the benchmark's unit, milliseconds here.
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports)
      if (run.aggregate_name == "median") times[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(reports);
  }
  std::map<std::string, double> times;
};

// One table line. The order of cases is the order in which add registered them.
struct Case {
  std::string kind;   // rows, area, write
  std::string label;  // image
};

}  // namespace

int main(int argc, char** argv) {
  // The process id keeps concurrent runs in separate folders.
  folder = std::filesystem::temp_directory_path() / ("fits_rows_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (auto& im : images) {
    im.path = folder / (std::string(im.label) + ".fits");
    write_image(im, im.path);
  }
  for (const char* label : write_labels) {
    write_image(image(label), written_copy(image(label), "ours"));
    write_image(image(label), written_copy(image(label), "cfitsio"));
  }

  std::vector<Case> cases;
  // Registers every build and CFITSIO under "<who>/<kind>/<label>", the same keys the table looks
  // up later. im is captured by reference, which holds because images is a global that is never
  // resized after this point. kind is copied because the parameter does not outlive add.
  const auto add = [&](const std::string& kind, const Image& im) {
    cases.push_back({kind, im.label});
    const std::string tail = "/" + kind + "/" + im.label;
    for (const Build& b : builds) {
      std::function<void(benchmark::State&)> f;
      if (kind == "write") f = [&im, b](benchmark::State& s) { time_ours_write(s, im, b.kernels); };
      else if (im.double_values) f = [&im, b, kind](benchmark::State& s) { time_ours_read<double>(s, im, b.kernels, kind == "area"); };
      else f = [&im, b, kind](benchmark::State& s) { time_ours_read<float>(s, im, b.kernels, kind == "area"); };
      benchmark::RegisterBenchmark((b.name + tail).c_str(), f)->Unit(benchmark::kMillisecond);
    }
    std::function<void(benchmark::State&)> f;
    if (kind == "write") f = [&im](benchmark::State& s) { time_cfitsio_write(s, im); };
    else if (im.double_values) f = [&im, kind](benchmark::State& s) { time_cfitsio_read<double>(s, im, kind == "area"); };
    else f = [&im, kind](benchmark::State& s) { time_cfitsio_read<float>(s, im, kind == "area"); };
    benchmark::RegisterBenchmark(("cfitsio" + tail).c_str(), f)->Unit(benchmark::kMillisecond);
  };
  for (const auto& im : images) add("rows", im);
  for (const char* label : area_labels) add("area", image(label));
  for (const char* label : write_labels) add("write", image(label));

  // Repetitions in random order by default.
  std::vector<std::string> defaults = {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_report_aggregates_only=true"};
  // A default is appended only when no argument starts with its key, so
  // "--benchmark_repetitions=3" replaces the default of 9. The pointers stay valid because
  // defaults lives until main returns.
  std::vector<char*> args(argv, argv + argc);
  for (auto& d : defaults) {
    const std::string key = d.substr(0, d.find('='));
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind(key, 0) == 0;
    if (!given) args.push_back(d.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%d x %d images, median time ours / CFITSIO, and values differing bit for bit from CFITSIO's\n",
              width, height);
  std::printf("(builds: ours = the kernels this processor chooses; noavx2 = SSSE3; portable = no vector shuffles)\n");
  std::printf("  %-34s %7s %7s %7s   %s\n", "case", "ours", "noavx2", "portable", "differing (ours, noavx2, portable)");
  // The bitwise checks run only here, after all timing, so they are never counted. Each check
  // opens its own files and restores the chosen kernels.
  for (const Case& c : cases) {
    const Image& im = image(c.label);
    const std::string tail = "/" + c.kind + "/" + c.label;
    const auto b = reporter.times.find("cfitsio" + tail);
    std::printf("  %-34s", (c.kind + " " + c.label).c_str());
    for (const Build& build : builds) {
      const auto a = reporter.times.find(build.name + tail);
      // A dash is printed when either median is missing or the CFITSIO median is not positive,
      // which avoids dividing by zero.
      if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) std::printf(" %7s", "-");
      else std::printf(" %7.3f", a->second / b->second);
    }
    std::printf("  ");
    for (const Build& build : builds) {
      std::size_t d = 0;
      if (c.kind == "write") d = differing_writes(im, build.kernels);
      else if (im.double_values) d = differing_reads<double>(im, build.kernels, c.kind == "area");
      else d = differing_reads<float>(im, build.kernels, c.kind == "area");
      std::printf(" %zu", d);
    }
    if (b != reporter.times.end()) std::printf("   (CFITSIO %.2f ms)", b->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
  // Removes the images, the written copies and the check files together.
  std::filesystem::remove_all(folder);
  return 0;
}
