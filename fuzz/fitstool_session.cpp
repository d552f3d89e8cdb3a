// fitstool's tests run in process on a fuzzed FITS file and a fuzzed
// dialogue.
//
// Input: byte 0 chooses the test (1 + byte % 17; test 4, the image display,
// is left out), then the bytes of the file "in.fits" up to a line "%%",
// then the typed answers.  A "/" typed becomes "_", so that every file the
// dialogue names lies in the scratch folder.  The plot devices of test 2
// are what the answers make them: the terminals write into the captured
// output (pauses instant), "F" writes "plot.plt", the image display finds
// no pipes.  Every stop (fatal error, end of input, the test's own end)
// ends the input with its status, as the program would end.
//
// Invariants:
// - no crash, no hang, no memory blow-up;
// - a run that ends with status 1 (the test reports a failure, an error or
//   end of input stopped it) leaves "in.fits" byte-identical;
// - every FITS file the run wrote (a changed "in.fits", every new one)
//   indexes again with every map's data inside the file, unless "in.fits"
//   was itself damaged or cut short and it is that file, still cut short.
//
// With FITSTOOL_SESSION_SHOW set, the terminal output of each input goes to
// standard error (for writing seed sessions).
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "display/state.hpp"
#include "fits/index.hpp"
#include "fits/map_info.hpp"
#include "fits/testing.hpp"
#include "fitstool/menu.hpp"
#include "fitstool/testing.hpp"
#include "fuzz/session_folder.hpp"
#include "support/stop.hpp"
#include "support/terminal.hpp"
#include "support/units.hpp"

namespace {

constexpr int check_unit = 20;
constexpr std::size_t record = 2880;
const std::string input_name = "in.fits";

bool show = false;

[[noreturn]] void broken(const char* what, const std::string& detail, int itest) {
  std::fprintf(stderr, "fitstool_session: test %d: %s %s\n", itest, what, detail.c_str());
  std::abort();
}

bool indexes_whole(const std::string& name);

// Whether a file indexes with every map's header ended and every map's data
// inside the file, the file a whole number of records.  Runs in a fresh
// state of its own; a stop while indexing counts as not whole.
bool whole_fits_file(const std::string& name) {
  // The index may ask whether to go on after a possible error ("C").
  fits::reset_for_tests();
  fuzz_session::start_input(std::string(16, '\n'));
  bool whole = false;
  try {
    whole = indexes_whole(name);
  } catch (const support::StopRequested&) {
  }
  fuzz_session::end_input();
  return whole;
}

bool indexes_whole(const std::string& name) {
  support::OpenRequest request{name, support::FileStatus::old, support::AccessMode::read_only,
                               static_cast<int>(record)};
  if (support::open_unit(check_unit, request)) return false;
  fits::get_fits_info(check_unit);
  bool whole = true;
  const int maps = fits::fitsfacts_integer4[check_unit].map_count;
  for (int k = 0; k <= maps && k <= fits::max_maps; ++k) {
    const auto map = fits::map_info(check_unit, k);
    if (!map) continue;  // a primary header that is not indexed as a map
    if (map->truncated || map->header_damaged || map->present_bytes != map->data_bytes) {
      if (show) {
        std::fprintf(stderr, "%s map %d: truncated %d, header damaged %d, %lld of %lld bytes\n",
                     name.c_str(), k, map->truncated, map->header_damaged,
                     static_cast<long long>(map->present_bytes),
                     static_cast<long long>(map->data_bytes));
      }
      whole = false;
    }
  }
  (void)support::close_unit(check_unit);
  std::error_code ec;
  const auto size = std::filesystem::file_size(fuzz_session::folder() / name, ec);
  return whole && !ec && size % record == 0;
}

// Every state of the program back at its start: the FITS index and the
// program's own records (support and plot are reset with each dialogue),
// and the image display's records, zero at program start.
void reset_program_state() {
  fits::reset_for_tests();
  fitstool::reset_for_tests();
  display::saofacts_integer2 = {};
  display::saofacts_integer4 = {};
  display::saofacts_real4 = {};
  display::ch_tvfacts = {};
}

bool looks_like_fits(const std::string& bytes) { return bytes.rfind("SIMPLE  =", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_session::enter_scratch_folder("fitstool_session");
  // Files of a fuzzed session stay small: the system refuses a file beyond
  // 64 MiB (EFBIG, as a full disk would), so an answer asking for a huge
  // new file runs the program's failure path instead of a slow write.  (The
  // signal is ignored at the first input: libFuzzer installs its own
  // handler after this.)
  rlimit size{};
  if (getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = std::min<rlim_t>(size.rlim_max, rlim_t{64} << 20);
    setrlimit(RLIMIT_FSIZE, &size);
  }
  show = std::getenv("FITSTOOL_SESSION_SHOW") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool size_signal_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)size_signal_ignored;
  if (size < 1) return 0;
  const int itest = 1 + data[0] % 17;
  if (itest == 4) return 0;  // the image display: a test of its own
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find("\n%%\n");
  const std::string original(rest.substr(0, split));
  std::string answers(split == std::string_view::npos ? "" : rest.substr(split + 4));
  for (char& c : answers) {
    if (c == '/') c = '_';
  }

  fuzz_session::empty_scratch_folder();
  reset_program_state();
  fuzz_session::put_file(input_name, original);
  fuzz_session::start_input(answers);

  int status = 0;
  try {
    fitstool::run_test(itest);
  } catch (const support::StopRequested& stop) {
    status = stop.status;
  } catch (const std::bad_alloc&) {
    status = 1;  // the program says "Not enough memory" and ends with 1
  }
  const std::string screen = support::terminal::take_output();
  if (show) std::fprintf(stderr, "== test %d, status %d\n%s\n", itest, status, screen.c_str());
  fuzz_session::end_input();

  const std::string after = fuzz_session::file_bytes(input_name);
  const bool changed = after != original;
  if (status != 0 && changed) broken("a failed run changed the input file", "", itest);

  // Whether the input was whole, asked only when it matters (its copy
  // indexed beside it).
  const auto was_whole = [&] {
    const std::string copy = "input-before-the-run";
    fuzz_session::put_file(copy, original);
    const bool whole = looks_like_fits(original) && whole_fits_file(copy);
    std::filesystem::remove(fuzz_session::folder() / copy);
    return whole;
  };
  std::vector<std::string> written;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz_session::folder(), ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name == input_name ? !changed : name.rfind("fort.", 0) == 0) continue;
    const std::string head = name == input_name ? after.substr(0, 9) : fuzz_session::file_head(name, 9);
    if (looks_like_fits(head)) written.push_back(name);
  }
  for (const std::string& name : written) {
    // A cut-short input stays cut short when only its pixels change.
    if (name == input_name && !was_whole()) continue;
    if (!whole_fits_file(name)) broken("a file written is not whole:", name, itest);
  }
  return 0;
}
