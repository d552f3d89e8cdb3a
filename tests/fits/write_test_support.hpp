// Helpers shared by the tests of the FITS writers: a session whose files
// live in a fresh folder, short ways to run the write branch of openfits,
// and the fault loop that fails the units' write seam at each call in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fits/index.hpp"
#include "fits/open_write.hpp"
#include "support/units.hpp"
#include "tests/fits/fits_fixture.hpp"
#include "tests/fits/fits_session.hpp"

namespace write_testing {

// Cards, whole records of cards and single records, as text.
using fixture::raw_card;
using fixture::record_text;
using fixture::records_text;

struct WriteResult {
  std::int32_t old = 0;
  std::int32_t nmaps = 0, nplanes = 0, ncols = 0, nrows = 0, ierr = 0;
  std::string format;
};

class WriteSession : public fits_testing::FitsSession {
 protected:
  void TearDown() override {
    support::inject_write_failure(0);
    FitsSession::TearDown();
  }

  // The write branch of openfits on unit `lu`, as the frame calls it.
  WriteResult write_open(int lu, const std::string& name, std::int32_t mapn, std::int32_t planen,
                         std::int32_t nmaps, std::int32_t nplanes, std::int32_t ncols,
                         std::int32_t nrows, std::string format) {
    WriteResult r;
    r.nmaps = nmaps;
    r.nplanes = nplanes;
    r.ncols = ncols;
    r.nrows = nrows;
    support::FixedText<3> f(format);
    const bool exists = std::filesystem::exists(dir_ / name);
    fits::openfits_write(lu, r.old, name, exists, mapn, planen, r.nmaps, r.nplanes, r.ncols,
                         r.nrows, f, r.ierr);
    r.format = f.str();
    return r;
  }

  // Connects an existing file on `lu` and indexes it.
  void open_indexed(int lu, const std::string& name) {
    connect(lu, name);
    fits::get_fits_info(lu);
  }

  void expect_verified(const std::string& name) { EXPECT_VERIFIED(dir_ / name); }

  // Runs `body` with the N-th write of the units failing, for N = 1, 2, ...
  // until a run no longer reaches the failure.  `check(ierr, reached)` judges
  // each run; `reset` puts the files back before the next.  Returns how many
  // runs met the failure.  A failing write first lands `partial` of its
  // bytes, as on a disk that fills up in the middle of a write.
  int fault_loop(const std::function<void()>& reset, const std::function<std::int32_t()>& body,
                 const std::function<void(std::int32_t ierr, int n)>& check,
                 std::size_t partial = 0) {
    int failed_runs = 0;
    for (int n = 1; n < 10000; ++n) {
      reset();
      screen();
      support::inject_write_failure(n, false, partial);
      const std::int32_t ierr = body();
      const bool reached = support::write_seam_calls() >= n;
      support::inject_write_failure(0);
      check(ierr, n);
      if (ierr != 0) ++failed_runs;
      if (!reached) break;
    }
    return failed_runs;
  }
};

}  // namespace write_testing
