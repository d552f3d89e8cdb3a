// Runs a built program the way a user would, for end-to-end tests.
//
// Every run happens in a fresh temporary folder, which holds the files the
// test gives and nothing else; HOME points at that folder too (unless the
// test sets it), so a run never touches the real home folder.  Standard
// input is either a pipe or, where raw keys matter, a pseudo-terminal.
//
//   e2e::RunOptions o;
//   o.program = "prompt_driver";                  // a program in the build's bin/
//   o.files = {{"in.dat", "1 2 3\n"}};            // name -> bytes
//   o.input = "5\n";                              // typed at the start
//   e2e::RunResult r = e2e::run(o);
//   ASSERT_TRUE(r.exited_with(0)) << r.describe();
//   EXPECT_EQ(r.files.at("fort.7"), " ...\n");    // every file left behind
//
// Pipe mode: `input` is written to standard input, then the `script` steps
// run; standard input is closed when both are done (the program then sees
// end of input).  Standard output and standard error are separate pipes.
//
// Terminal mode (use_terminal = true): standard input and output are the
// slave side of a pseudo-terminal, which is the program's controlling
// terminal; standard error stays a separate pipe.  The terminal starts in
// line (canonical) mode with echo and output processing off, so `stdout`
// holds exactly the bytes the program wrote and typed text is not echoed; a
// program may switch it to raw mode itself.  `input` is sent at the start,
// then the script runs (in line mode a typed line holds at most 4095
// bytes, as on any terminal).  End of input is not sent for you: put "\x04"
// (the end-of-file key of line mode) in a send where the test wants it.
//
// A script step waits until standard output, from the end of the previous
// step's match on, contains `expect` (an empty `expect` matches at once) and,
// when the step has one, until its condition `until` holds for the run's
// folder (checked every millisecond or so: "the file has grown"); then it
// sends `signal` to the program, when not 0, and `send`.  A step that times out ends the run: the program is
// killed and `script_error` says which step failed.  The whole run is
// limited by `timeout`: a program still running then is killed (SIGKILL to
// its process group) and `timed_out` is set, so a hung program fails its
// test instead of hanging it.
//
// A program can run beside the one under test (`beside`, for instance the
// stand-in image display): it starts first, in the same folder with the
// same environment (so its HOME is the folder too), and the run waits until
// it prints its ready line; once the program under test has ended it is
// stopped with SIGTERM (SIGKILL after its own timeout) and its output and
// status are kept, before the folder's files are collected.
//
// The folder is removed when the RunResult is destroyed, unless the
// environment variable E2E_KEEP is set (its path is then printed).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct Step {
  std::string expect;  // text to wait for on standard output ("" = none)
  std::string send;    // bytes to send once it has appeared
  std::chrono::milliseconds timeout{10000};
  std::function<bool(const std::filesystem::path& folder)> until = {};  // also wait for this
  int signal = 0;      // sent to the program once the step is met (0: none)
};

struct Companion {
  std::string program;                       // name in the build's bin/, or a path with '/'
  std::vector<std::string> args;
  std::string ready_line = "ready";          // awaited on its standard output
  std::chrono::milliseconds timeout{5000};   // to get ready, and to stop
};

struct RunOptions {
  std::string program;                       // name in the build's bin/, or a path with '/'
  std::vector<std::string> args;             // command-line arguments
  std::map<std::string, std::string> files;  // files placed in the folder first (name -> bytes)
  std::map<std::string, std::string> links;  // symbolic links placed beside them (name -> target)
  // Permission bits given to placed files or their folders (name -> bits),
  // once everything is placed (and handed over, see `unprivileged`).
  std::map<std::string, std::filesystem::perms> modes;
  std::string input;                         // bytes sent to standard input at the start
  std::vector<Step> script;                  // expect/send steps after `input`
  bool use_terminal = false;                 // pseudo-terminal instead of pipes
  std::map<std::string, std::string> env;    // added to (or replacing in) the environment
  std::chrono::milliseconds timeout{30000};  // the whole run
  std::optional<Companion> beside;           // a program run beside it
  std::optional<std::uint64_t> file_size_limit;  // RLIMIT_FSIZE in bytes, when given
  std::optional<unsigned> umask;             // the program's file mode mask, when given
  // Run the program as an unprivileged user (tests/unprivileged.hpp): when
  // the tests run as root, the folder and every file placed in it are
  // handed to nobody and the program runs as nobody, so that a file or
  // folder its modes keep from being written is refused as to any user.
  bool unprivileged = false;
};

struct RunResult {
  std::string out;                           // standard output bytes
  std::string err;                           // standard error bytes
  int exit_status = -1;                      // exit status, -1 when killed by a signal
  int signal = 0;                            // the signal that ended it, 0 if none
  bool timed_out = false;                    // killed by the harness after `timeout`
  std::string script_error;                  // empty, or which script step failed
  std::map<std::string, std::string> files;  // every regular file left (relative path -> bytes)
  std::filesystem::path dir;                 // the temporary folder
  std::string beside_out;                    // the companion's standard output
  std::string beside_err;                    // and standard error
  int beside_status = -1;                    // its exit status (-1: killed or not run)

  // True when the program exited with `status` by itself.
  bool exited_with(int status) const {
    return !timed_out && script_error.empty() && signal == 0 && exit_status == status;
  }
  // A file's bytes, or "<missing NAME>" so that a comparison fails readably.
  std::string file(const std::string& name) const;
  // A summary for failure messages: status, script error, output, errors.
  std::string describe() const;

  RunResult() = default;
  RunResult(const RunResult&) = delete;
  RunResult& operator=(const RunResult&) = delete;
  RunResult(RunResult&& other) noexcept;
  RunResult& operator=(RunResult&& other) noexcept;
  ~RunResult();

 private:
  void remove_folder() noexcept;  // the temporary folder (kept under E2E_KEEP)
};

// Runs the program; never throws for what the program does (a missing
// program gives exit status 127 and a message in `err`).
RunResult run(const RunOptions& options);

// The full path of a program in the build's bin/ folder.
std::string program_path(const std::string& name);

// True when `name` is one of the programs this build configuration makes
// (a partial build, -DSUBSYSTEMS=..., leaves some out).
bool program_in_build(const std::string& name);

// Text made visible for failure messages: control bytes as \xNN, line feeds
// kept.
std::string visible(const std::string& bytes);

}  // namespace e2e

// First line of a test that needs `program`: skips the test when this build
// configuration does not make it (a program that should be there but is
// missing still fails, with exit status 127).
#define E2E_REQUIRE(program)              \
  if (::e2e::program_in_build(program)) { \
  } else                                  \
    GTEST_SKIP() << (program) << " is not part of this build"
