// A small program for the end-to-end harness's own tests.  It reads
// commands, one a line, and answers each:
//   write NAME TEXT   writes TEXT as one line to file NAME (unit 20), prints "wrote NAME"
//   read NAME         prints every line of file NAME, each after "> "
//   keys              when standard input is a terminal: raw mode, then prints
//                     "key N" for each byte until "q" (or end of input)
//   err TEXT          writes TEXT to standard error
//   exit N            stops with status N
//   fatal TEXT        error level -4 with TEXT (stops with status 1)
//   pause TEXT        error level -2 with TEXT (waits for a line), then "resumed"
//   hang              never ends (for the timeout test)
//   anything else     prints "echo: " and the line
// At end of input it prints "end" and stops with status 0.
#include <string>

#include <termios.h>
#include <unistd.h>

#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace term = support::terminal;

namespace {

void keys() {
  if (!term::input_is_tty()) {
    term::write_line("not a terminal");
    return;
  }
  termios saved{};
  ::tcgetattr(0, &saved);
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(0, TCSANOW, &raw);
  const int handle = support::register_cleanup([saved] { ::tcsetattr(0, TCSANOW, &saved); });
  term::write_line("raw");
  for (;;) {
    const int c = term::read_byte();
    if (c < 0 || c == 'q') break;
    term::write_line("key " + std::to_string(c));
  }
  ::tcsetattr(0, TCSANOW, &saved);
  support::unregister_cleanup(handle);
  term::write_line("cooked");
}

}  // namespace

int main() {
  support::start_program();
  for (;;) {
    const std::optional<std::string> line = term::read_line();
    if (!line) break;
    const std::string& l = *line;
    if (l.rfind("write ", 0) == 0) {
      const std::string rest = l.substr(6);
      const std::size_t sp = rest.find(' ');
      const std::string name = rest.substr(0, sp);
      support::OpenRequest req;
      req.name = name;
      req.status = support::FileStatus::replace;
      std::error_code ec = support::open_unit(20, req);
      if (!ec) ec = support::write_line(20, sp == std::string::npos ? "" : rest.substr(sp + 1));
      if (!ec) ec = support::close_unit(20);
      term::write_line(ec ? "cannot write " + name + ": " + ec.message() : "wrote " + name);
    } else if (l.rfind("read ", 0) == 0) {
      support::OpenRequest req;
      req.name = l.substr(5);
      req.status = support::FileStatus::old;
      req.access = support::AccessMode::read_only;
      if (std::error_code ec = support::open_unit(21, req)) {
        term::write_line("cannot read " + req.name + ": " + ec.message());
        continue;
      }
      while (auto text = support::read_line(21)) term::write_line("> " + *text);
      support::close_unit(21);
    } else if (l == "keys") {
      keys();
    } else if (l.rfind("err ", 0) == 0) {
      const std::string text = l.substr(4) + "\n";
      term::flush();
      (void)!::write(2, text.data(), text.size());
    } else if (l.rfind("exit ", 0) == 0) {
      support::stop_program(std::stoi(l.substr(5)));
    } else if (l.rfind("fatal ", 0) == 0) {
      support::error(-4, l.substr(6));
      term::write_line("not reached");
    } else if (l.rfind("pause ", 0) == 0) {
      support::error(-2, l.substr(6));
      term::write_line("resumed");
    } else if (l == "hang") {
      term::flush();
      for (;;) ::pause();
    } else {
      term::write_line("echo: " + l);
    }
  }
  term::write_line("end");
  support::stop_program(0);
}
