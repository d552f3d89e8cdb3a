// The PostScript print file of a colplot run, byte for byte: one page with
// fourteen curves that use every line style, line type and marker symbol,
// pen widths of one to three digits and symbols of several heights, on
// negative and positive values.  The bytes are those of the print file as
// the writer wrote it line by line, kept in tests/e2e/golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/colplot_e2e_common.hpp"

namespace {

using namespace colplot_e2e;

std::string golden(const std::string& name) {
  std::ifstream in(std::filesystem::path(E2E_SOURCE_DIR) / "tests" / "e2e" / "golden" / name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A header line and 40 rows of 15 columns, every value a whole number of
// quarters (exact in every form it passes through).
std::string styles_data() {
  std::string text = "x";
  for (int k = 2; k <= 15; ++k) text += " c" + std::to_string(k);
  text += "\n";
  for (int i = 0; i < 40; ++i) {
    for (int k = 1; k <= 15; ++k) {
      const int quarters = k == 1 ? -150 + i * 9
                                  : (k - 8) * 14 + ((i * 7 + k * 13) % 23) * 4 - 44 + i % 4;
      char word[32];
      std::snprintf(word, sizeof word, "%s%.2f", k == 1 ? "" : " ", quarters / 4.0);
      text += word;
    }
    text += "\n";
  }
  return text;
}

TEST(ColplotPostScript, EveryCurveStyleAndSymbolByteForByte) {
  E2E_REQUIRE("colplot");
  const Files files = {{"d", styles_data()},
                       {"xyplot_setup.dat", golden("colplot_styles_setup.dat")}};
  const e2e::RunResult r = colplot(
      files, "1\nd\n1\n1 1 1 1 1 1 1 1 1 1 1 1 1 1\n2 3 4 5 6 7 8 9 10 11 12 13 14 15\n\nA\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string expected = golden("colplot_styles.rpl");
  const std::string got = r.file("vect.rpl");
  ASSERT_EQ(got.size(), expected.size());
  // The first differing line, so that a fault shows where it lies.
  std::size_t at = 0;
  while (at < got.size() && got[at] == expected[at]) ++at;
  if (at < got.size()) {
    const std::size_t start = expected.rfind('\n', at) + 1;
    const auto line = std::count(expected.begin(), expected.begin() + static_cast<long>(at), '\n');
    ADD_FAILURE() << "line " << line + 1 << ": expected \"" << expected.substr(start, expected.find('\n', at) - start)
                  << "\", got \"" << got.substr(start, got.find('\n', at) - start) << "\"";
  }
}

}  // namespace
