// colplot: plots columns of plain-text data files through the graph driver.
#include <new>

#include "colplot/program.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"

int main() {
  support::start_program();
  try {
    colplot::run_colplot();
  } catch (const std::bad_alloc&) {
    support::fatal("Not enough memory for the curves of this plot");
  }
  support::stop_program(support::exit_normal);
}
