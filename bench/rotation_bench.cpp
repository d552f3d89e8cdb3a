// fitstool's operations on a 4096 x 4096 map of 32-bit floating-point
// values (64 MiB), each beside `cp --reflink=never` of the same file in the
// same folder and run (the copy synced, as the outputs are): a quarter turn
// (test 7) and a copy of the map to a new file (test 10).  Runs alternate;
// the best time of each is kept, and the ratios printed (goal: at most 2).
//
//   rotation_bench [folder]      (default: the system's temporary folder)
//
// The files are made in a fresh subfolder, which is removed at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fitstool/map_copy.hpp"
#include "fitstool/rotations.hpp"
#include "support/byte_order.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

extern char** environ;

namespace {

constexpr int side = 4096;

std::string card(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

void write_input(const std::filesystem::path& path) {
  std::string header = card("SIMPLE  =                    T") + card("BITPIX  =                  -32") +
                       card("NAXIS   =                    2") + card("NAXIS1  =                 4096") +
                       card("NAXIS2  =                 4096") + card("END");
  header.resize(2880, ' ');
  std::vector<float> values(static_cast<std::size_t>(side) * side);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
  for (auto& v : values) v = dist(gen);
  std::ofstream out(path, std::ios::binary);
  out << header;
  // Byte order does not matter for timing; the data are a whole number of records.
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double time_cp(const std::string& from, const std::string& to) {
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> args{"cp", "--reflink=never", from, to};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return -1.0;
  int status = 0;
  waitpid(pid, &status, 0);
  const int fd = ::open(to.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return seconds_since(t0);
}

// One fitstool operation answering `answers`; -1 when it failed.
double time_operation(bool (*operation)(), const std::string& answers) {
  support::terminal::use_memory(answers);
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = operation();
  const double t = seconds_since(t0);
  support::close_all_units();
  support::terminal::use_real();
  return ok ? t : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path base = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  const std::filesystem::path dir = base / ("rotation_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  support::get_endian();
  write_input("in.fits");
  double best_cp = 1e9, best_turn = 1e9, best_copy = 1e9;
  for (int i = 0; i < 5; ++i) {
    for (const char* out : {"copy.fits", "turned.fits", "copied.fits"}) std::filesystem::remove(out);
    best_cp = std::min(best_cp, time_cp("in.fits", "copy.fits"));
    const double turn = time_operation(fitstool::rotate_fits_simple, "1\nin.fits\nturned.fits\n");
    const double copy = time_operation(fitstool::copy_fits_maps, "in.fits\ncopied.fits\n");
    best_turn = std::min(best_turn, turn);
    best_copy = std::min(best_copy, copy);
  }
  namespace fs = std::filesystem;
  const bool same = fs::file_size("copied.fits") == fs::file_size("in.fits");
  std::filesystem::current_path(base);
  std::filesystem::remove_all(dir);
  if (best_turn < 0 || best_copy < 0 || best_cp < 0 || !same) {
    std::fprintf(stderr, "rotation_bench: a run failed\n");
    return 1;
  }
  const auto line = [&](const char* what, double t) {
    std::printf("%-40s %.3f s  ratio %.2f\n", what, t, t / best_cp);
  };
  line("cp --reflink=never of the file:", best_cp);
  line("quarter turn of a 4096 x 4096 R4 map:", best_turn);
  line("map copy of it to a new file:", best_copy);
  return 0;
}
