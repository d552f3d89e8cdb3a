// The turn kernels against the pixel mapping of each turn, for every stored
// pixel width, whole planes and bands of output rows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "fitstool/rotations.hpp"

namespace {

using fitstool::Turn;

// Input pixel (x, y) (from 1) of the output pixel (X, Y) of each turn.
void source_of(Turn turn, std::int64_t ncol, std::int64_t nrow, std::int64_t X, std::int64_t Y,
               std::int64_t& x, std::int64_t& y) {
  switch (turn) {
    case Turn::clockwise: x = ncol + 1 - Y; y = X; break;
    case Turn::counterclockwise: x = Y; y = nrow + 1 - X; break;
    case Turn::half: x = ncol + 1 - X; y = nrow + 1 - Y; break;
  }
}

// Pixels whose bytes all differ, so that a byte out of place shows.
std::vector<std::byte> numbered(std::int64_t pixels, int width) {
  std::vector<std::byte> v(static_cast<std::size_t>(pixels * width));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::byte>((i * 7 + i / 251) & 0xFF);
  return v;
}

// The turned plane, pixel by pixel from the mapping.
std::vector<std::byte> reference_turn(const std::vector<std::byte>& in, std::int64_t ncol,
                                      std::int64_t nrow, int width, Turn turn) {
  const auto size = fitstool::turned_size(turn, ncol, nrow);
  std::vector<std::byte> want(in.size());
  for (std::int64_t Y = 1; Y <= size.rows; ++Y)
    for (std::int64_t X = 1; X <= size.columns; ++X) {
      std::int64_t x = 0, y = 0;
      source_of(turn, ncol, nrow, X, Y, x, y);
      std::memcpy(&want[static_cast<std::size_t>(((Y - 1) * size.columns + X - 1) * width)],
                  &in[static_cast<std::size_t>(((y - 1) * ncol + x - 1) * width)],
                  static_cast<std::size_t>(width));
    }
  return want;
}

// The turned plane made by the kernel in bands of `band` output rows (the
// last one shorter); a half turn gets only the input rows each band needs.
std::vector<std::byte> turn_in_bands(const std::vector<std::byte>& in, std::int64_t ncol,
                                     std::int64_t nrow, int width, Turn turn, std::int64_t band) {
  const auto size = fitstool::turned_size(turn, ncol, nrow);
  std::vector<std::byte> banded(in.size());
  const std::int64_t row_bytes = size.columns * width;
  for (std::int64_t r = 0; r < size.rows; r += band) {
    const std::int64_t n = std::min(band, size.rows - r);
    std::span<std::byte> part(banded.data() + r * row_bytes, static_cast<std::size_t>(n * row_bytes));
    if (turn == Turn::half) {
      const std::span<const std::byte> rows(in.data() + (nrow - r - n) * ncol * width,
                                            static_cast<std::size_t>(n * ncol * width));
      fitstool::turn_pixels(rows, ncol, n, width, turn, 0, n, part);
    } else {
      fitstool::turn_pixels(in, ncol, nrow, width, turn, r, n, part);
    }
  }
  return banded;
}

TEST(TurnPixels, TheThreeByTwoExample) {
  // Row 1: a b c, row 2: d e f.
  const std::string in = "abcdef";
  const auto bytes = [](const std::string& s) {
    std::vector<std::byte> v(s.size());
    std::memcpy(v.data(), s.data(), s.size());
    return v;
  };
  const struct {
    Turn turn;
    std::string rows;
  } cases[] = {{Turn::clockwise, "cfbead"}, {Turn::counterclockwise, "daebfc"}, {Turn::half, "fedcba"}};
  for (const auto& c : cases) {
    std::vector<std::byte> out(6);
    fitstool::turn_pixels(bytes(in), 3, 2, 1, c.turn, 0, fitstool::turned_size(c.turn, 3, 2).rows, out);
    EXPECT_EQ(out, bytes(c.rows)) << static_cast<int>(c.turn);
  }
}

TEST(TurnPixels, EveryWidthEveryTurnWholeAndInBands) {
  for (const int width : {1, 2, 4, 8}) {
    for (const Turn turn : {Turn::clockwise, Turn::half, Turn::counterclockwise}) {
      // Sizes around the kernel's squares of 8, and a single row or column.
      for (const auto& [ncol, nrow] : {std::pair<std::int64_t, std::int64_t>{1, 1}, {1, 70}, {70, 1},
                                      {63, 65}, {130, 67}}) {
        const auto in = numbered(ncol * nrow, width);
        const auto size = fitstool::turned_size(turn, ncol, nrow);
        const auto want = reference_turn(in, ncol, nrow, width, turn);
        std::vector<std::byte> whole(in.size());
        fitstool::turn_pixels(in, ncol, nrow, width, turn, 0, size.rows, whole);
        ASSERT_EQ(whole, want) << width << " " << static_cast<int>(turn) << " " << ncol << "x" << nrow;
        const auto banded = turn_in_bands(in, ncol, nrow, width, turn, 3);
        ASSERT_EQ(banded, want) << "bands " << width << " " << static_cast<int>(turn);
      }
    }
  }
}

TEST(TurnPixels, RandomSizesAndBandsAgainstTheMapping) {
  // Sizes on both sides of the kernel's 8-pixel squares and 256-column
  // blocks, mostly odd, each turned in bands of a random height.
  std::mt19937 gen(20261212);
  std::uniform_int_distribution<std::int64_t> side(1, 300), band(1, 80);
  for (int round = 0; round < 40; ++round) {
    const std::int64_t ncol = side(gen) | 1, nrow = side(gen) | (round & 1);
    for (const int width : {1, 2, 4, 8}) {
      const auto in = numbered(ncol * nrow, width);
      for (const Turn turn : {Turn::clockwise, Turn::half, Turn::counterclockwise}) {
        const std::int64_t b = band(gen);
        ASSERT_EQ(turn_in_bands(in, ncol, nrow, width, turn, b),
                  reference_turn(in, ncol, nrow, width, turn))
            << width << " " << static_cast<int>(turn) << " " << ncol << "x" << nrow << " bands of "
            << b;
      }
    }
  }
}

}  // namespace
