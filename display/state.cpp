// The display state records (see state.hpp).
#include "display/state.hpp"

namespace display {

SaofactsInteger2 saofacts_integer2;
SaofactsInteger4 saofacts_integer4;
SaofactsReal4 saofacts_real4;
ChTvfacts ch_tvfacts;

MapPlacement placement_of(int k) noexcept {
  // Any number outside 1-16 yields an all-zero placement.
  if (!is_display_map(k)) return {};
  const auto i = static_cast<std::size_t>(k - 1);
  // The cast and modulo keep j within 0-3 whatever the slot holds; slot 5 gives 1.
  const auto j = static_cast<std::size_t>(saofacts_integer4.slot) % slot_count;
  const SaofactsInteger2& s = saofacts_integer2;
  return {s.x0[i], s.y1[i], s.nx[i], s.ny[i], saofacts_integer4.xorg[i][j],
          saofacts_integer4.yorg[i][j]};
}

FrameSize frame_size_of(std::int32_t configuration) noexcept {
  static constexpr FrameSize sizes[13] = {
      {512, 512},   {800, 800},   {1024, 1024}, {1600, 1600}, {2048, 2048},
      {4096, 4096}, {4096, 1024}, {1024, 4096}, {1144, 880},  {1144, 764},
      {128, 128},   {256, 256},   {90, 90}};
  // Configuration 9 gives 1144 by 880; 0 (none chosen) gives {0, 0}.
  if (configuration < 1 || configuration > 13) return {};
  return sizes[configuration - 1];
}

namespace testing {
// Assigns default-constructed records, which are the zero values the program starts with.
void reset_state() noexcept {
  saofacts_integer2 = SaofactsInteger2{};
  saofacts_integer4 = SaofactsInteger4{};
  saofacts_real4 = SaofactsReal4{};
  ch_tvfacts = ChTvfacts{};
}
}  // namespace testing

}  // namespace display
