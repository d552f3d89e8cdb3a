/*
 * Turns the letters typed at "DEVICES=" into device codes, keeps the registry the record router
 * serves, and opens and ends devices. plotdevices asks for and checks the letters; plotdevices2
 * then translates them and calls pltdev for each, setting plot_devices.opening to the index being
 * opened. open_device starts each family not yet opened in the selection through its back-end,
 * then sends set-up records while the registry serves that device alone. At the end, plot9999ques
 * sends the end records and resettek returns terminals to text mode and drops them from the
 * registry.
 */
#include "plot/devices.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>

#include "plot/attributes.hpp"
#include "plot/availability.hpp"
#include "plot/backend.hpp"
#include "plot/primitives.hpp"
#include "plot/record.hpp"
#include "plot/tek_driver.hpp"
#include "support/dialogue.hpp"
#include "support/fixed_text.hpp"
#include "support/messages.hpp"
#include "support/text_utilities.hpp"
#include "support/units.hpp"

namespace plot {

PlotDevices plot_devices;
PlotChan plot_chan;
DeviceLetters plot_char_devices{};
std::int32_t plot_tekused = 0;
std::int32_t plot_fileused = 0;
std::int32_t plot_output_failures = 0;
std::array<std::int32_t, 11> lib_{};

// ---------------------------------------------------------------------------
// Letters

namespace {

struct LetterEntry {
  std::string_view letter;
  std::int32_t code;
};

// Each letter appears once, so the linear search in letter_code finds at most one entry.
constexpr std::array<LetterEntry, 27> letter_table{{
    {"G", 1},      {"G1", 101},  {"G2", 201}, {"G3", 301},  {"G4", 401},  {"X", 10001},
    {"XG", 20001}, {"F", 2},     {"A", 11},   {"A2", 211},  {"A3", 311},  {"A4", 411},
    {"A5", 511},   {"A6", 611},  {"LPS", 9011}, {"S", 13},  {"-S", -13},  {"R", 3},
    {"I", 5},      {"P", 6},     {"T", 7},    {"GR", 8},    {"-GR", -8},  {"H", 9},
    {"L", 10},     {"TR", 12},   {"-TR", -12},
}};

// The view keeps all three bytes, padding included; the padded comparison is what lets "G  " match
// "G".
std::string_view view(const DeviceLetter& l) noexcept { return {l.data(), l.size()}; }

// NULs count as blank as well as spaces, because plot_char_devices starts with every byte zero.
bool is_blank(const DeviceLetter& l) noexcept {
  return std::all_of(l.begin(), l.end(), [](char c) { return c == ' ' || c == '\0'; });
}

}  // namespace

// Longer text is cut to three characters, shorter text is blank-padded: "" gives three blanks,
// "LPS" fills all three.
DeviceLetter make_letter(std::string_view text) noexcept {
  DeviceLetter l;
  l.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), l.size()), l.begin());
  return l;
}

// Any text not in the table, a blank letter included, gives nullopt.
std::optional<std::int32_t> letter_code(const DeviceLetter& letter) noexcept {
  for (const auto& e : letter_table) {
    if (support::equal_padded(view(letter), e.letter)) return e.code;
  }
  return std::nullopt;
}

namespace {

// The families opened in the current selection.
std::bitset<device_family_count> opened_in_selection;

}  // namespace

// ---------------------------------------------------------------------------
// The "DEVICES=" dialogue

