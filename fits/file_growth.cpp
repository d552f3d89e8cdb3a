#include "fits/file_growth.hpp"

#include <algorithm>
#include <string>

#include "support/messages.hpp"
#include "support/signal_hold.hpp"
#include "support/units.hpp"

namespace fits {
namespace {

constexpr std::int64_t chunk_bytes = 2880 * 1024;  // about 3 MB, whole records

// A unit that may not be written (opened for reading only) refuses before
// any byte is touched: such a failed step has nothing to undo.
bool touched_nothing(std::error_code ec) {
  return ec == std::errc::bad_file_descriptor;
}

}  // namespace

std::error_code copy_bytes(int unit, std::int64_t from, std::int64_t bytes, std::int64_t to,
                           std::int64_t* moved, bool stop_on_signal) {
  if (moved) *moved = 0;
  if (bytes <= 0 || from == to) {
    if (moved) *moved = std::max<std::int64_t>(bytes, 0);
    return {};
  }
  std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(bytes, chunk_bytes)));
  const bool backwards = to > from;  // copy the end first so nothing is overwritten unread
  std::int64_t done = 0;
  while (done < bytes) {
    if (stop_on_signal && done > 0 && support::SignalHold::arrived() != 0)
      return std::make_error_code(std::errc::interrupted);
    const std::int64_t n = std::min(chunk_bytes, bytes - done);
    const std::int64_t offset = backwards ? bytes - done - n : done;
    const std::span<std::byte> chunk(buffer.data(), static_cast<std::size_t>(n));
    if (auto ec = support::read_at(unit, from + offset, chunk)) return ec;
    if (auto ec = support::write_at(unit, to + offset, chunk)) {
      // The failed write may have reached part of this chunk's own source;
      // put the chunk back where it came from.
      (void)support::write_at(unit, from + offset, chunk);
      return ec;
    }
    done += n;
    if (moved) *moved = done;
  }
  return {};
}

FileRewrite::FileRewrite(int unit) : unit_(unit) {
  if (auto ec = support::unit_size(unit_, original_size_)) failure_ = ec;
  size_ = original_size_;
}

FileRewrite::~FileRewrite() {
  // No program end from here: a signal still held is delivered as usual
  // when the hold ends, with the file put back.
  if (!done_) (void)undo();
}

std::error_code FileRewrite::fail(std::error_code ec) {
  if (!failure_) failure_ = ec;
  return ec;
}

std::error_code FileRewrite::save_range(std::int64_t offset, std::int64_t bytes, Step& step) {
  // Only bytes that exist now need to be put back; what lies beyond the
  // current end goes with the final truncation.
  const std::int64_t end = std::min(offset + bytes, size_);
  step.saved_at = offset;
  if (end <= offset) return {};
  step.saved.resize(static_cast<std::size_t>(end - offset));
  return support::read_at(unit_, offset, step.saved);
}

void FileRewrite::end_if_interrupted() {
  if (!acts_on_signals_ || support::SignalHold::arrived() == 0) return;
  const std::string file = support::unit_name(unit_);
  std::string fate;
  if (committed_) {
    fate = "the change to " + file + " was completed first";
  } else if (const std::error_code ec = done_ ? undo_failure_ : undo()) {
    fate = "the change to " + file + " could not be undone: " + ec.message();
  } else {
    fate = "the change to " + file + " was undone; the file is as it was";
  }
  support::end_if_signal_arrived(fate);
}

std::error_code FileRewrite::extend_to(std::int64_t size) {
  end_if_interrupted();
  if (failure_ || done_) return failure_ ? failure_ : std::make_error_code(std::errc::invalid_argument);
  if (size <= size_) return {};
  Step step;
  step.kind = Step::Kind::extend;
  step.bytes = size_;  // the size to go back to
  if (auto ec = support::extend_unit(unit_, size)) return fail(ec);
  steps_.push_back(std::move(step));
  size_ = size;
  return {};
}

