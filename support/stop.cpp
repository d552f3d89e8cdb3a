// The one way the programs end.
#include "support/stop.hpp"

#include <csignal>
#include <string>
#include <cstdlib>
#include <utility>
#include <vector>

#include "support/dialogue.hpp"
#include "support/start_state.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace support {
namespace {

struct Cleanup {
  int handle;
  std::function<void()> fn;
};

struct StopState {
  std::vector<Cleanup> cleanups;
  int next_handle = 1;
  bool throws = false;
};

StopState& state() {
  static StopState s;
  return s;
}

}  // namespace

void start_program() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

[[noreturn]] void stop_program(int status) {
  StopState& s = state();
  // Each clean-up runs once, the last registered first (it is taken off the
  // list before it runs, so a clean-up that stops again only finishes the
  // list); one that fails does not keep the others from running.
  while (!s.cleanups.empty()) {
    Cleanup c = std::move(s.cleanups.back());
    s.cleanups.pop_back();
    try {
      c.fn();
    } catch (...) {
    }
  }
  terminal::flush();
  // The log and the save file: a failure is said once, and leaves the
  // status as the run made it (a run in a folder it may not write, as
  // archives often are, still does what it was asked).
  for (const std::string& failure : close_dialogue_files())
    terminal::write_line(" WARNING!  Could not finish writing " + failure);
  // Any other file whose last bytes could not be written is no normal end.
  for (const std::string& failure : close_all_units_checked()) {
    terminal::write_line(" ERROR:  Could not finish writing " + failure);
    if (status == exit_normal) status = exit_fatal;
  }
  terminal::flush();
  if (s.throws) throw StopRequested{status};
  std::exit(status);
}

int register_cleanup(std::function<void()> fn) {
  StopState& s = state();
  const int h = s.next_handle++;
  s.cleanups.push_back({h, std::move(fn)});
  return h;
}

void unregister_cleanup(int handle) {
  auto& v = state().cleanups;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->handle == handle) {
      v.erase(it);
      return;
    }
  }
}

void set_stop_throws(bool on) { state().throws = on; }

void start_state::reset_stop() { state() = StopState{}; }

}  // namespace support