namespace {

// The lines of the full menu, in order.
constexpr std::array<std::string_view, 10> menu_lines{{
    "     G   = Graphics terminal (VT100/Retrographics and Visual 550)",
    "     G1  = Graphics terminal (GraphOn)",
    "     G2  = Graphics terminal (Codonics)",
    "     G3  = Graphics terminal (Micro-term)",
    "     G4  = Graphics terminal emulator (Versaterm-Pro)",
    "     X   = Xterm (default)",
    "     XG  = Xgterm",
    "     S   = SAOimage (Enhanced version)",
    "    -S   = SAOimage, no erasure of screen",
    "     F   = File",
}};

// The menu lines of the devices listed in the availability file; a listed
// VT100/Retrographics or Xterm presets X as the default answer.
void print_listed_menu(DeviceLetters& devs) {
  const auto& av = plotting_availability;
  // The count is clamped to the array, so a bad count cannot index past the stored names.
  const int n = std::clamp<int>(av.count, 0, static_cast<int>(av.names.size()));
  for (int i = 0; i < n; ++i) {
    const auto& name = av.names[static_cast<std::size_t>(i)];
    // Names must match these texts exactly; a listed name not matched here prints no line.
    if (name == "VT100/Retrographics, Visual 550") {
      devs[0] = make_letter("X");
      support::message(menu_lines[0]);
    } else if (name == "Graphon") {
      support::message(menu_lines[1]);
    } else if (name == "Codonics") {
      support::message(menu_lines[2]);
    } else if (name == "Micro-term") {
      support::message(menu_lines[3]);
    } else if (name == "Versaterm") {
      // The Versaterm line differs in wording from menu_lines[4], which the full menu prints.
      support::message("     G4  = Graphics terminal emulator (Versaterm)");
    } else if (name == "Xterm") {
      // The line promises X as the default: an empty answer selects it.
      devs[0] = make_letter("X");
      support::message(menu_lines[5]);
    } else if (name == "Xgterm") {
      support::message(menu_lines[6]);
    } else if (name == "SAOimage") {
      // A listed SAOimage offers both S and -S.
      support::message(menu_lines[7]);
      support::message(menu_lines[8]);
    } else if (name == "File") {
      support::message(menu_lines[9]);
    }
  }
}

// All ten letters are cleared first, so only the presets chosen below survive into the answer
// area.
void ask_devices(DeviceLetters& devs) {
  for (auto& d : devs) d = make_letter("");
  support::message("Enter the plot devices:");
  // Without an availability file the whole menu is shown, with X as the default.
  if (plotting_availability.found == 0) {
    devs[0] = make_letter("X");
    for (const auto line : menu_lines) support::message(line);
  } else {
    print_listed_menu(devs);
  }
  std::array<char, 30> area{};
  // The letters are packed three characters apiece into the 30-character area, so a preset such as
  // X stands as the answer when nothing is typed.
  for (std::size_t i = 0; i < devs.size(); ++i) std::copy(devs[i].begin(), devs[i].end(), &area[i * 3]);
  support::usrinp_char(10, "A", 3, 1, "DEVICES=", " ", area);
  // The answer is split back into ten 3-character letters.
  for (std::size_t i = 0; i < devs.size(); ++i) std::copy_n(&area[i * 3], 3, devs[i].begin());
}

}  // namespace

void plotdevices(DeviceLetters& devs) {
  for (;;) {
    // The dialogue runs only when the first letter is blank, so letters a caller preset are
    // checked without asking; after a rejection devs[0] is blanked so the next pass asks again.
    if (is_blank(devs[0])) ask_devices(devs);

    std::array<char, 30> area{};
    for (std::size_t i = 0; i < devs.size(); ++i) std::copy(devs[i].begin(), devs[i].end(), &area[i * 3]);
    int nchar = 0, nwords = 0, nrem = 0;
    // alpha reworks the area in place and reports in nwords how many letters it holds.
    support::alpha(area, 10, 3, nchar, nwords, nrem, 4);
    for (std::size_t i = 0; i < devs.size(); ++i) std::copy_n(&area[i * 3], 3, devs[i].begin());
    nwords = std::clamp(nwords, 0, 10);

    // One unknown letter rejects the whole answer.
    bool ok = true;
    for (int i = 0; i < nwords; ++i) {
      if (!letter_code(devs[static_cast<std::size_t>(i)])) ok = false;
    }
    if (!ok) {
      support::message("Impossible device selected;  try again");
      devs[0] = make_letter("");
      continue;
    }
    // Only letters and count are stored here; plotdevices2 turns them into codes.
    plot_char_devices = devs;
    plot_devices.count = nwords;
    return;
  }
}

void plotdevices2(const DeviceLetters& devs) {
  plot_devices.loop_end = 1;
  // Each selection starts with no family opened, so its first device of each family gets that
  // family's start-up.
  opened_in_selection.reset();
  const int n = std::clamp<int>(plot_devices.count, 0, 10);
  // Counting down opens the last selected device first; a letter with no code leaves that slot's
  // previous code.
  for (int i = n; i >= 1; --i) {
    if (const auto code = letter_code(devs[static_cast<std::size_t>(i - 1)])) {
      plot_devices.code(i) = *code;
    }
    // A nonzero opening tells open_device it is part of a selection and which index it fills.
    plot_devices.opening = i;
    pltdev(plot_devices.code(i));
  }
  plot_devices.opening = 0;
}

// ---------------------------------------------------------------------------
// Device-class query

