// fitstool: the FITS file utility.  Shows the menu of tests, performs the
// one chosen and stops.
#include <new>

#include "fitstool/menu.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"

int main() {
  support::start_program();
  try {
    fitstool::run_fitstool();
  } catch (const std::bad_alloc&) {
    support::fatal("Not enough memory for this request");
  }
  support::stop_program(support::exit_fatal);
}
