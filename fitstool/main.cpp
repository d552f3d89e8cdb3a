// fitstool: the FITS file utility.  Shows the menu of tests, performs the
// one chosen and stops.
#include "fitstool/menu.hpp"
#include "support/stop.hpp"

int main() {
  support::start_program();
  fitstool::run_fitstool();
}