namespace {

struct DeviceClass {
  std::string_view name;
  std::initializer_list<std::string_view> letters;
  std::initializer_list<std::int32_t> codes;
};

const std::array<DeviceClass, 10>& device_classes() {
  static const std::array<DeviceClass, 10> classes{{
      {"G*",
       {"G", "G1", "G2", "G3", "G4", "GR", "-GR", "TR", "-TR", "X", "XG", "S", "-S"},
       {1, 101, 201, 301, 401, 8, -8, 10001, 20001, 12, -12, 13, -13}},
      {"GD*", {"GR", "-GR", "TR", "-TR", "S", "-S"}, {8, -8, 12, -12, 13, -13}},
      {"GT", {"G", "G1", "G2", "G3", "G4", "X", "XG"}, {1, 101, 201, 301, 401, 10001, 20001}},
      {"1WT", {"G", "G1", "G2", "G3"}, {1, 101, 201, 301}},
      {"2WT", {"G4", "X", "XG"}, {401, 10001, 20001}},
      {"D*", {"S", "-S"}, {13, -13}},
      {"S*", {"S", "-S"}, {13, -13}},
      {"GR*", {"GR", "-GR"}, {8, -8}},
      {"XG", {"XG"}, {20001}},
      {"NOI", {"GR", "-GR", "TR", "-TR", "X", "XG", "S", "-S"}, {8, -8, 12, -12, 10001, 20001, 13, -13}},
  }};
  return classes;
}

const DeviceClass* find_class(std::string_view query) {
  for (const auto& c : device_classes()) {
    // A query matching a class name stands for the whole class; any other query is compared with
    // single letters.
    if (support::equal_padded(query, c.name)) return &c;
  }
  return nullptr;
}

bool letter_matches(const DeviceLetter& letter, std::string_view query, const DeviceClass* cls) {
  // Not a class: the letter itself must equal the query.
  if (cls == nullptr) return support::equal_padded(view(letter), query);
  for (const auto l : cls->letters) {
    if (support::equal_padded(view(letter), l)) return true;
  }
  return false;
}

}  // namespace

