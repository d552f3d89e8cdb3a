#pragma once
// The arguments of one xyplot call, as the dialogue, the page and the cursor
// loop see them.  Rows and columns are counted from 1 as the callers count
// them; xyplot has checked that every row and column used here lies inside
// the spans.

#include "graph/state.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace graph {

struct Call {
  std::span<float> x;
  std::span<float> y;
  std::int32_t ndim = 0;
  std::int32_t nplot = 0;
  std::span<const std::int32_t> npts;
  std::span<const std::int32_t> style;
  std::span<const std::int32_t> inc;
  std::span<const std::int32_t> mode;
  std::span<std::int32_t> ish;
  std::array<bool, 2>* invert = nullptr;
  std::span<std::int32_t> icolor;
  std::int32_t prompt = 0;
  std::int32_t inter = 0;
  std::string_view xlabel;
  std::string_view ylabel;
  std::string_view title;
  std::string_view devs;
  std::int32_t keep = 0;

  // The data array of an axis.
  std::span<float> data(Axis a) const { return a == x_axis ? x : y; }

  // Row `row` (1..ndim) of column `col` (1..nplot) of an axis's array.
  float& at(Axis a, int row, int col) const {
    return data(a)[static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(ndim) +
                   static_cast<std::size_t>(row - 1)];
  }

  // Control word k of an axis: 0 = row n-3 (length), 1 = row n-2
  // (intervals or decades), 2 = row n-1 (lowest value), 3 = row n (step).
  float& control(Axis a, int k) const { return at(a, ndim - 3 + k, 1); }

  // Column `col` (1..nplot) of an axis's array and every column after it.
  std::span<float> from_column(Axis a, int col) const {
    return data(a).subspan(static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(ndim));
  }

  // Per-curve words from curve `col` on.
  template <typename T>
  static std::span<T> from(std::span<T> words, int col) {
    return words.subspan(static_cast<std::size_t>(col - 1));
  }

  bool inverted(Axis a) const { return (*invert)[static_cast<std::size_t>(a)]; }
};

}  // namespace graph
