#include "fits/pixel_convert.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstring>
#include <type_traits>

#include "support/numbers.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// On x86-64 the kernels are also compiled for processors with SSSE3 and
// with AVX2, whose byte shuffles reorder a vector of words in one
// instruction (16 and 32 bytes at a time); the choice is made once, at the
// first call, from what the processor offers.  Elsewhere (and with other
// compilers) the portable build serves alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define FITS_PIXELS_X86 1
#else
#define FITS_PIXELS_X86 0
#endif

namespace fits {
namespace {

// The builds of the kernels: `byte_shuffles` is true where the target
// reorders the bytes of a vector of words in one instruction.
struct Portable {
  static constexpr bool byte_shuffles = false;
};
struct Ssse3 {
  static constexpr bool byte_shuffles = true;
};
struct Avx2 {
  static constexpr bool byte_shuffles = true;
};

// --- stored pixels ---------------------------------------------------------

template <class T>
struct StoredWord;
template <> struct StoredWord<std::uint8_t> { using type = std::uint8_t; };
template <> struct StoredWord<std::int16_t> { using type = std::uint16_t; };
template <> struct StoredWord<std::int32_t> { using type = std::uint32_t; };
template <> struct StoredWord<float> { using type = std::uint32_t; };
template <> struct StoredWord<double> { using type = std::uint64_t; };

// Byte reversal written with shifts and masks: the compiler turns it into a
// byte-swap instruction or vector shuffles as the target allows.
constexpr std::uint8_t reversed(std::uint8_t x) noexcept { return x; }
constexpr std::uint16_t reversed(std::uint16_t x) noexcept {
  return static_cast<std::uint16_t>((x >> 8) | (x << 8));
}
constexpr std::uint32_t reversed(std::uint32_t x) noexcept {
  return (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
}
constexpr std::uint64_t reversed(std::uint64_t x) noexcept {
  return ((x & 0x00000000000000FFull) << 56) | ((x & 0x000000000000FF00ull) << 40) |
         ((x & 0x0000000000FF0000ull) << 24) | ((x & 0x00000000FF000000ull) << 8) |
         ((x & 0x000000FF00000000ull) >> 8) | ((x & 0x0000FF0000000000ull) >> 24) |
         ((x & 0x00FF000000000000ull) >> 40) | ((x & 0xFF00000000000000ull) >> 56);
}

// FITS data are most significant byte first.
template <class Word>
constexpr Word from_file_order(Word w) noexcept {
  if constexpr (std::endian::native == std::endian::little) return reversed(w);
  else return w;
}

// A stored pixel from its bytes in the file's order.
template <class Stored>
inline Stored load_stored(const std::byte* p) noexcept {
  using Word = typename StoredWord<Stored>::type;
  Word w;
  std::memcpy(&w, p, sizeof w);
  return std::bit_cast<Stored>(from_file_order(w));
}

template <class Stored>
inline void store_stored(std::byte* p, Stored v) noexcept {
  using Word = typename StoredWord<Stored>::type;
  const Word w = from_file_order(std::bit_cast<Word>(v));
  std::memcpy(p, &w, sizeof w);
}

// Without byte shuffles, a byte-swap of 4-byte words does not vectorise;
// two steps do, each plain vector shifts: swap the bytes of each half-word
// (a pass over the words), then the half-words of each word (within the
// converting loop when reading, a second pass when writing).  For 8-byte
// words the extra passes cost more than one byte-swap instruction per word,
// so those are reordered in the converting loop itself.
void swap_byte_pairs(std::byte* p, std::size_t pairs) noexcept {
  for (std::size_t i = 0; i < pairs; ++i) {
    std::uint16_t u;
    std::memcpy(&u, p + 2 * i, 2);
    u = static_cast<std::uint16_t>((u << 8) | (u >> 8));
    std::memcpy(p + 2 * i, &u, 2);
  }
}

void swap_halves_of_words(std::byte* p, std::size_t words) noexcept {
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t u;
    std::memcpy(&u, p + 4 * i, 4);
    u = (u << 16) | (u >> 16);
    std::memcpy(p + 4 * i, &u, 4);
  }
}

// Whether pixels of `width` bytes are reordered by those passes.
template <class T>
constexpr bool staged_words(std::size_t width) noexcept {
  return !T::byte_shuffles && width == 4 && std::endian::native == std::endian::little;
}

void reverse_words_of_4(std::byte* p, std::size_t n) noexcept {
  swap_byte_pairs(p, 2 * n);
  swap_halves_of_words(p, n);
}

// A 4-byte stored pixel whose half-words were already byte-swapped in place
// (swap_byte_pairs): the rotation of the halves that completes the
// reordering is done as the pixel is converted.
template <class Stored>
inline Stored load_pair_swapped(const std::byte* p) noexcept {
  static_assert(sizeof(Stored) == 4);
  std::uint32_t u;
  std::memcpy(&u, p, 4);
  return std::bit_cast<Stored>((u << 16) | (u >> 16));
}

// How the converting loops take a stored pixel from its bytes (a type, so
// that the loading is inlined into the loop).
struct FileOrder {
  template <class Stored>
  static Stored load(const std::byte* p) noexcept { return load_stored<Stored>(p); }
};
struct PairsSwapped {
  template <class Stored>
  static Stored load(const std::byte* p) noexcept { return load_pair_swapped<Stored>(p); }
};

constexpr std::size_t stage_bytes = 8192;

// --- reading ---------------------------------------------------------------

// BSCALE 1 and BZERO 0: BSCALE * stored + BZERO is the stored value itself,
// except that adding the zero turns -0.0 into +0.0 and quiets a signalling
// NaN; adding a zero of the stored type does both alike.
template <class Value, class Stored>
inline Value identity_value(Stored raw) noexcept {
  if constexpr (std::integral<Stored>) {
    return static_cast<Value>(raw);  // one rounding, as through double
  } else if constexpr (std::is_same_v<Value, Stored>) {
    return raw + Stored(0);
  } else {
    return static_cast<Value>(static_cast<double>(raw) + 0.0);
  }
}

// Small integers with an integer BSCALE and BZERO whose results all stay
// within 2^24 in magnitude: every product and sum is an exact integer in
// float as in double, so float arithmetic gives the same values with twice
// the lanes.
template <class Stored>
bool exact_in_float(Scaling s) noexcept {
  if constexpr (std::is_same_v<Stored, std::uint8_t> || std::is_same_v<Stored, std::int16_t>) {
    constexpr double largest = std::is_same_v<Stored, std::uint8_t> ? 255.0 : 32768.0;
    constexpr double limit = 16777216.0;  // 2^24
    if (!std::isfinite(s.bscale) || !std::isfinite(s.bzero)) return false;
    if (std::trunc(s.bscale) != s.bscale || std::trunc(s.bzero) != s.bzero) return false;
    if (std::fabs(s.bscale) > limit || std::fabs(s.bzero) > limit) return false;
    return largest * std::fabs(s.bscale) + std::fabs(s.bzero) <= limit;
  } else {
    return false;
  }
}

// Converts n stored pixels at `in` into out[0..n-1].
template <class Stored, class Loader, class Value>
void convert_run(const std::byte* in, Value* out, std::size_t n, Scaling s) noexcept {
  const auto load = [](const std::byte* p) { return Loader::template load<Stored>(p); };
  constexpr std::size_t w = sizeof(Stored);
  if (s.bscale == 1.0 && s.bzero == 0.0 && !std::signbit(s.bzero)) {
    for (std::size_t i = 0; i < n; ++i) out[i] = identity_value<Value>(load(in + i * w));
    return;
  }
  if constexpr (std::is_same_v<Value, float>) {
    if (exact_in_float<Stored>(s)) {
      const float scale = static_cast<float>(s.bscale);
      const float zero = static_cast<float>(s.bzero);
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(load(in + i * w)) * scale + zero;
      return;
    }
  }
  const double scale = s.bscale;
  const double zero = s.bzero;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<Value>(scale * static_cast<double>(load(in + i * w)) + zero);
}

// The same where each value replaces its own stored pixel (pixel and value
// of one size): one pointer, so the loop carries no dependence between
// pixels.
template <class Stored, class Value, class Loader>
void convert_in_place(std::byte* p, std::size_t n, Scaling s) noexcept {
  const auto load = [](const std::byte* q) { return Loader::template load<Stored>(q); };
  static_assert(sizeof(Stored) == sizeof(Value));
  constexpr std::size_t w = sizeof(Stored);
  const auto put = [p](std::size_t i, Value v) { std::memcpy(p + i * w, &v, w); };
  if (s.bscale == 1.0 && s.bzero == 0.0 && !std::signbit(s.bzero)) {
    for (std::size_t i = 0; i < n; ++i) put(i, identity_value<Value>(load(p + i * w)));
    return;
  }
  const double scale = s.bscale;
  const double zero = s.bzero;
  for (std::size_t i = 0; i < n; ++i)
    put(i, static_cast<Value>(scale * static_cast<double>(load(p + i * w)) + zero));
}

template <class T, class Stored, class Value>
void decode_same_size(std::byte* p, std::size_t n, Scaling s) noexcept {
  if constexpr (staged_words<T>(sizeof(Stored))) {
    swap_byte_pairs(p, 2 * n);
    convert_in_place<Stored, Value, PairsSwapped>(p, n, s);
  } else {
    convert_in_place<Stored, Value, FileOrder>(p, n, s);
  }
}

// Stored pixels in a buffer that may be overwritten (a staging copy).
template <class T, class Stored, class Value>
void decode_scratch(std::byte* in, Value* out, std::size_t n, Scaling s) noexcept {
  if constexpr (staged_words<T>(sizeof(Stored))) {
    swap_byte_pairs(in, 2 * n);
    convert_run<Stored, PairsSwapped>(in, out, n, s);
  } else {
    convert_run<Stored, FileOrder>(in, out, n, s);
  }
}

template <class T, class Stored, class Value>
void decode_run(const std::byte* in, Value* out, std::size_t n, Scaling s) noexcept {
  if constexpr (staged_words<T>(sizeof(Stored))) {
    alignas(64) std::byte stage[stage_bytes];
    constexpr std::size_t block = stage_bytes / sizeof(Stored);
    for (std::size_t first = 0; first < n; first += block) {
      const std::size_t count = std::min(block, n - first);
      std::memcpy(stage, in + first * sizeof(Stored), count * sizeof(Stored));
      decode_scratch<T, Stored>(stage, out + first, count, s);
    }
  } else {
    convert_run<Stored, FileOrder>(in, out, n, s);
  }
}

template <class T, class Value>
void decode_checked(std::int32_t bitpix, Scaling s, std::span<const std::byte> stored,
                    std::span<Value> values) noexcept {
  const std::size_t w = stored_pixel_bytes(bitpix);
  if (w == 0) return;
  const std::size_t n = std::min(values.size(), stored.size() / w);
  const std::byte* in = stored.data();
  Value* out = values.data();
  switch (bitpix) {
    case 8: decode_run<T, std::uint8_t>(in, out, n, s); break;
    case 16: decode_run<T, std::int16_t>(in, out, n, s); break;
    case 32: decode_run<T, std::int32_t>(in, out, n, s); break;
    case -32: decode_run<T, float>(in, out, n, s); break;
    case -64: decode_run<T, double>(in, out, n, s); break;
    default: break;
  }
}

template <class T, class Value>
void decode_scratch_dispatch(std::int32_t bitpix, Scaling s, std::byte* in, Value* out,
                             std::size_t n) noexcept {
  switch (bitpix) {
    case 8: decode_scratch<T, std::uint8_t>(in, out, n, s); break;
    case 16: decode_scratch<T, std::int16_t>(in, out, n, s); break;
    case 32: decode_scratch<T, std::int32_t>(in, out, n, s); break;
    case -32: decode_scratch<T, float>(in, out, n, s); break;
    case -64: decode_scratch<T, double>(in, out, n, s); break;
    default: break;
  }
}

template <class T, class Value>
bool decode_in_place(std::int32_t bitpix, Scaling s, std::span<Value> values) noexcept {
  const std::size_t w = stored_pixel_bytes(bitpix);
  if (w == 0 || w > sizeof(Value)) return false;
  const std::size_t n = values.size();
  auto* base = reinterpret_cast<std::byte*>(values.data());
  if (w == sizeof(Value)) {
    if constexpr (sizeof(Value) == 4) {
      if (bitpix == 32) decode_same_size<T, std::int32_t, Value>(base, n, s);
      else decode_same_size<T, float, Value>(base, n, s);
    } else {
      decode_same_size<T, double, Value>(base, n, s);
    }
    return true;
  }
  const std::byte* stored = base + in_place_stored_offset(bitpix, sizeof(Value), n);
  // Chunk by chunk: copy the chunk's stored bytes aside, then write its
  // values.  Values 0..k end at or before the stored bytes of pixel k, so
  // nothing not yet converted is overwritten.
  alignas(64) std::byte stage[stage_bytes];
  const std::size_t chunk = stage_bytes / w;
  for (std::size_t first = 0; first < n; first += chunk) {
    const std::size_t count = std::min(chunk, n - first);
    std::memcpy(stage, stored + first * w, count * w);
    decode_scratch_dispatch<T>(bitpix, s, stage, values.data() + first, count);
  }
  return true;
}

// --- writing ---------------------------------------------------------------

template <class Stored>
inline Stored to_stored(double x) noexcept {
  if constexpr (std::integral<Stored>) return support::nint<Stored>(x);
  else return static_cast<Stored>(x);
}

template <class T, class Stored, class Value>
void encode_run(const Value* in, std::byte* out, std::size_t n, Scaling s) noexcept {
  constexpr std::size_t w = sizeof(Stored);
  constexpr bool staged = staged_words<T>(w);
  const auto put = [out](std::size_t i, Stored v) {
    if constexpr (staged) std::memcpy(out + i * w, &v, w);  // reordered below
    else store_stored<Stored>(out + i * w, v);
  };
  const double zero = s.bzero;
  if (s.bscale == 1.0) {  // dividing by 1 changes nothing
    for (std::size_t i = 0; i < n; ++i) put(i, to_stored<Stored>(static_cast<double>(in[i]) - zero));
  } else {
    const double scale = s.bscale;
    for (std::size_t i = 0; i < n; ++i)
      put(i, to_stored<Stored>((static_cast<double>(in[i]) - zero) / scale));
  }
  if constexpr (staged) reverse_words_of_4(out, n);
}

template <class T, class Value>
void encode_checked(std::int32_t bitpix, Scaling s, std::span<const Value> values,
                    std::span<std::byte> stored) noexcept {
  const std::size_t w = stored_pixel_bytes(bitpix);
  if (w == 0) return;
  const std::size_t n = std::min(values.size(), stored.size() / w);
  const Value* in = values.data();
  std::byte* out = stored.data();
  switch (bitpix) {
    case 8: encode_run<T, std::uint8_t>(in, out, n, s); break;
    case 16: encode_run<T, std::int16_t>(in, out, n, s); break;
    case 32: encode_run<T, std::int32_t>(in, out, n, s); break;
    case -32: encode_run<T, float>(in, out, n, s); break;
    case -64: encode_run<T, double>(in, out, n, s); break;
    default: break;
  }
}

// --- the builds of the kernels -----------------------------------------------

// One build's entry points, each with the attributes after the macro's
// first argument (the build's target, every kernel inlined into it).
template <class T>
struct Build;

#define FITS_KERNEL_BUILD(T, ...)                                                                  \
  template <>                                                                                      \
  struct Build<T> {                                                                                \
    __VA_ARGS__ static void decode(std::int32_t b, Scaling s, std::span<const std::byte> in,       \
                                   std::span<float> out) noexcept {                                \
      decode_checked<T>(b, s, in, out);                                                            \
    }                                                                                              \
    __VA_ARGS__ static void decode(std::int32_t b, Scaling s, std::span<const std::byte> in,       \
                                   std::span<double> out) noexcept {                               \
      decode_checked<T>(b, s, in, out);                                                            \
    }                                                                                              \
    __VA_ARGS__ static bool decode_in_place(std::int32_t b, Scaling s, std::span<float> v) noexcept { \
      return fits::decode_in_place<T>(b, s, v);                                                    \
    }                                                                                              \
    __VA_ARGS__ static bool decode_in_place(std::int32_t b, Scaling s, std::span<double> v) noexcept { \
      return fits::decode_in_place<T>(b, s, v);                                                    \
    }                                                                                              \
    __VA_ARGS__ static void encode(std::int32_t b, Scaling s, std::span<const float> in,           \
                                   std::span<std::byte> out) noexcept {                            \
      encode_checked<T>(b, s, in, out);                                                            \
    }                                                                                              \
    __VA_ARGS__ static void encode(std::int32_t b, Scaling s, std::span<const double> in,          \
                                   std::span<std::byte> out) noexcept {                            \
      encode_checked<T>(b, s, in, out);                                                            \
    }                                                                                              \
  };

FITS_KERNEL_BUILD(Portable)
#if FITS_PIXELS_X86
FITS_KERNEL_BUILD(Ssse3, [[gnu::target("ssse3"), gnu::flatten]])
FITS_KERNEL_BUILD(Avx2, [[gnu::target("avx2"), gnu::flatten]])
#endif
#undef FITS_KERNEL_BUILD

bool offered(PixelKernels k) noexcept {
  switch (k) {
    case PixelKernels::chosen:
    case PixelKernels::portable:
      return true;
#if FITS_PIXELS_X86
    case PixelKernels::ssse3:
      __builtin_cpu_init();
      return __builtin_cpu_supports("ssse3") != 0;
    case PixelKernels::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") != 0;
#else
    case PixelKernels::ssse3:
    case PixelKernels::avx2:
      return false;
#endif
  }
  return false;
}

// The fastest build the processor runs.
PixelKernels best() noexcept {
  static const PixelKernels fastest = offered(PixelKernels::avx2)    ? PixelKernels::avx2
                                      : offered(PixelKernels::ssse3) ? PixelKernels::ssse3
                                                                     : PixelKernels::portable;
  return fastest;
}

PixelKernels forced = PixelKernels::chosen;

// Calls Build<T>::f(args...) for the build in use.
template <class Call>
auto with_build(Call call) noexcept {
  switch (forced == PixelKernels::chosen ? best() : forced) {
#if FITS_PIXELS_X86
    case PixelKernels::avx2: return call(Build<Avx2>{});
    case PixelKernels::ssse3: return call(Build<Ssse3>{});
#endif
    default: return call(Build<Portable>{});
  }
}

}  // namespace

void decode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const std::byte> stored,
                   std::span<float> values) noexcept {
  with_build([&](auto build) { build.decode(bitpix, scaling, stored, values); });
}

