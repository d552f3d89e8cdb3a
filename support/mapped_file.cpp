// The mappings and their SIGBUS guard.
//
// The guard keeps a small table of the live mappings.  The programs map
// files from one thread only, and a fault can only come from reading a
// mapping, never while the table is being changed; the table's fields are
// still lock-free atomics, so that the handler reads whole values.
#include "support/mapped_file.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace support {
namespace {

struct Slot {
  std::atomic<std::uintptr_t> begin{0};  // 0: free
  std::atomic<std::size_t> length{0};
  std::atomic<bool> lost{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// One mapping a unit, and a few to spare.
std::array<Slot, 128> slots;

std::uintptr_t page_size = 4096;
struct sigaction previous_action {};

// Hands a SIGBUS that is not ours to whoever had it before.
void pass_on(int sig, siginfo_t* info, void* context) {
  if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
    previous_action.sa_sigaction(sig, info, context);
    return;
  }
  if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
    previous_action.sa_handler(sig);
    return;
  }
  // The system's own action: the program ends with the signal as it would
  // have without the guard.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
}

void on_bus_error(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& s : slots) {
    const std::uintptr_t begin = s.begin.load();
    const std::size_t length = s.length.load();
    if (begin == 0 || at < begin || at - begin >= length) continue;
    // The file ends before this page now: zeros from here to the end of the
    // mapping (the rest of it lies beyond the end too).
    const std::uintptr_t page = at & ~(page_size - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), begin + length - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    s.lost.store(true);
    return;
  }
  pass_on(sig, info, context);
}

bool guard_installed() {
  static const bool installed = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return false;
    page_size = static_cast<std::uintptr_t>(size);
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previous_action) == 0;
  }();
  return installed;
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::map(int fd, std::int64_t length) {
  if (length <= 0 || static_cast<std::uint64_t>(length) > std::numeric_limits<std::size_t>::max() / 2 ||
      !guard_installed())
    return nullptr;
  int free_slot = -1;
  for (std::size_t k = 0; k < slots.size() && free_slot < 0; ++k)
    if (slots[k].begin.load() == 0) free_slot = static_cast<int>(k);
  if (free_slot < 0) return nullptr;
  const auto n = static_cast<std::size_t>(length);
  void* p = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  Slot& s = slots[static_cast<std::size_t>(free_slot)];
  s.lost.store(false);
  s.length.store(n);
  s.begin.store(reinterpret_cast<std::uintptr_t>(p));
  return std::unique_ptr<MappedFile>(new MappedFile(static_cast<std::byte*>(p), n, free_slot));
}

MappedFile::~MappedFile() {
  Slot& s = slots[static_cast<std::size_t>(slot_)];
  s.begin.store(0);
  s.length.store(0);
  ::munmap(begin_, length_);
}

bool MappedFile::lost_bytes() const noexcept { return slots[static_cast<std::size_t>(slot_)].lost.load(); }

}  // namespace support
