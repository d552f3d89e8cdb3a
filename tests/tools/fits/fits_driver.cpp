// A test-only program around openfits: it opens a FITS file the way the
// programs do, then prints what openfits handed back, for the end-to-end
// tests.  Arguments (all optional, name=value):
//   lu=11        the FITS unit
//   old=1        1 read an existing file, 0 write
//   keyword=FILE=  the prompt keyword (blank-padded to 40 like the programs)
//   name=NAME    the file name passed in (default: blank, so it is asked)
//   map=0        map preset
//   plane=0      plane preset
//   quiet=0      1 sets the unit's quiet flag first
//   calls=1      how many files to open, one after the other on units
//                lu, lu+1, ... (each asks for its own file)
// Each call ends with one line on standard output only (not in the log):
//   " openfits LU IERR=i NMAPS=n NPLANES=p NCOLS=c NROWS=r FORMAT='fff'
//     MAPN=m PLANEN=q FILE='name' CONNECTED=T|F"
// The log "fort.7" and the save file "fort.49" are kept as the programs
// keep them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fits/index.hpp"
#include "fits/open.hpp"
#include "support/byte_order.hpp"
#include "support/fixed_text.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace {

struct Options {
  int lu = 11;
  std::int32_t old = 1;
  std::string keyword = "FILE=";
  std::string name;
  std::int32_t map = 0;
  std::int32_t plane = 0;
  bool quiet = false;
  int calls = 1;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto eq = arg.find('=');
    const std::string key(arg.substr(0, eq));
    const std::string value(eq == std::string_view::npos ? "" : arg.substr(eq + 1));
    if (key == "lu") o.lu = std::atoi(value.c_str());
    else if (key == "old") o.old = std::atoi(value.c_str());
    else if (key == "keyword") o.keyword = value;
    else if (key == "name") o.name = value;
    else if (key == "map") o.map = std::atoi(value.c_str());
    else if (key == "plane") o.plane = std::atoi(value.c_str());
    else if (key == "quiet") o.quiet = value == "1";
    else if (key == "calls") o.calls = std::atoi(value.c_str());
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  support::get_endian();
  const Options o = parse(argc, argv);
  for (int k = 0; k < o.calls; ++k) {
    const int lu = o.lu + k;
    if (o.quiet && fits::valid_unit(lu)) fits::fitsfacts_logicals[lu].quiet = true;
    std::int32_t old = o.old;
    support::FixedText<80> filename(o.name);
    std::int32_t nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
    support::FixedText<3> format;
    const std::string keyword = support::padded(o.keyword, 40);
    fits::openfits(lu, old, keyword, filename, o.map, o.plane, nmaps, nplanes, ncols, nrows,
                   format, ierr);
    support::terminal::write_line(
        " openfits " + std::to_string(lu) + " IERR=" + std::to_string(ierr) +
        " NMAPS=" + std::to_string(nmaps) + " NPLANES=" + std::to_string(nplanes) +
        " NCOLS=" + std::to_string(ncols) + " NROWS=" + std::to_string(nrows) + " FORMAT='" +
        std::string(format.view()) + "' MAPN=" + std::to_string(fits::mapn) +
        " PLANEN=" + std::to_string(fits::planen) + " FILE='" + std::string(filename.trimmed()) +
        "' CONNECTED=" + (support::is_connected(lu) ? "T" : "F"));
  }
  support::stop_program(support::exit_normal);
}
