// The working copy against the copy a user could make by hand: arithmetic
// with Save and a crop to 4000 x 4000 with Save of a 4096 x 4096 R4 map
// (64 MiB), each beside "cp --reflink=never" of the same file in the same
// folder (the copy synced, as Save syncs its own).  Prints the times and
// their ratio; the goal is at most 2.
//
//   working_copy_bench [folder]     (default: a new folder under /tmp)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fitstool/arithmetic.hpp"
#include "fitstool/crop.hpp"
#include "support/byte_order.hpp"
#include "support/key_buffer.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int side = 4096;

std::string card(const std::string& text) { return (text + std::string(80, ' ')).substr(0, 80); }

// A plain R4 image of side x side pixels, big-endian values i % 1000.
void make_image(const fs::path& path) {
  std::string header = card("SIMPLE  =                    T") +
                       card("BITPIX  =                  -32") +
                       card("NAXIS   =                    2") +
                       card("NAXIS1  =                 " + std::to_string(side)) +
                       card("NAXIS2  =                 " + std::to_string(side)) + card("END");
  header.resize(2880, ' ');
  std::ofstream out(path, std::ios::binary);
  out << header;
  std::vector<unsigned char> row(static_cast<std::size_t>(side) * 4);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const float v = static_cast<float>((r * side + c) % 1000);
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int k = 0; k < 4; ++k)
        row[static_cast<std::size_t>(c) * 4 + k] = static_cast<unsigned char>(bits >> (24 - 8 * k));
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  const std::size_t data = static_cast<std::size_t>(side) * side * 4;
  out << std::string((2880 - data % 2880) % 2880, '\0');
}

// "cp --reflink=never FROM TO", then TO synced: the yardstick.
double copy_by_hand(const fs::path& from, const fs::path& to) {
  const auto start = Clock::now();
  std::string a0 = "cp", a1 = "--reflink=never", a2 = from.string(), a3 = to.string();
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  const int fd = ::open(to.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class Run>
double timed(const std::string& answers, Run run) {
  support::terminal::use_memory(answers);
  const auto start = Clock::now();
  if (!run())
    std::fprintf(stderr, "the run failed: %s\n", support::terminal::take_output().c_str());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  support::close_all_units();
  (void)support::terminal::take_output();
  return seconds;
}

void report(const char* what, double ours, double cp) {
  std::printf("%-34s %8.3f s   cp --reflink=never + sync %8.3f s   ratio %5.2f\n", what, ours, cp,
              ours / cp);
}

}  // namespace

int main(int argc, char** argv) {
  support::get_endian();
  support::strkey("");
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "working_copy_bench";
  fs::create_directories(dir);
  fs::current_path(dir);
  const fs::path image = "big.fits";
  for (int round = 0; round < 2; ++round) {
    fs::remove(image);
    make_image(image);
    const double cp1 = copy_by_hand(image, "by_hand.fits");
    fs::remove("by_hand.fits");
    const double arithmetic =
        timed("big.fits\n1.5\n2\nS\n", [] { return fitstool::arithmetic_fits_simple(); });
    report("arithmetic, Save", arithmetic, cp1);

    fs::remove(image);
    make_image(image);
    const double cp2 = copy_by_hand(image, "by_hand.fits");
    fs::remove("by_hand.fits");
    const double crop =
        timed("big.fits\n50 60\n4049 4059\nS\n", [] { return fitstool::crop_fits_simple(); });
    report("crop to 4000 x 4000, Save", crop, cp2);
  }
  fs::remove(image);
  fs::remove("fort.7");
  fs::remove("fort.49");
  return 0;
}