bool plotdevques(std::string_view query, int mode) {
  const DeviceClass* cls = find_class(query);
  switch (mode) {
    // Mode 0 scans only the first plot_devices.count letters.
    case 0: {
      const int n = std::clamp<int>(plot_devices.count, 0, 10);
      for (int i = 0; i < n; ++i) {
        if (letter_matches(plot_char_devices[static_cast<std::size_t>(i)], query, cls)) return true;
      }
      return false;
    }
    case 1:
      return letter_matches(plot_char_devices[0], query, cls);
    case 2:
      // Mode 2 compares codes and knows only class queries; a plain letter such as "F" answers
      // false here.
      if (cls == nullptr) return false;
      // For example, "GT" with plot_chan.code 10001 (X) answers true.
      return std::find(cls->codes.begin(), cls->codes.end(), plot_chan.code) != cls->codes.end();
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Device opening

bool open_plot_output(int unit, std::string_view name) {
  const std::string file(name);
  if (support::is_connected(unit)) {
    // A unit already on this file is left open, so output written on earlier pages stays.
    if (support::unit_name(unit) == file) return true;  // still open: keep every page
    // A unit connected only by default ("fort.N") that never received a
    // byte leaves no empty stray file behind.
    std::int64_t size = -1;
    // unit_size returns an error code, so success with size 0 marks an unused default file, which
    // is removed before the unit is reconnected.
    if (support::unit_name(unit) == support::default_unit_name(unit) &&
        !support::unit_size(unit, size) && size == 0) {
      support::close_unit(unit, support::CloseMode::remove);
    }
  }
  support::OpenRequest req;
  req.name = file;
  req.status = support::FileStatus::replace;
  if (const auto ec = support::open_unit(unit, req)) {
    support::error(-3, "Cannot open " + file + ": " + ec.message());
    // Counting every failure lets a caller compare the count before and after a plot.
    ++plot_output_failures;
    return false;
  }
  return true;
}

namespace {

// The family's start-up, by its back-end.  A family without one is
// reported and takes no records.
void open_family(DeviceFamily family, std::int32_t code) {
  // backend_of makes the family's back-end on first use.
  if (Backend* b = backend_of(family)) {
    b->open(code);
  } else {
    support::error(-3, std::string(family_title(family)) + " plot device is not available");
  }
}

void open_device(std::int32_t code, bool send_setup) {
  // Set first, because back-ends read the device they serve from plot_chan.
  plot_chan.code = code;
  const bool in_selection = plot_devices.opening != 0;
  // A device opened outside a selection always gets its families' start-up.
  if (!in_selection) opened_in_selection.reset();

  // A family is opened once per selection ("X X", "A A2", "F F").
  const Families families = families_of(code);
  bool any_new = false;
  // Code 4 opens tektronix and then record_file; in "X X" the second X finds tektronix already
  // opened and is skipped.
  for (const DeviceFamily f : families) {
    const auto i = static_cast<std::size_t>(f);
    if (opened_in_selection.test(i)) continue;
    opened_in_selection.set(i);
    any_new = true;
    open_family(f, code);
  }

  // Registration: the router serves this device alone for the set-up.
  PlotDevices& reg = plot_devices;
  std::int32_t saved_count = 0;
  // Opened alone, the device replaces the whole registry and stays its only entry afterwards.
  if (reg.opening == 0) {
    reg.count = 1;
    reg.loop_end = 1;
    reg.channel(1) = plot_chan.channel;
    reg.code(1) = plot_chan.code;
    saved_count = 1;
  } else {
    // During a selection, the registry is cut to index k for the set-up, so the router serves only
    // the device being opened; its code was stored there by plotdevices2.
    const int k = reg.opening;
    saved_count = reg.count;
    reg.count = k;
    reg.loop_end = k;
    reg.channel(k) = plot_chan.channel;
  }

  // A repeated device whose families were all opened already gets no second set-up; a code with no
  // family still gets one.
  if (send_setup && (any_new || families.empty())) {
    // Codes 8 and 12 use factor 1.45, code 10 uses 1.4, every other code 1.0.
    const float f = (code == 8 || code == 12) ? 1.45f : (code == 10 ? 1.4f : 1.0f);
    factor(f);
    plot(-50.0f, -50.0f, pen::move_new_origin);
  }

  // The selection's count comes back once the set-up is sent.
  reg.loop_end = 1;
  reg.count = saved_count;
}

}  // namespace

void pltdev(std::int32_t code) { open_device(code, true); }

void pltdev_interact(std::int32_t code, std::int32_t ireset) { open_device(code, ireset != 0); }

// ---------------------------------------------------------------------------
// End of plot

namespace {

// The back-ends of device `code` leave graphics; true when one of them was
// a terminal.  plot_chan names the device while they run and keeps its code
// only if it was a terminal.
bool leave_graphics_of(std::int32_t code) {
  const std::int32_t before = plot_chan.code;
  plot_chan.code = code;
  bool terminal = false;
  for (const DeviceFamily f : families_of(code)) {
    // The back-end is called before the ||, so every family of the code leaves graphics even after
    // one has answered true.
    if (Backend* b = backend_of(f)) terminal = b->leave_graphics() || terminal;
  }
  // The previous device is restored unless a terminal was served, which keeps its code.
  if (!terminal) plot_chan.code = before;
  return terminal;
}

}  // namespace

void resettek() {
  PlotDevices& reg = plot_devices;
  // Walking from last to first, removing entry j shifts only later entries, which have already
  // been visited. Codes {11, 1, 2} become {11, 2}.
  for (int j = std::min<int>(reg.count, 10); j >= 1; --j) {
    if (!leave_graphics_of(reg.code(j))) continue;
    // k < 10 keeps code(k + 1) inside the ten slots.
    for (int k = j; k < reg.count && k < 10; ++k) {
      reg.code(k) = reg.code(k + 1);
      reg.channel(k) = reg.channel(k + 1);
    }
    reg.count -= 1;
  }
  // A terminal started and since replaced in the registry (a device opened
  // alone takes its place) is still in graphics mode.
  if (plot_tekused != 0) {
    tek(0, 0, 0);
    tek(0, 0, 4);
    plot_tekused = 0;
  }
  // The count never drops below zero.
  reg.count = std::max(reg.count, 0);
}

namespace {
bool holds_record_file(std::int32_t code) {
  return families_of(code).contains(DeviceFamily::record_file);
}
}  // namespace

void plot9999ques() {
  const int n = std::clamp<int>(plot_devices.count, 0, 10);
  // Ask about the plot record file first, so that no end record meant for
  // another device closes a file the user wants to keep.
  // Nothing is asked about a plot file that could not be opened or written
  // (its unit was closed then).
  bool has_file = false;
  for (int i = 1; i <= n; ++i) has_file = has_file || holds_record_file(plot_devices.code(i));
  // A plot file whose unit is no longer connected causes no question.
  has_file = has_file && support::is_connected(support::lu::plot_records);
  bool keep_file = false;
  if (has_file) {
    std::int32_t close_it = 1;
    // The default 1 closes the file; only an answer of 0 keeps it.
    support::usrinp_logical(close_it, 1, "CLOSE=",
                            "Do you want to close the plot file?  (default = Y)");
    keep_file = close_it == 0;
  }
  // When the file is kept, its devices get no end record and every other device's end record goes
  // to the log unit; otherwise every device gets it through plot.
  for (int i = 1; i <= n; ++i) {
    if (holds_record_file(plot_devices.code(i))) {
      if (!keep_file) plot(0.0f, 0.0f, pen::end_of_stream);
    } else if (keep_file) {
      plot_lu(0.0f, 0.0f, pen::end_of_stream, support::lu::log);  // not to the file
    } else {
      plot(0.0f, 0.0f, pen::end_of_stream);
    }
  }
}

void reset_devices_for_tests() {
  plot_devices = PlotDevices{};
  plot_chan = PlotChan{};
  plot_char_devices = DeviceLetters{};
  plot_tekused = 0;
  plot_fileused = 0;
  plot_output_failures = 0;
  lib_.fill(0);
  // Clearing the opened families makes the next selection open every family anew.
  opened_in_selection.reset();
}

}  // namespace plot
