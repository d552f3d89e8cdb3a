// A test-only program around the FITS writers: opens a file for writing
// through openfits (creating it or adding maps), then writes header cards,
// and prints what it got, for the end-to-end tests.  Arguments (name=value,
// all optional):
//   lu=12              the FITS unit
//   name=NAME          the file name (default: blank, so "FILE_OUT=" asks)
//   map=0 plane=0      map and plane presets
//   nmaps=0 nplanes=0 ncols=0 nrows=0 format=   the size presets
//   fsize=BYTES        a file-size limit for the process (RLIMIT_FSIZE)
//   hv=KEY,VALUE,FORMAT,COMMENT,DUP    wrfitsmhv on map `card_map` (repeatable)
//   hst=KEY,TEXT,FORMAT,COMMENT,DUP    wrfitsmhst on map `card_map` (repeatable)
//   card_map=M         the map the card writes go to (default: the chosen map)
// After openfits, one line on standard output:
//   " openfits LU IERR=i OLD=o NMAPS=n NPLANES=p NCOLS=c NROWS=r FORMAT='fff'
//     MAPN=m PLANEN=q"
// and after each card write " card STATUS=s".
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fits/card_writers.hpp"
#include "fits/index.hpp"
#include "fits/open.hpp"
#include "support/byte_order.hpp"
#include "support/fixed_text.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

namespace {

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const auto comma = s.find(',', at);
    out.emplace_back(s.substr(at, comma == std::string_view::npos ? s.npos : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  out.resize(5);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  support::get_endian();
  int lu = 12;
  std::string name;
  std::int32_t map = 0, plane = 0, nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, card_map = -1;
  std::string format;
  std::vector<std::pair<std::string, std::string>> cards;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto eq = arg.find('=');
    const std::string key(arg.substr(0, eq));
    const std::string value(eq == std::string_view::npos ? "" : arg.substr(eq + 1));
    const auto num = [&] { return static_cast<std::int32_t>(std::atol(value.c_str())); };
    if (key == "lu") lu = num();
    else if (key == "name") name = value;
    else if (key == "map") map = num();
    else if (key == "plane") plane = num();
    else if (key == "nmaps") nmaps = num();
    else if (key == "nplanes") nplanes = num();
    else if (key == "ncols") ncols = num();
    else if (key == "nrows") nrows = num();
    else if (key == "format") format = value;
    else if (key == "card_map") card_map = num();
    else if (key == "hv" || key == "hst") cards.emplace_back(key, value);
    else if (key == "fsize") {
      const rlim_t limit = static_cast<rlim_t>(std::atoll(value.c_str()));
      const rlimit rl{limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    }
  }

  std::int32_t old = 0, ierr = 0;
  support::FixedText<80> filename(name);
  support::FixedText<3> fmt(format);
  fits::openfits(lu, old, "FILE_OUT=", filename, map, plane, nmaps, nplanes, ncols, nrows, fmt,
                 ierr);
  support::terminal::write_line(
      " openfits " + std::to_string(lu) + " IERR=" + std::to_string(ierr) +
      " OLD=" + std::to_string(old) + " NMAPS=" + std::to_string(nmaps) +
      " NPLANES=" + std::to_string(nplanes) + " NCOLS=" + std::to_string(ncols) +
      " NROWS=" + std::to_string(nrows) + " FORMAT='" + std::string(fmt.view()) +
      "' MAPN=" + std::to_string(fits::mapn) + " PLANEN=" + std::to_string(fits::planen));
  if (ierr == 0) {
    const int m = card_map >= 0 ? card_map : fits::mapn;
    for (const auto& [kind, fields] : cards) {
      const auto f = split(fields);
      const int dup = std::atoi(f[4].c_str());
      const int status = kind == "hv"
                             ? fits::wrfitsmhv(lu, m, f[0], std::strtod(f[1].c_str(), nullptr),
                                               f[2], f[3], dup)
                             : fits::wrfitsmhst(lu, m, f[0], f[1], f[2], f[3], dup);
      support::terminal::write_line(" card STATUS=" + std::to_string(status));
    }
  }
  fits::closefits(lu);
  support::stop_program(support::exit_normal);
}
