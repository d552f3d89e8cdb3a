// fitstool with the units' seam set from the command line, for end-to-end
// runs in which one kind of file operation fails or is slowed down:
//
//   fitstool_seam fail:KIND:N:ERRNO[:UNIT] ...  the Nth call of KIND (on
//                                         unit UNIT only, when given) fails
//                                         with ERRNO (a number)
//   fitstool_seam delay:KIND:MICROSECONDS each call of KIND waits first
//   fitstool_seam signal:KIND:N:SIGNAL[:UNIT]  the Nth call of KIND (on
//                                         unit UNIT only, when given) first
//                                         sends SIGNAL (a number) to the
//                                         program
//   fitstool_seam display-wait:MILLISECONDS  a write to the image display
//                                         waits this long for room
//
// KIND is open, read, write, extend, truncate, sync, rename, remove or
// permissions.  At exit it writes "seam calls: C" to standard error, C the
// calls of the kind of the last "fail:" seen: a run with C < N never reached
// the fault.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "display/pipes.hpp"
#include "fitstool/menu.hpp"
#include "support/messages.hpp"
#include "support/stop.hpp"
#include "support/units.hpp"

namespace {

std::optional<support::FileOp> counted;

void report_calls() {
  if (counted) std::fprintf(stderr, "seam calls: %d\n", support::seam_calls(*counted));
}

std::optional<support::FileOp> kind_of(std::string_view name) {
  constexpr std::string_view names[] = {"open", "read",   "write",  "extend",     "truncate",
                                        "sync", "rename", "remove", "permissions"};
  for (int i = 0; i < support::file_op_kinds; ++i) {
    if (names[i] == name) return static_cast<support::FileOp>(i);
  }
  return std::nullopt;
}

// The fields of "a:b:c:d".
std::vector<std::string> fields(const std::string& arg) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t colon; (colon = arg.find(':', from)) != std::string::npos; from = colon + 1) {
    out.push_back(arg.substr(from, colon - from));
  }
  out.push_back(arg.substr(from));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  support::start_program();
  for (int i = 1; i < argc; ++i) {
    const auto f = fields(argv[i]);
    const auto kind = f.size() >= 3 ? kind_of(f[1]) : std::nullopt;
    if (kind && f[0] == "fail" && (f.size() == 4 || f.size() == 5)) {
      std::optional<int> unit;
      if (f.size() == 5) unit = std::atoi(f[4].c_str());
      support::inject_failure(*kind, std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), false, 0,
                              unit);
      counted = kind;
    } else if (kind && f[0] == "signal" && (f.size() == 4 || f.size() == 5)) {
      std::optional<int> unit;
      if (f.size() == 5) unit = std::atoi(f[4].c_str());
      support::inject_signal(*kind, std::atoi(f[2].c_str()), std::atoi(f[3].c_str()), unit);
    } else if (kind && f[0] == "delay" && f.size() == 3) {
      support::set_seam_delay(*kind, std::chrono::microseconds(std::atoll(f[2].c_str())));
    } else if (f[0] == "display-wait" && f.size() == 2) {
      display::testing::set_wait_limit(std::chrono::milliseconds(std::atoll(f[1].c_str())));
    } else {
      std::fprintf(stderr, "fitstool_seam: cannot use %s\n", argv[i]);
      return 2;
    }
  }
  std::atexit(report_calls);
  try {
    fitstool::run_fitstool();
  } catch (const std::bad_alloc&) {
    support::error(-4, "Not enough memory for this request");
  }
  support::stop_program(support::exit_fatal);
}
