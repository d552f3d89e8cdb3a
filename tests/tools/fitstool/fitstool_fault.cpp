// fitstool with a failing disk: the Nth call of the units' write seam
// fails (ENOSPC), for the fault loops of the end-to-end suites.
//
//   fitstool_fault N
//
// At exit it writes "seam calls: C" to standard error, C the calls the seam
// saw: a run with C < N never reached the fault.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "fitstool/menu.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"

namespace {
void report_calls() { std::fprintf(stderr, "seam calls: %d\n", support::write_seam_calls()); }
}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  support::inject_write_failure(argc > 1 ? std::atoi(argv[1]) : 0);
  std::atexit(report_calls);
  try {
    fitstool::run_fitstool();
  } catch (const std::bad_alloc&) {
    support::error(-4, "Not enough memory for this request");
  }
  support::stop_program(support::exit_fatal);
}
