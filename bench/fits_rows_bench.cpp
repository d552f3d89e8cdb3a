// Reading every row of 4096 x 4096 images, with the library's row readers
// and with CFITSIO, in the same run; prints the time ratio ours / CFITSIO
// for each data format.
//
//   fits_rows_bench [google benchmark options]
//
// The images are written to a temporary folder first (so both readers find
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

struct Image {
  const char* label;  // benchmark name part
  int bitpix;
  double bscale;
  double bzero;
  bool double_values;  // read as 64-bit values (R8), else 32-bit
  std::filesystem::path path;
};

std::vector<Image> images = {
    {"I2_bzero32768", 16, 1.0, 32768.0, false, {}},
    {"I2_bscale2.5_bzero-100.25", 16, 2.5, -100.25, false, {}},
    {"R4", -32, 1.0, 0.0, false, {}},
    {"R8", -64, 1.0, 0.0, true, {}},
};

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

std::string real_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17G", v);
  std::string s = text;
  if (s.find_first_of(".E") == std::string::npos) s += ".0";
  return s;
}

void write_image(const Image& im) {
  std::string header;
  header += card("SIMPLE", "T");
  header += card("BITPIX", std::to_string(im.bitpix));
  header += card("NAXIS", "2");
  header += card("NAXIS1", std::to_string(width));
  header += card("NAXIS2", std::to_string(height));
  if (im.bscale != 1.0) header += card("BSCALE", real_text(im.bscale));
  if (im.bzero != 0.0) header += card("BZERO", real_text(im.bzero));
  std::string end = "END";
  end.resize(80, ' ');
  header += end;
  header.resize((header.size() + 2879) / 2880 * 2880, ' ');

  const std::size_t s = static_cast<std::size_t>(std::abs(im.bitpix) / 8);
  std::vector<unsigned char> data(s * width * height);
  std::mt19937_64 gen(static_cast<unsigned>(im.bitpix + 1000));
  std::uniform_real_distribution<double> real(-1e4, 1e4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    std::uint64_t bits = 0;
    if (im.bitpix == 16) bits = gen() & 0xFFFF;
    if (im.bitpix == -32) {
      const float f = static_cast<float>(real(gen));
      std::uint32_t b;
      std::memcpy(&b, &f, 4);
      bits = b;
    }
    if (im.bitpix == -64) {
      const double d = real(gen);
      std::memcpy(&bits, &d, 8);
    }
    for (std::size_t k = 0; k < s; ++k) data[i * s + k] = static_cast<unsigned char>(bits >> (8 * (s - 1 - k)));
  }
  data.resize((data.size() + 2879) / 2880 * 2880, 0);
  std::ofstream f(im.path, std::ios::binary | std::ios::trunc);
  f.write(header.data(), static_cast<std::streamsize>(header.size()));
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void ours(benchmark::State& state, const Image& im, bool portable) {
  constexpr int lu = 11;
  fits::use_portable_pixel_kernels(portable);
  support::OpenRequest request;
  request.name = im.path.string();
  request.status = support::FileStatus::old;
  request.access = support::AccessMode::read_only;
  request.record_length = 2880;
  if (support::open_unit(lu, request)) {
    state.SkipWithError("cannot open the image");
    return;
  }
  fits::get_fits_info(lu);
  std::vector<float> row(width);
  std::vector<double> drow(width);
  for (auto _ : state) {
    for (int r = 1; r <= height; ++r) {
      if (im.double_values) (void)fits::rddpfitsrow(lu, 1, 1, drow, r);
      else (void)fits::rdfitsrow(lu, 1, 1, row, r);
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::DoNotOptimize(drow.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height * std::abs(im.bitpix) / 8);
  support::close_unit(lu);
  fits::use_portable_pixel_kernels(false);
}

void cfitsio(benchmark::State& state, const Image& im) {
  fitsfile* file = nullptr;
  int status = 0;
  fits_open_file(&file, im.path.c_str(), READONLY, &status);
  if (status) {
    state.SkipWithError("CFITSIO cannot open the image");
    return;
  }
  std::vector<float> row(width);
  std::vector<double> drow(width);
  int anynul = 0;
  for (auto _ : state) {
    for (int r = 1; r <= height; ++r) {
      const LONGLONG first = LONGLONG{r - 1} * width + 1;
      if (im.double_values) {
        double nul = 0;  // 0: no check for undefined pixels
        fits_read_img(file, TDOUBLE, first, width, &nul, drow.data(), &anynul, &status);
      } else {
        float nul = 0;
        fits_read_img(file, TFLOAT, first, width, &nul, row.data(), &anynul, &status);
      }
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::DoNotOptimize(drow.data());
    benchmark::ClobberMemory();
  }
  if (status) state.SkipWithError("CFITSIO read error");
  state.SetBytesProcessed(state.iterations() * std::int64_t{width} * height * std::abs(im.bitpix) / 8);
  fits_close_file(file, &status);
}

// Keeps the time of every run besides printing it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        times[run.run_name.str()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(reports);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  const auto dir = std::filesystem::temp_directory_path() / ("fits_rows_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (auto& im : images) {
    im.path = dir / (std::string(im.label) + ".fits");
    write_image(im);
    benchmark::RegisterBenchmark((std::string("ours/") + im.label).c_str(), ours, im, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("ours_portable/") + im.label).c_str(), ours, im, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("cfitsio/") + im.label).c_str(), cfitsio, im)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nEvery row of a %d x %d image, time ours / CFITSIO (%s kernels; portable kernels):\n",
              width, height, fits::use_portable_pixel_kernels(false) ? "AVX2" : "portable");
  for (const auto& im : images) {
    const auto a = reporter.times.find(std::string("ours/") + im.label);
    const auto p = reporter.times.find(std::string("ours_portable/") + im.label);
    const auto b = reporter.times.find(std::string("cfitsio/") + im.label);
    if (a == reporter.times.end() || p == reporter.times.end() || b == reporter.times.end() ||
        b->second <= 0)
      continue;
    std::printf("  %-28s %6.3f; %6.3f  (%.2f ms, %.2f ms / %.2f ms)\n", im.label, a->second / b->second,
                p->second / b->second, a->second, p->second, b->second);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
