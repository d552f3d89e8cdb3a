// Value lists and their end markers.
#include "support/value_lists.hpp"

#include <algorithm>
#include <cstring>

namespace support {

namespace {

// How many leading elements the counts may look at: never more than the
// array holds.
int limit(std::size_t size, int nmax) noexcept {
  // A zero or negative nmax gives 0, so nothing is read; otherwise the array size caps the scan,
  // e.g. size 3 with nmax 10 gives 3.
  if (nmax <= 0) return 0;
  return static_cast<int>(std::min<std::size_t>(size, static_cast<std::size_t>(nmax)));
}

}  // namespace

void setend(float& x) noexcept { x = end_marker; }

int endlin(float x) noexcept { return x == end_marker ? 1 : 0; }

// The index of the first marker is also the count of elements before it; with no marker in the
// first n, the count is n.
int nel(std::span<const float> a, int nmax) noexcept {
  const int n = limit(a.size(), nmax);
  for (int k = 0; k < n; ++k) {
    if (a[static_cast<std::size_t>(k)] == end_marker) return k;
  }
  return n;
}

void isetend(std::int32_t& i) noexcept { i = int_end_marker; }

int iendlin(std::int32_t i) noexcept { return i == int_end_marker ? 1 : 0; }

int inel(std::span<const std::int32_t> a, int nmax) noexcept {
  const int n = limit(a.size(), nmax);
  for (int k = 0; k < n; ++k) {
    if (a[static_cast<std::size_t>(k)] == int_end_marker) return k;
  }
  return n;
}

bool is_end_marker_first_half(const double& x) noexcept {
  float first;
  // memcpy reads the element's first four bytes, in memory order, as a float.
  std::memcpy(&first, &x, sizeof first);
  return first == end_marker;
}

void setend_first_half(double& x) noexcept {
  const float marker = end_marker;
  std::memcpy(&x, &marker, sizeof marker);
}

// The same scan as nel, but each double is tested only by its first four bytes, so the other four
// may hold anything.
int neld(std::span<const double> a, int nmax) noexcept {
  const int n = limit(a.size(), nmax);
  for (int k = 0; k < n; ++k) {
    if (is_end_marker_first_half(a[static_cast<std::size_t>(k)])) return k;
  }
  return n;
}

}  // namespace support
