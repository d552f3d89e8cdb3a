// Fail-safe rewrites of a FITS file in place.
//
// A rewrite that grows a file (a header growing by a record, the rewrite of
// a plain image into extension form, new maps) goes through one
// FileRewrite: it first extends the file and checks that the space could be
// had, then moves records and writes new ones, remembering how to undo each
// step.  When any step fails, every step done so far is undone in reverse
// order and the file is truncated back, so that it is byte-identical to
// what it was; the failing step's error code is returned.  A rewrite that
// is neither committed nor rolled back when it goes out of scope is rolled
// back.
//
// Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM and SIGHUP are held while a
// rewrite lives.  One that arrives is acted on where the file is whole:
// before a step, between the chunks of a move, at commit and after a
// rollback.  A rewrite under way is then undone, a committed one is
// complete; either way the program ends with status 1 and a fatal message
// saying what became of the file (unless the rewrite leaves signals to its
// caller: see leave_signals_to_caller).
//
// Offsets and sizes are in bytes, 64-bit.  Moves go in large chunks, from
// the end backwards when the destination lies after the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/signal_hold.hpp"

namespace fits {

class FileRewrite {
 public:
  // Starts a rewrite of the file connected to `unit`; remembers its size.
  // When the size cannot be had, every step fails with that error.
  explicit FileRewrite(int unit);
  ~FileRewrite();
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;

  // Size of the file when the rewrite started.
  std::int64_t original_size() const noexcept { return original_size_; }

  // Grows the file to `size` bytes (zeros beyond the old end).  A size not
  // above the current one does nothing.
  std::error_code extend_to(std::int64_t size);

  // Copies the `bytes` bytes at `from` to `to` (the ranges may overlap).
  std::error_code move(std::int64_t from, std::int64_t bytes, std::int64_t to);

  // Writes `data` at `offset`.
  std::error_code write(std::int64_t offset, std::span<const std::byte> data);
  // The same for text (header records).
  std::error_code write(std::int64_t offset, std::string_view text) {
    return write(offset, std::as_bytes(std::span(text.data(), text.size())));
  }

  // Cuts the file to `size` bytes (a size not below the current one does
  // nothing).
  std::error_code truncate_to(std::int64_t size);

  // Writes `bytes` zero bytes at `offset`.
  std::error_code zero(std::int64_t offset, std::int64_t bytes);

  // The rewrite is complete: nothing will be undone.  Ends the program when
  // a held signal has arrived.
  void commit();

  // Undoes every step done so far and truncates the file to its original
  // size.  Returns the first error met while undoing (the file may then
  // differ from the original; nothing more can be done).  Ends the program
  // when a held signal has arrived.
  std::error_code rollback();

  // Signals are held while the rewrite lives but not acted on: one that
  // arrives stays held for a caller that holds signals itself and ends the
  // program where its own, larger change is whole (or, without one, is
  // delivered when the rewrite ends, the file whole).
  void leave_signals_to_caller() noexcept { acts_on_signals_ = false; }

  // The first error of the rewrite (a failed step), if any.
  std::error_code failure() const noexcept { return failure_; }

 private:
  struct Step {
    enum class Kind { extend, move, write, truncate };
    Kind kind = Kind::write;
    std::int64_t from = 0;  // move: source; write: offset
    std::int64_t bytes = 0;
    std::int64_t to = 0;    // move: destination
    // Bytes a step overwrote inside the file as it then was, to put back.
    std::int64_t saved_at = 0;
    std::vector<std::byte> saved;
  };

  std::error_code fail(std::error_code ec);
  std::error_code save_range(std::int64_t offset, std::int64_t bytes, Step& step);
  // Undoes every step; the work of rollback.
  std::error_code undo();
  // When a held signal has arrived: undoes a rewrite still under way, says
  // what became of the file and ends the program with status 1.
  void end_if_interrupted();

  support::SignalHold hold_;  // first: held before any byte moves
  int unit_;
  std::int64_t original_size_ = 0;
  std::int64_t size_ = 0;  // current size as the rewrite sees it
  std::vector<Step> steps_;
  std::error_code failure_;
  std::error_code undo_failure_;  // the first error of the undo, once done
  bool done_ = false;             // committed or undone
  bool committed_ = false;
  bool acts_on_signals_ = true;
};

// Copies `bytes` bytes of `unit` from offset `from` to offset `to` in
// chunks of a few megabytes (from the end backwards when `to` lies after
// `from`).  Not undoable by itself; FileRewrite::move wraps it.  On failure
// returns the error with the move partly done: `moved` then holds how many
// bytes, counted from the end that is copied first, are in place.  With
// `stop_on_signal`, a held signal that has arrived ends the copy between two
// chunks with std::errc::interrupted.
std::error_code copy_bytes(int unit, std::int64_t from, std::int64_t bytes, std::int64_t to,
                           std::int64_t* moved = nullptr, bool stop_on_signal = false);

}  // namespace fits

namespace fits {

// Reports a rewrite that failed: " ERROR:  Error in writing physical
// record" (level -3) and a line with the system's reason and whether the
// file could be put back as it was.
void report_rewrite_failure(std::error_code failure, std::error_code restore);

}  // namespace fits
