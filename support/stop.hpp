// The one way the programs end: run the registered clean-ups (terminal
// restored, every unit flushed and closed, units marked for deletion
// removed) and exit with the house status.
#pragma once

#include <functional>

namespace support {

inline constexpr int exit_normal = 0;
inline constexpr int exit_fatal = 1;  // level -4 errors and end of input at a prompt

// Called first by every program's main: a closed pipe or a file-size limit
// then makes the write fail with an error the program reports, instead of
// killing the process silently (SIGPIPE and SIGXFSZ are ignored).
void start_program();

// Ends the program.  Clean-ups run in the reverse order of registration,
// then the units are closed.  Never returns.
[[noreturn]] void stop_program(int status);

// Registers a clean-up that stop_program runs before closing the units.
// Returns a handle for unregister_cleanup.
int register_cleanup(std::function<void()> fn);
void unregister_cleanup(int handle);

// Thrown by stop_program instead of exiting while a test has asked for it.
struct StopRequested {
  int status;
};

// Tests: when on, stop_program runs the clean-ups, closes the units and
// throws StopRequested instead of exiting.
void set_stop_throws(bool on);

}  // namespace support
