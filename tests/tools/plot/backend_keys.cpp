// Test program: keys and crosshair reports read the way the graph driver's
// command loop reads them.  Modes (argument 1):
//   keys          echo on (as a user's terminal has it), then "ready"; reads
//                 keys with `keyboard` and prints "key N" and whether the
//                 terminal is back in line mode, until "q" or the end key
//                 ("end key")
//   gin LETTER    the first device is LETTER (X, G...): "ready", then `where`
//                 until the key q or the end key; prints "key K x X y Y ix I iy J"
//                 and after each report "line: ..." for the next typed line
//   line-then-key "answer?", reads a line, prints it (or "end of input"),
//                 then one `keyboard` key
//   signal SIG    a child process sets raw mode and gets SIG (INT, TERM,
//                 HUP); prints how it ended and whether the terminal is as
//                 before
//   stop          the same with a child that stops through stop_program
#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"

namespace term = support::terminal;

namespace {

std::string mode_text() {
  termios t{};
  if (::tcgetattr(0, &t) != 0) return "no terminal";
  return (t.c_lflag & ICANON) ? "line mode" : "raw mode";
}

void keys() {
  termios t{};
  if (::tcgetattr(0, &t) == 0) {
    t.c_lflag |= ECHO | ICANON;
    ::tcsetattr(0, TCSANOW, &t);
  }
  // The lines the next key answers stay buffered (no line feed flush):
  // keyboard shows them only once raw mode is on, so that a key typed at
  // once is never echoed.
  term::write("ready\n");
  for (;;) {
    std::int32_t key = 0;
    plot::keyboard(key);
    if (key == plot::end_key) {
      term::write_line("end key, " + mode_text());
      return;
    }
    term::write("key " + std::to_string(key) + ", " + mode_text() + "\n");
    if (key == 'q') return;
  }
}

void gin(const char* letter) {
  plot::plot_char_devices = {};
  plot::plot_char_devices[0] = plot::make_letter(letter);
  plot::plot_chan.code = plot::letter_code(plot::plot_char_devices[0]).value_or(0);
  // The crosshair is shown before raw mode is set; a report typed at once
  // must not be echoed, so raw mode is already on when the line that the
  // report answers appears (where restores line mode after each report).
  plot::sys_keyset(1);
  term::write_line("ready");
  for (;;) {
    float x = 0.0f, y = 0.0f;
    std::int32_t key = 0;
    plot::where(x, y, key);
    if (key == plot::end_key) {
      term::write_line("end key, " + mode_text());
      return;
    }
    char buf[128];
    std::snprintf(buf, sizeof buf, "key %d x %.4f y %.4f, %s", key, x, y, mode_text().c_str());
    if (key != 'q') plot::sys_keyset(1);
    term::write_line(buf);
    if (key == 'q') return;
  }
}

void line_then_key() {
  term::write_line("answer?");
  const auto line = term::read_line();
  term::write_line(line ? "line: " + *line : "end of input");
  std::int32_t key = 0;
  plot::keyboard(key);
  term::write_line(key == plot::end_key ? "end key" : "key " + std::to_string(key));
}

// The child sets raw mode and ends by `how`; the parent reports.
void child_ends(const std::string& how) {
  termios before{};
  ::tcgetattr(0, &before);
  term::flush();
  const pid_t pid = ::fork();
  if (pid == 0) {
    plot::sys_keyset(1);
    term::write_line(plot::raw_mode_active() ? "child raw" : "child not raw");
    term::flush();
    if (how == "stop") support::stop_program(support::exit_normal);
    const int sig = how == "INT" ? SIGINT : how == "HUP" ? SIGHUP : SIGTERM;
    ::raise(sig);
    term::write_line("child survived");
    term::flush();
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  termios after{};
  ::tcgetattr(0, &after);
  if (WIFSIGNALED(status)) {
    term::write_line("child ended by signal " + std::to_string(WTERMSIG(status)));
  } else {
    term::write_line("child exited " + std::to_string(WEXITSTATUS(status)));
  }
  const bool same = after.c_lflag == before.c_lflag && after.c_cc[VMIN] == before.c_cc[VMIN] &&
                    after.c_cc[VTIME] == before.c_cc[VTIME];
  term::write_line(same ? "terminal restored" : "terminal NOT restored");
}

}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  const std::string mode = argc > 1 ? argv[1] : "keys";
  if (mode == "keys") {
    keys();
  } else if (mode == "gin") {
    gin(argc > 2 ? argv[2] : "X");
  } else if (mode == "line-then-key") {
    line_then_key();
  } else if (mode == "signal") {
    child_ends(argc > 2 ? argv[2] : "TERM");
  } else if (mode == "stop") {
    child_ends("stop");
  }
  support::stop_program(support::exit_normal);
}