void decode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const std::byte> stored,
                   std::span<double> values) noexcept {
  with_build([&](auto build) { build.decode(bitpix, scaling, stored, values); });
}

void encode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const float> values,
                   std::span<std::byte> stored) noexcept {
  with_build([&](auto build) { build.encode(bitpix, scaling, values, stored); });
}

void encode_pixels(std::int32_t bitpix, Scaling scaling, std::span<const double> values,
                   std::span<std::byte> stored) noexcept {
  with_build([&](auto build) { build.encode(bitpix, scaling, values, stored); });
}

bool decode_pixels_in_place(std::int32_t bitpix, Scaling scaling, std::span<float> values) noexcept {
  return with_build([&](auto build) { return build.decode_in_place(bitpix, scaling, values); });
}

bool decode_pixels_in_place(std::int32_t bitpix, Scaling scaling, std::span<double> values) noexcept {
  return with_build([&](auto build) { return build.decode_in_place(bitpix, scaling, values); });
}

bool use_pixel_kernels(PixelKernels kernels) noexcept {
  if (!offered(kernels)) return false;
  forced = kernels;
  return true;
}

PixelKernels pixel_kernels_in_use() noexcept { return forced == PixelKernels::chosen ? best() : forced; }

bool use_portable_pixel_kernels(bool on) noexcept {
  use_pixel_kernels(on ? PixelKernels::portable : PixelKernels::chosen);
  return pixel_kernels_in_use() != PixelKernels::portable;
}

void copy_past_caches(std::span<const std::byte> from, std::span<std::byte> to) noexcept {
  std::size_t n = std::min(from.size(), to.size());
  const std::byte* in = from.data();
  std::byte* out = to.data();
#if defined(__x86_64__)
  // Whole 16-byte blocks of the destination streamed, the ends stored plainly.
  const std::size_t head = std::min(n, (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16);
  std::memcpy(out, in, head);
  in += head;
  out += head;
  n -= head;
  for (; n >= 64; n -= 64, in += 64, out += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 48), d);
  }
  _mm_sfence();
#endif
  std::memcpy(out, in, n);
}

std::size_t in_place_stored_offset(std::int32_t bitpix, std::size_t value_bytes,
                                   std::size_t n) noexcept {
  const std::size_t w = stored_pixel_bytes(bitpix);
  return w < value_bytes ? n * (value_bytes - w) : 0;
}

}  // namespace fits