std::error_code FileRewrite::move(std::int64_t from, std::int64_t bytes, std::int64_t to) {
  end_if_interrupted();
  if (failure_ || done_) return failure_ ? failure_ : std::make_error_code(std::errc::invalid_argument);
  if (bytes <= 0 || from == to) return {};
  Step step;
  step.kind = Step::Kind::move;
  step.from = from;
  step.to = to;
  step.bytes = 0;
  // The part of the destination outside the source is lost by the move:
  // keep what lies there now.
  std::int64_t keep_at = to;
  std::int64_t keep_end = to + bytes;
  if (to > from)
    keep_at = std::max(to, from + bytes);
  else
    keep_end = std::min(to + bytes, from);
  if (auto ec = save_range(keep_at, keep_end - keep_at, step)) return fail(ec);
  std::int64_t moved = 0;
  const auto ec = copy_bytes(unit_, from, bytes, to, &moved, acts_on_signals_);
  if (moved == 0 && touched_nothing(ec)) return fail(ec);
  // Record what was moved, from the end that went first, so that rollback
  // copies exactly that back.
  if (to > from) {
    step.from = from + bytes - moved;
    step.to = to + bytes - moved;
  }
  step.bytes = moved;
  steps_.push_back(std::move(step));
  size_ = std::max(size_, to + bytes);
  if (ec == std::errc::interrupted) end_if_interrupted();
  if (ec) return fail(ec);
  return {};
}

std::error_code FileRewrite::write(std::int64_t offset, std::span<const std::byte> data) {
  end_if_interrupted();
  if (failure_ || done_) return failure_ ? failure_ : std::make_error_code(std::errc::invalid_argument);
  if (data.empty()) return {};
  Step step;
  step.kind = Step::Kind::write;
  step.from = offset;
  step.bytes = static_cast<std::int64_t>(data.size());
  if (auto ec = save_range(offset, step.bytes, step)) return fail(ec);
  const auto ec = support::write_at(unit_, offset, data);
  if (touched_nothing(ec)) return fail(ec);
  steps_.push_back(std::move(step));
  size_ = std::max(size_, offset + static_cast<std::int64_t>(data.size()));
  if (ec) return fail(ec);
  return {};
}

std::error_code FileRewrite::truncate_to(std::int64_t size) {
  end_if_interrupted();
  if (failure_ || done_) return failure_ ? failure_ : std::make_error_code(std::errc::invalid_argument);
  if (size >= size_) return {};
  Step step;
  step.kind = Step::Kind::truncate;
  if (auto ec = save_range(size, size_ - size, step)) return fail(ec);
  const auto ec = support::truncate_unit(unit_, size);
  if (touched_nothing(ec)) return fail(ec);
  steps_.push_back(std::move(step));
  size_ = size;
  if (ec) return fail(ec);
  return {};
}

std::error_code FileRewrite::zero(std::int64_t offset, std::int64_t bytes) {
  const std::vector<std::byte> zeros(static_cast<std::size_t>(std::min(bytes, chunk_bytes)));
  for (std::int64_t done = 0; done < bytes;) {
    const std::int64_t n = std::min(chunk_bytes, bytes - done);
    if (auto ec = write(offset + done, std::span(zeros.data(), static_cast<std::size_t>(n))))
      return ec;
    done += n;
  }
  return {};
}

void FileRewrite::commit() {
  done_ = true;
  committed_ = true;
  steps_.clear();
  end_if_interrupted();
}

std::error_code FileRewrite::rollback() {
  const std::error_code ec = undo();
  end_if_interrupted();
  return ec;
}

std::error_code FileRewrite::undo() {
  if (done_) return {};
  done_ = true;
  std::error_code first;
  auto note = [&first](std::error_code ec) {
    if (ec && !first) first = ec;
  };
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    Step& s = *it;
    switch (s.kind) {
      case Step::Kind::extend:
        note(support::truncate_unit(unit_, s.bytes));
        break;
      case Step::Kind::move:
        note(copy_bytes(unit_, s.to, s.bytes, s.from));
        if (!s.saved.empty()) note(support::write_at(unit_, s.saved_at, s.saved));
        break;
      case Step::Kind::write:
      case Step::Kind::truncate:
        if (!s.saved.empty()) note(support::write_at(unit_, s.saved_at, s.saved));
        break;
    }
  }
  steps_.clear();
  std::int64_t now = 0;
  if (!support::unit_size(unit_, now) && now != original_size_)
    note(support::truncate_unit(unit_, original_size_));
  undo_failure_ = first;
  return first;
}

}  // namespace fits

namespace fits {

void report_rewrite_failure(std::error_code failure, std::error_code restore) {
  support::error(-3, "Error in writing physical record");
  if (!restore)
    support::message(failure.message() + "; the file was left unchanged");
  else
    support::message(failure.message() + "; the file could not be restored: " +
                     restore.message());
}

}  // namespace fits
