/*
 * Builds FITS files byte by byte for tests, without the library under test. The card helpers
 * format 80-column keyword cards, and header_cards turns an Hdu into its mandatory and extra
 * cards. records_of_cards and hdu_bytes lay those cards into 2880-byte records followed by the
 * data, and file_bytes joins the units in order. encode and decode convert stored values to and
 * from big-endian BITPIX layouts, and the file helpers move Bytes to and from disk and a temporary
 * folder. capture runs fitsverify, or python3 with an astropy script, in a child process and
 * judges the file clean only on exit status 0 plus a fixed line in its output.
 */
#include "tests/fits/fits_fixture.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <type_traits>

namespace fixture {

// ---- cards ---------------------------------------------------------------------

std::string raw_card(std::string_view text) {
  // substr cuts longer text and resize pads shorter text with blanks, so every card is exactly 80
  // characters.
  std::string c(text.substr(0, 80));
  c.resize(80, ' ');
  return c;
}

std::string value_card(std::string_view keyword, std::string_view field,
                       std::string_view comment) {
  std::string c(keyword.substr(0, 8));
  c.resize(8, ' ');
  c += "= ";
  // Right-aligns the field so it ends in column 30, e.g. "16" gets 18 blanks; a field of 20 or
  // more characters gets no padding and pushes the comment right.
  if (field.size() < 20) c.append(20 - field.size(), ' ');
  c += field;
  if (!comment.empty()) {
    c += " / ";
    c += comment;
  }
  // The final raw_card cuts anything past column 80, so a long comment is silently truncated.
  return raw_card(c);
}

std::string int_card(std::string_view keyword, std::int64_t value, std::string_view comment) {
  return value_card(keyword, std::to_string(value), comment);
}

std::string real_card(std::string_view keyword, double value, std::string_view comment) {
  std::array<char, 40> buf{};
  // 17 significant digits are enough for the double to read back exactly, and 40 characters hold
  // the longest such text.
  std::snprintf(buf.data(), buf.size(), "%.17G", value);
  std::string text(buf.data());
  // %G prints whole numbers without a point, e.g. 2.0 as "2"; appending ".0" gives "2.0", so the
  // card reads as a real rather than an integer.
  if (text.find_first_of(".E") == std::string::npos) text += ".0";
  return value_card(keyword, text, comment);
}

std::string logical_card(std::string_view keyword, bool value, std::string_view comment) {
  return value_card(keyword, value ? "T" : "F", comment);
}

std::string string_card(std::string_view keyword, std::string_view text,
                        std::string_view comment) {
  std::string c(keyword.substr(0, 8));
  c.resize(8, ' ');
  c += "= '";
  std::string inner;
  for (char ch : text) {
    inner += ch;
    // Quotes inside the text are doubled, e.g. M31 'core' becomes M31 ''core''.
    if (ch == '\'') inner += '\'';
  }
  // The padding counts the doubled quotes, so 'IMAGE' becomes 'IMAGE   '.
  if (inner.size() < 8) inner.resize(8, ' ');
  c += inner;
  c += '\'';
  if (!comment.empty()) {
    // The comment slash lands at column 32 at the earliest: the card is padded to 30 characters,
    // then " / " follows.
    if (c.size() < 30) c.resize(30, ' ');
    c += " / ";
    c += comment;
  }
  return raw_card(c);
}

std::string end_card() { return raw_card("END"); }

// ---- units ---------------------------------------------------------------------

Hdu image(int bitpix, std::vector<std::int64_t> axes, bool primary) {
  Hdu h;
  h.primary = primary;
  h.bitpix = bitpix;
  h.axes = std::move(axes);
  return h;
}

Hdu empty_primary() {
  Hdu h;
  h.primary = true;
  h.bitpix = 8;
  h.extend = true;
  return h;
}

Hdu bintable(std::int64_t width, const std::vector<std::string>& rows) {
  Hdu h;
  h.primary = false;
  h.xtension = "BINTABLE";
  h.bitpix = 8;
  // NAXIS1 is the row width in bytes and NAXIS2 the row count; with BITPIX 8 the declared size is
  // width * rows.
  h.axes = {width, static_cast<std::int64_t>(rows.size())};
  h.cards = {int_card("TFIELDS", 1), string_card("TFORM1", std::to_string(width) + "A"),
             string_card("TTYPE1", "NAME")};
  for (const auto& row : rows) {
    // Each row is cut or blank-padded to width, and the rows are appended one after another as the
    // data bytes.
    std::string r = row.substr(0, static_cast<std::size_t>(width));
    r.resize(static_cast<std::size_t>(width), ' ');
    for (char ch : r) h.data.push_back(static_cast<std::byte>(ch));
  }
  return h;
}

std::vector<std::string> header_cards(const Hdu& h) {
  std::vector<std::string> cards;
  // The mandatory order is SIMPLE or XTENSION, BITPIX, NAXIS, NAXISn, then EXTEND or
  // PCOUNT/GCOUNT, then the scaling cards, the extra cards and END.
  if (h.primary) {
    cards.push_back(logical_card("SIMPLE", true, "conforms to FITS standard"));
  } else {
    cards.push_back(string_card("XTENSION", h.xtension, "extension type"));
  }
  cards.push_back(int_card("BITPIX", h.bitpix));
  cards.push_back(int_card("NAXIS", static_cast<std::int64_t>(h.axes.size())));
  for (std::size_t i = 0; i < h.axes.size(); ++i)
    cards.push_back(int_card("NAXIS" + std::to_string(i + 1), h.axes[i]));
  if (h.primary && h.extend) cards.push_back(logical_card("EXTEND", true));
  if (!h.primary) {
    cards.push_back(int_card("PCOUNT", h.pcount));
    cards.push_back(int_card("GCOUNT", h.gcount));
  }
  if (h.bscale) cards.push_back(real_card("BSCALE", *h.bscale));
  if (h.bzero) cards.push_back(real_card("BZERO", *h.bzero));
  for (const auto& c : h.cards) cards.push_back(raw_card(c));
  // With end false the header has no END card, which lets callers build headers that run on.
  if (h.end) cards.push_back(end_card());
  return cards;
}

std::int64_t declared_data_bytes(const Hdu& h) {
  // No axes means no data, whatever PCOUNT and GCOUNT say.
  if (h.axes.empty()) return 0;
  std::int64_t product = 1;
  for (auto a : h.axes) product *= a;
  // Example: BITPIX 16, axes 37 x 23, GCOUNT 1, PCOUNT 0 gives 2 * 1 * 851 = 1702 bytes. The
  // division by 8 comes first, so BITPIX 7 declares 0 bytes.
  return std::abs(h.bitpix) / 8 * h.gcount * (h.pcount + product);
}

Bytes records_of_cards(const std::vector<std::string>& cards) {
  Bytes out;
  for (const auto& c : cards)
    for (char ch : raw_card(c)) out.push_back(static_cast<std::byte>(ch));
  // Rounds up to a whole number of records, e.g. 7 cards (560 bytes) become 2880.
  const std::size_t padded = (out.size() + record_size - 1) / record_size * record_size;
  // std::max makes an empty card list still yield one blank record.
  out.resize(std::max(padded, record_size), std::byte{' '});
  return out;
}

std::string records_text(const std::vector<std::string>& cards) {
  return as_string(records_of_cards(cards));
}

std::string record_text(std::string_view bytes, std::int64_t n) {
  // n counts from 1, so record 2 starts at byte 2880. A short last record comes back shorter, and
  // a start past the end throws std::out_of_range.
  return std::string(bytes.substr(static_cast<std::size_t>(n - 1) * record_size, record_size));
}

Bytes hdu_bytes(const Hdu& h) {
  Bytes out = records_of_cards(header_cards(h));
  Bytes data = h.data;
  // Only empty data is replaced by zeros of the declared size. Given data is written as is, even
  // when its size disagrees with the header.
  if (data.empty()) data.resize(static_cast<std::size_t>(declared_data_bytes(h)), std::byte{0});
  // With pad_data false the file may end inside a record; otherwise the data are padded with zero
  // bytes to the next multiple of 2880.
  if (h.pad_data && !data.empty()) {
    const std::size_t padded = (data.size() + record_size - 1) / record_size * record_size;
    data.resize(padded, std::byte{0});
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes file_bytes(const std::vector<Hdu>& hdus) {
  Bytes out;
  for (const auto& h : hdus) {
    const Bytes b = hdu_bytes(h);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// ---- data ----------------------------------------------------------------------

namespace {

template <class T>
void put_big_endian(Bytes& out, T value) {
  using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
            std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  // The value is reinterpreted as an unsigned integer of the same width and emitted most
  // significant byte first, e.g. int16 -46 becomes 0xFF 0xD2.
  const U bits = std::bit_cast<U>(value);
  for (int shift = 8 * (static_cast<int>(sizeof(T)) - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<std::byte>((bits >> shift) & 0xFF));
}

template <class T>
T get_big_endian(std::span<const std::byte> in, std::size_t at) {
  using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
            std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
  U bits = 0;
  // The caller must make sure bytes at through at + sizeof(T) - 1 lie within the span.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bits = static_cast<U>((bits << 8) | static_cast<U>(std::to_integer<unsigned>(in[at + i])));
  return std::bit_cast<T>(bits);
}

}  // namespace

Bytes encode(int bitpix, std::span<const double> stored) {
  Bytes out;
  for (double v : stored) {
    switch (bitpix) {
      case 8: {
        const auto n = static_cast<std::int64_t>(v);
        // The value is truncated toward zero, then wrapped into 0..255: -1 gives 255 and 300 gives
        // 44.
        put_big_endian(out, static_cast<std::uint8_t>(((n % 256) + 256) % 256));
        break;
      }
      // Values beyond the 16- or 32-bit range wrap modulo 2^16 or 2^32, e.g. 40000 is stored as
      // -25536.
      case 16: put_big_endian(out, static_cast<std::int16_t>(static_cast<std::int64_t>(v))); break;
      case 32: put_big_endian(out, static_cast<std::int32_t>(static_cast<std::int64_t>(v))); break;
      case -32: put_big_endian(out, static_cast<float>(v)); break;
      case -64: put_big_endian(out, v); break;
      default: throw std::invalid_argument("encode: BITPIX");
    }
  }
  return out;
}

std::vector<double> ramp(std::size_t n, double first, double step) {
  std::vector<double> v(n);
  // Multiplying i by step, instead of adding step repeatedly, avoids accumulated rounding.
  for (std::size_t i = 0; i < n; ++i) v[i] = first + static_cast<double>(i) * step;
  return v;
}

std::string ramp_image_file(int columns, int rows) {
  Hdu h = image(-32, {columns, rows});
  std::vector<double> v;
  for (int r = 1; r <= rows; ++r) {
    // Columns vary fastest within each row, matching NAXIS1 as the first axis; pixel (3, 2) holds
    // 2003.
    for (int c = 1; c <= columns; ++c) v.push_back(1000.0 * r + c);
  }
  h.data = encode(-32, v);
  return as_string(file_bytes({h}));
}

std::vector<double> decode(int bitpix, std::span<const std::byte> bytes) {
  const std::size_t size = static_cast<std::size_t>(std::abs(bitpix) / 8);
  std::vector<double> out;
  // Trailing bytes too few for a whole value are ignored.
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    switch (bitpix) {
      case 8: out.push_back(get_big_endian<std::uint8_t>(bytes, at)); break;
      case 16: out.push_back(get_big_endian<std::int16_t>(bytes, at)); break;
      case 32: out.push_back(get_big_endian<std::int32_t>(bytes, at)); break;
      case -32: out.push_back(get_big_endian<float>(bytes, at)); break;
      case -64: out.push_back(get_big_endian<double>(bytes, at)); break;
      default: throw std::invalid_argument("decode: BITPIX");
    }
  }
  return out;
}

// ---- files ---------------------------------------------------------------------

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  // trunc replaces an existing file. The single check after the write catches a failure to open as
  // well as a failure to write.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  // Reads the whole file, NUL and high bytes included.
  const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return as_bytes(s);
}

std::string as_string(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes as_bytes(std::string_view text) {
  Bytes out(text.size());
  // data() of an empty view may be null, and memcpy with a null pointer is undefined even for zero
  // bytes.
  if (!text.empty()) std::memcpy(out.data(), text.data(), text.size());
  return out;
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "fitsfix-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the string must be writable; afterwards it
  // holds the real folder name.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

// ---- fitsverify ----------------------------------------------------------------

namespace {

// Runs `argv` (a full path first) and collects what it prints on standard
// output and standard error.  `exited_ok`: it ended with status 0.
Verification capture(const std::vector<std::string>& argv, bool& exited_ok) {
  Verification v;
  // Every early return leaves exited_ok false.
  exited_ok = false;
  int fds[2];
  if (pipe(fds) != 0) {
    v.output = "pipe failed";
    return v;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    v.output = "fork failed";
    return v;
  }
  if (pid == 0) {
    // Both standard output and standard error go into the one pipe, so their text interleaves in
    // the order it was written.
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    execv(args[0], args.data());
    // This is reached only when execv fails; _exit skips the parent's atexit handlers and stdio
    // buffers, and status 127 counts as failure.
    _exit(127);
  }
  // The parent must close its write end, or read would never see end of file.
  close(fds[1]);
  std::array<char, 4096> buf{};
  for (;;) {
    const ssize_t n = read(fds[0], buf.data(), buf.size());
    if (n > 0) {
      v.output.append(buf.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal is not WIFEXITED, so it counts as failure.
  exited_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return v;
}

// Opens the file with astropy, checks every header against the standard
// (an error is an exception), and reads every map's data and every table
// column.
constexpr const char* astropy_script = R"(import sys
from astropy.io import fits
with fits.open(sys.argv[1], mode='readonly') as hdus:
    hdus.verify('exception')
    for hdu in hdus:
        hdu.header.tostring()
        data = hdu.data
        if data is not None and hasattr(hdu, 'columns'):
            for name in hdu.columns.names:
                data[name]
print('astropy read the file')
)";

}  // namespace

Verification fitsverify(const std::filesystem::path& path) {
  bool exited_ok = false;
  Verification v = capture({"/usr/bin/fitsverify", path.string()}, exited_ok);
  // Both are required: exit status 0 and fitsverify's summary of no warnings and no errors.
  v.clean = exited_ok &&
            v.output.find("Verification found 0 warning(s) and 0 error(s).") != std::string::npos;
  return v;
}

Verification astropy_check(const std::filesystem::path& path) {
  bool exited_ok = false;
  // With -c, the argument after the script becomes sys.argv[1], the file to open.
  Verification v = capture({"/usr/bin/python3", "-c", astropy_script, path.string()}, exited_ok);
  // An exception in the script exits non-zero before the print, so the marker appears only when
  // every check passed.
  v.clean = exited_ok && v.output.find("astropy read the file") != std::string::npos;
  return v;
}

::testing::AssertionResult read_by_astropy(const std::filesystem::path& path) {
  const auto v = astropy_check(path);
  if (v.clean) return ::testing::AssertionSuccess();
  // The failure message carries the full captured output.
  return ::testing::AssertionFailure() << "astropy " << path << ":\n" << v.output;
}

::testing::AssertionResult verified(const std::filesystem::path& path) {
  const auto v = fitsverify(path);
  if (v.clean) return ::testing::AssertionSuccess();
  // The failure message carries fitsverify's full output.
  return ::testing::AssertionFailure() << "fitsverify " << path << ":\n" << v.output;
}

}  // namespace fixture
