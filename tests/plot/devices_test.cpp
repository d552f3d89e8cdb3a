// Device selection: the "DEVICES=" dialogue, the class queries, device
// opening and the end of a plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/attributes.hpp"
#include "plot/availability.hpp"
#include "plot/backend.hpp"
#include "plot/devices.hpp"
#include "plot/primitives.hpp"
#include "plot/testing.hpp"
#include "plot_fixture.hpp"

namespace {

using plot::DeviceFamily;
using plot::DeviceLetters;
using plot_test::RecordTap;

// Every slot first gets make_letter(""), a blank that stands for no device, and then the given
// letters fill it from index 0. So letters({}) hands plotdevices an empty array to fill by asking,
// and letters({"S"}) one it checks without asking.
DeviceLetters letters(std::initializer_list<const char*> ls) {
  DeviceLetters d;
  for (auto& l : d) l = plot::make_letter("");
  std::size_t i = 0;
  for (const char* l : ls) d[i++] = plot::make_letter(l);
  return d;
}

// Reads exactly three characters, so short letters compare padded with spaces: "X" reads as "X  "
// and "-GR" fills all three.
std::string letter_text(const plot::DeviceLetter& l) { return std::string(l.data(), 3); }

// The prompt and every menu line, as printed when no availability file narrows the list. Tests
// match it as a prefix of the terminal output, or count its occurrences.
const char* const full_menu =
    " Enter the plot devices:\n"
    "      G   = Graphics terminal (VT100/Retrographics and Visual 550)\n"
    "      G1  = Graphics terminal (GraphOn)\n"
    "      G2  = Graphics terminal (Codonics)\n"
    "      G3  = Graphics terminal (Micro-term)\n"
    "      G4  = Graphics terminal emulator (Versaterm-Pro)\n"
    "      X   = Xterm (default)\n"
    "      XG  = Xgterm\n"
    "      S   = SAOimage (Enhanced version)\n"
    "     -S   = SAOimage, no erasure of screen\n"
    "      F   = File\n";

class Devices : public plot_test::PlotFixture {};

// Clearing found makes plotdevices print the full menu. The empty answer then selects X, stored in
// both the caller's array and plot_char_devices, and the next slot stays blank.
TEST_F(Devices, FullMenuAndTheDefaultX) {
  plot::plotting_availability.found = 0;
  type("\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  const std::string out = terminal();
  EXPECT_EQ(out.rfind(full_menu, 0), 0u) << out;
  EXPECT_NE(out.find("DEVICES="), std::string::npos) << out;
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(letter_text(d[0]), "X  ");
  EXPECT_EQ(letter_text(plot::plot_char_devices[0]), "X  ");
  EXPECT_EQ(letter_text(d[1]), "   ");
}

// Runs of spaces separate letters and leading spaces are skipped. Each letter goes to its own
// element padded to three characters, and the caller's array ends up equal to plot_char_devices.
TEST_F(Devices, SeveralLettersAreSplitIntoElements) {
  type("  G   F LPS -S\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  EXPECT_EQ(plot::plot_devices.count, 4);
  EXPECT_EQ(letter_text(d[0]), "G  ");
  EXPECT_EQ(letter_text(d[1]), "F  ");
  EXPECT_EQ(letter_text(d[2]), "LPS");
  EXPECT_EQ(letter_text(d[3]), "-S ");
  EXPECT_EQ(plot::plot_char_devices, d);
}

// Three answers are read. Lowercase "g" is refused, and "X Q" is refused as a whole because Q is
// unknown, although X alone is valid. "A6" is then accepted. Each refusal prints its message
// followed by the menu, so two refusals and the first question give three menus.
TEST_F(Devices, RefusedLettersAskAgainWithTheMenu) {
  type("g\nX Q\nA6\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  const std::string out = terminal();
  const std::string refused = " Impossible device selected;  try again\n";
  std::size_t n = 0;
  for (auto p = out.find(refused); p != std::string::npos; p = out.find(refused, p + 1)) ++n;
  EXPECT_EQ(n, 2u) << out;
  std::size_t menus = 0;
  for (auto p = out.find(full_menu); p != std::string::npos; p = out.find(full_menu, p + 1)) ++menus;
  EXPECT_EQ(menus, 3u) << out;
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(letter_text(d[0]), "A6 ");
}

// A caller-filled array with only valid letters is accepted with nothing printed. An invalid one
// such as ZZ prints the refusal and then the prompt, and the typed answer replaces the caller's
// letters.
TEST_F(Devices, LettersGivenByTheCallerAreCheckedWithoutAQuestion) {
  DeviceLetters d = letters({"S"});
  plot::plotdevices(d);
  EXPECT_TRUE(terminal().empty());
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(letter_text(plot::plot_char_devices[0]), "S  ");

  type("F\n");
  d = letters({"ZZ"});
  plot::plotdevices(d);
  const std::string out = terminal();
  EXPECT_EQ(out.rfind(" Impossible device selected;  try again\n Enter the plot devices:\n", 0), 0u)
      << out;
  EXPECT_EQ(letter_text(d[0]), "F  ");
}

// With no input left at the question, plotdevices throws StopRequested rather than returning an
// empty selection.
TEST_F(Devices, EndOfInputAtTheQuestionStops) {
  type("");
  DeviceLetters d = letters({});
  EXPECT_THROW(plot::plotdevices(d), support::StopRequested);
}

// The comment line, the unknown name and the blank line give no menu line, while the repeated File
// gives two F lines. The Versaterm text follows the file's spelling. The lowercase "xterm" does
// not make X a default.
TEST_F(Devices, MenuFromTheAvailabilityFile) {
  write_file("display-plotting_availability.dat",
             "! site list\nGraphon\nVersaterm\nSAOimage\nFile\nFile\nxterm\nApple LaserWriter\n\n");
  plot::get_dp_availability();
  // Discards whatever reading the availability file printed, so the next read holds only the
  // dialogue.
  terminal();
  type("\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  const std::string out = terminal();
  EXPECT_EQ(out.rfind(" Enter the plot devices:\n"
                      "      G1  = Graphics terminal (GraphOn)\n"
                      "      G4  = Graphics terminal emulator (Versaterm)\n"
                      "      S   = SAOimage (Enhanced version)\n"
                      "     -S   = SAOimage, no erasure of screen\n"
                      "      F   = File\n"
                      "      F   = File\n",
                      0),
            0u)
      << out;
  // No default: an empty answer selects nothing.
  EXPECT_EQ(plot::plot_devices.count, 0);
}

// Ten letters, the most an answer holds, are ten devices.
TEST_F(Devices, TenLettersAreTenDevices) {
  // Clearing found restores the full menu, so all ten letters are valid. The tenth, -GR, lands in
  // index 9 and makes the GR* class true when any device is asked.
  plot::plotting_availability.found = 0;
  type("R I P T H L TR -TR GR -GR\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  EXPECT_EQ(plot::plot_devices.count, 10);
  EXPECT_EQ(letter_text(plot::plot_char_devices[9]), "-GR");
  EXPECT_TRUE(plot::plotdevques("GR*", 0));
}

// Every name the menu knows gives its own line, in the file's order; the
// names of devices without a line give none.
TEST_F(Devices, EveryListedNameGivesItsLine) {
  // Imagen, Tektronix 4662 and Digital LPS40 have no menu line and are skipped. SAOimage gives two
  // lines, S and -S, and after the last entry a line of two spaces is printed.
  write_file("display-plotting_availability.dat",
             "Xgterm\nMicro-term\nImagen\nCodonics\nTektronix 4662\nXterm\nGraphon\n"
             "Digital LPS40\nVT100/Retrographics, Visual 550\nVersaterm\nFile\nSAOimage\n");
  plot::get_dp_availability();
  terminal();
  type("\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  EXPECT_EQ(terminal().rfind(" Enter the plot devices:\n"
                             "      XG  = Xgterm\n"
                             "      G3  = Graphics terminal (Micro-term)\n"
                             "      G2  = Graphics terminal (Codonics)\n"
                             "      X   = Xterm (default)\n"
                             "      G1  = Graphics terminal (GraphOn)\n"
                             "      G   = Graphics terminal (VT100/Retrographics and Visual 550)\n"
                             "      G4  = Graphics terminal emulator (Versaterm)\n"
                             "      F   = File\n"
                             "      S   = SAOimage (Enhanced version)\n"
                             "     -S   = SAOimage, no erasure of screen\n  \n",
                             0),
            0u);
}

// Listing Xterm keeps X as the default, so the empty answer selects it, unlike the list above
// without Xterm.
TEST_F(Devices, XtermListedIsTheDefaultItsLinePromises) {
  write_file("display-plotting_availability.dat", "Xterm\n");
  plot::get_dp_availability();
  terminal();
  type("\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  EXPECT_EQ(terminal().rfind(" Enter the plot devices:\n      X   = Xterm (default)\n", 0), 0u);
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(letter_text(d[0]), "X  ");
}

// Only the G line is shown, yet the empty answer puts X in the caller's array.
TEST_F(Devices, RetrographicsListedPresetsX) {
  write_file("display-plotting_availability.dat", "VT100/Retrographics, Visual 550\n");
  plot::get_dp_availability();
  terminal();
  type("\n");
  DeviceLetters d = letters({});
  plot::plotdevices(d);
  EXPECT_EQ(terminal().rfind(" Enter the plot devices:\n"
                             "      G   = Graphics terminal (VT100/Retrographics and Visual 550)\n",
                             0),
            0u);
  EXPECT_EQ(letter_text(d[0]), "X  ");
}

// Each of the 27 letters must map to its code. The minus forms carry the negated code of their
// plain letter, e.g. S is 13 and -S is -13.
TEST(DeviceLetters, TheTwentySevenLettersAndTheirCodes) {
  const std::pair<const char*, int> table[] = {
      {"G", 1},     {"G1", 101},  {"G2", 201}, {"G3", 301},  {"G4", 401},   {"X", 10001},
      {"XG", 20001}, {"F", 2},    {"A", 11},   {"A2", 211},  {"A3", 311},   {"A4", 411},
      {"A5", 511},  {"A6", 611},  {"LPS", 9011}, {"S", 13},  {"-S", -13},   {"R", 3},
      {"I", 5},     {"P", 6},     {"T", 7},    {"GR", 8},    {"-GR", -8},   {"H", 9},
      {"L", 10},    {"TR", 12},   {"-TR", -12}};
  for (const auto& [l, code] : table) {
    const auto got = plot::letter_code(plot::make_letter(l));
    ASSERT_TRUE(got.has_value()) << l;
    EXPECT_EQ(*got, code) << l;
  }
  // Matching is exact and case-sensitive. Lowercase, empty, unlisted numbered variants (A1, A7),
  // reversed or shortened forms and two letters in one element all give no code.
  for (const char* bad : {"g", "x", "", "A1", "A7", "S-", "GX", "LP", "-X", "F F"}) {
    EXPECT_FALSE(plot::letter_code(plot::make_letter(bad)).has_value()) << bad;
  }
}

// --- class queries ---------------------------------------------------------

TEST_F(Devices, ClassQueriesOnLettersAndCodes) {
  // Mode 1 asks about the first selected device, mode 0 about any of the first count devices, and
  // mode 2 about the code in plot_chan. With S then F, S makes G*, GD* and D* true. F is true only
  // as any device, GT is false because neither is a terminal, and mode 3 answers false.
  plot::plot_char_devices = letters({"S", "F"});
  plot::plot_devices.count = 2;
  EXPECT_TRUE(plot::plotdevques("G*", 1));
  EXPECT_TRUE(plot::plotdevques("GD*", 1));
  EXPECT_TRUE(plot::plotdevques("D*", 0));
  EXPECT_TRUE(plot::plotdevques("F", 0));
  EXPECT_FALSE(plot::plotdevques("F", 1));
  EXPECT_FALSE(plot::plotdevques("GT", 0));
  EXPECT_FALSE(plot::plotdevques("G*", 3));

  // X is second here, so the first-device G* query fails while the any-device GT, 2WT and NOI
  // queries succeed. X is not in 1WT.
  plot::plot_char_devices = letters({"F", "X"});
  EXPECT_FALSE(plot::plotdevques("G*", 1));
  EXPECT_TRUE(plot::plotdevques("GT", 0));
  EXPECT_TRUE(plot::plotdevques("2WT", 0));
  EXPECT_TRUE(plot::plotdevques("NOI", 0));
  EXPECT_FALSE(plot::plotdevques("1WT", 0));
  plot::plot_devices.count = 1;  // only the first letter counts now
  EXPECT_FALSE(plot::plotdevques("GT", 0));

  // Mode 2 reads only plot_chan.code, so each case sets the code before asking. The F and X
  // queries answer false for their own codes in this mode, unlike the letter query F in mode 0
  // above.
  struct Mode2 {
    const char* query;
    std::int32_t code;
    bool want;
  };
  // Each class is tried against codes inside and outside it, e.g. 1WT holds 301 (G3) but not 401
  // (G4), which belongs to 2WT.
  const Mode2 cases[] = {{"G*", 12, true},     {"G*", 2, false},     {"GD*", -8, true},
                         {"GT", 10001, true},  {"GT", 13, false},    {"1WT", 301, true},
                         {"1WT", 401, false},  {"2WT", 401, true},   {"D*", -13, true},
                         {"S*", 13, true},     {"GR*", 8, true},     {"XG", 20001, true},
                         {"XG", 10001, false}, {"NOI", 10001, true}, {"NOI", 1, false},
                         {"F", 2, false},      {"X", 10001, false}};
  for (const auto& c : cases) {
    plot::plot_chan.code = c.code;
    EXPECT_EQ(plot::plotdevques(c.query, 2), c.want) << c.query << " " << c.code;
  }
}

// Every letter and every code against every class: the members answer
// true, every other letter and code false, whichever way the class is asked
// (the first device, any device, the device served).
TEST_F(Devices, EveryLetterAndCodeOfEachClass) {
  // The same letter-to-code pairs as the table above, so each class can be checked by letter and
  // by code in one pass.
  const std::pair<const char*, std::int32_t> devices[] = {
      {"G", 1},       {"G1", 101},  {"G2", 201}, {"G3", 301}, {"G4", 401},   {"X", 10001},
      {"XG", 20001},  {"F", 2},     {"A", 11},   {"A2", 211}, {"A3", 311},   {"A4", 411},
      {"A5", 511},    {"A6", 611},  {"LPS", 9011}, {"S", 13}, {"-S", -13},   {"R", 3},
      {"I", 5},       {"P", 6},     {"T", 7},    {"GR", 8},   {"-GR", -8},   {"H", 9},
      {"L", 10},      {"TR", 12},   {"-TR", -12}};
  // The member letters of each class; any device not listed must answer false.
  const std::pair<const char*, std::vector<std::string>> classes[] = {
      {"G*", {"G", "G1", "G2", "G3", "G4", "GR", "-GR", "TR", "-TR", "X", "XG", "S", "-S"}},
      {"GD*", {"GR", "-GR", "TR", "-TR", "S", "-S"}},
      {"GT", {"G", "G1", "G2", "G3", "G4", "X", "XG"}},
      {"1WT", {"G", "G1", "G2", "G3"}},
      {"2WT", {"G4", "X", "XG"}},
      {"D*", {"S", "-S"}},
      {"S*", {"S", "-S"}},
      {"GR*", {"GR", "-GR"}},
      {"XG", {"XG"}},
      {"NOI", {"GR", "-GR", "TR", "-TR", "X", "XG", "S", "-S"}}};
  for (const auto& [name, members] : classes) {
    for (const auto& [letter, code] : devices) {
      const bool member =
          std::find(members.begin(), members.end(), std::string(letter)) != members.end();
      // The device comes first, with F after it, for mode 1, and then second, behind F, for mode
      // 0. F belongs to no class, so each answer depends only on the device under test.
      plot::plot_char_devices = letters({letter, "F"});
      plot::plot_devices.count = 2;
      EXPECT_EQ(plot::plotdevques(name, 1), member) << name << " first " << letter;
      plot::plot_char_devices = letters({"F", letter});
      EXPECT_EQ(plot::plotdevques(name, 0), member) << name << " any " << letter;
      // Mode 2 ignores the letters, so the same device is checked again through its code alone.
      plot::plot_chan.code = code;
      EXPECT_EQ(plot::plotdevques(name, 2), member) << name << " served " << code;
    }
  }
}

// Before any selection every query answers false, even one with a blank class name.
TEST_F(Devices, FirstDeviceQueryBeforeAnySelection) {
  EXPECT_FALSE(plot::plotdevques("G*", 1));
  EXPECT_FALSE(plot::plotdevques("G*", 0));
  EXPECT_FALSE(plot::plotdevques(" ", 1));
}

// --- opening ----------------------------------------------------------------

struct Event {
  // The family whose spy received the call.
  DeviceFamily family;
  std::string what;  // "open <code>" or the opcode of a record
  friend bool operator==(const Event&, const Event&) = default;
};

// Logs what a family is asked to do, and does it with the family's real
// back-end where there is one.
class Spy final : public plot::Backend {
 public:
  // Keeps the family's real back-end when make_backend returns one, so logging does not stop the
  // drawing the tests read back from files and the terminal.
  Spy(DeviceFamily f, std::vector<Event>& log) : f_(f), log_(log), real_(plot::make_backend(f)) {}
  DeviceFamily family() const noexcept override { return f_; }
  void open(std::int32_t code) override {
    log_.push_back({f_, "open " + std::to_string(code)});
    if (real_) real_->open(code);
  }
  void take(const plot::RoutedRecord& r) override {
    // Each record is logged as its opcode joined to the channel code current on arrival, e.g.
    // "5@10001", which shows the device the record was routed to.
    log_.push_back({f_, std::to_string(r.record.opcode()) + "@" + std::to_string(plot::plot_chan.code)});
    if (real_) real_->take(r);
  }
  // Answers false when the family has no real back-end.
  bool leave_graphics() override { return real_ && real_->leave_graphics(); }
  void reset() override {
    if (real_) real_->reset();
  }

 private:
  DeviceFamily f_;
  std::vector<Event>& log_;
  std::unique_ptr<plot::Backend> real_;
};

class Opening : public plot_test::PlotFixture {
 protected:
  // Installs spies for the tektronix, postscript and saoimage families, all logging into one
  // events vector, so the order across families is recorded.
  void install_spies() {
    for (const auto f : {DeviceFamily::tektronix, DeviceFamily::postscript, DeviceFamily::saoimage}) {
      plot::install_backend_for_tests(std::make_unique<Spy>(f, events));
    }
  }
  // Types the answer, runs the dialogue, discards its output, then opens the selection with
  // plotdevices2. Later terminal() reads therefore hold only what opening sent.
  void choose(const char* answer) {
    type(std::string(answer) + "\n");
    DeviceLetters d = letters({});
    plot::plotdevices(d);
    terminal();
    plot::plotdevices2(d);
  }
  std::vector<Event> events;
};

// X opens the tektronix family with code 10001 and receives three set-up records, opcodes 5, 3 and
// 7. The tap sees the same three: the first carries factor 1.0, the second -30000 in word1 and the
// third -30000 in word2. One initialisation string and one 0.05 s delay accompany them, and
// plot_tekused becomes 1.
TEST_F(Opening, XInitialisesTheTerminalAndSendsTheSetUpRecords) {
  install_spies();
  RecordTap tap;
  choose("X");
  const std::vector<Event> want{{DeviceFamily::tektronix, "open 10001"},
                                {DeviceFamily::tektronix, "5@10001"},
                                {DeviceFamily::tektronix, "3@10001"},
                                {DeviceFamily::tektronix, "7@10001"}};
  EXPECT_EQ(events, want);
  EXPECT_EQ(terminal(), "\x1B[?38h\x1D\x1B\x0C");
  EXPECT_EQ(delays, (std::vector<float>{0.05f}));
  EXPECT_EQ(plot::plot_tekused, 1);
  ASSERT_EQ(tap.records.size(), 3u);
  EXPECT_EQ(tap.records[0].record.float_value(), 1.0f);
  EXPECT_EQ(tap.records[1].record.word1(), -30000);
  EXPECT_EQ(tap.records[2].record.word2(), -30000);
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(plot::plot_devices.loop_end, 1);
  EXPECT_EQ(plot::plot_devices.opening, 0);
}

// plot.plt receives three 13-byte set-up records before the terminal opens with code 1.
// flush_unit(79) writes out buffered data so that the file's size can be read. The file family has
// no spy, so only terminal events are logged.
TEST_F(Opening, GAndFOpenTheFileFirst) {
  install_spies();
  choose("G F");
  support::flush_unit(79);
  const std::string file = read_file("plot.plt");
  EXPECT_EQ(file.size(), 3u * 13u);  // the three set-up records, to the file only
  // The terminal then opened and took its own three set-up records.
  const std::vector<Event> want{{DeviceFamily::tektronix, "open 1"},
                                {DeviceFamily::tektronix, "5@1"},
                                {DeviceFamily::tektronix, "3@1"},
                                {DeviceFamily::tektronix, "7@1"}};
  EXPECT_EQ(events, want);
  EXPECT_EQ(plot::plot_devices.count, 2);
  EXPECT_EQ(plot::plot_devices.code(1), 1);
  EXPECT_EQ(plot::plot_devices.code(2), 2);
  EXPECT_EQ(plot::plot_fileused, 1);
  // Later records reach the file before the terminal.
  events.clear();
  // Pen 3 adds one 13-byte record to the file and one opcode-3 event at code 1.
  plot::plot(1.0f, 1.0f, 3);
  support::flush_unit(79);
  EXPECT_EQ(read_file("plot.plt").size(), 4u * 13u);
  EXPECT_EQ(events, (std::vector<Event>{{DeviceFamily::tektronix, "3@1"}}));
}

// Repeated letters, and two letters of one family such as A and A2, still open each family once.
// The terminal is initialised once and the file receives one set of set-up records.
TEST_F(Opening, AFamilyIsOpenedOncePerSelection) {
  install_spies();
  choose("X X A A2 F F");
  int tek_opens = 0, ps_opens = 0;
  for (const auto& e : events) {
    tek_opens += e.what.rfind("open", 0) == 0 && e.family == DeviceFamily::tektronix;
    ps_opens += e.what.rfind("open", 0) == 0 && e.family == DeviceFamily::postscript;
  }
  EXPECT_EQ(tek_opens, 1);
  EXPECT_EQ(ps_opens, 1);
  EXPECT_EQ(terminal(), "\x1B[?38h\x1D\x1B\x0C");  // one initialisation
  support::flush_unit(79);
  EXPECT_EQ(read_file("plot.plt").size(), 3u * 13u);  // one set of set-up records
  // Each record is drawn once per family.
  events.clear();
  // The draw reaches postscript once, at 211 (A2's code, not A's 11), and tektronix once, at
  // 10001.
  plot::plot(1.0f, 1.0f, 2);
  EXPECT_EQ(events, (std::vector<Event>{{DeviceFamily::postscript, "2@211"},
                                        {DeviceFamily::tektronix, "2@10001"}}));
  support::flush_unit(79);
  EXPECT_EQ(read_file("plot.plt").size(), 4u * 13u);
  // A new selection opens again.
  events.clear();
  // Calling plotdevices2 again with the stored letters counts as a new selection, so both families
  // are opened again.
  plot::plotdevices2(plot::plot_char_devices);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const Event& e) { return e.what.rfind("open", 0) == 0; }),
            2);
}

TEST_F(Opening, FactorsOfTheSetUpAndDevicesWithoutReceivers) {
  RecordTap tap;
  plot::pltdev(8);
  plot::pltdev(10);
  plot::pltdev(3);
  ASSERT_EQ(tap.records.size(), 9u);
  EXPECT_EQ(tap.records[0].record.float_value(), 1.45f);
  EXPECT_EQ(tap.records[3].record.float_value(), 1.4f);
  EXPECT_EQ(tap.records[6].record.float_value(), 1.0f);
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(plot::plot_devices.code(1), 3);
  EXPECT_TRUE(terminal().empty());
  // Every code without a receiver: its factor record comes first.
  const std::pair<std::int32_t, float> factors[] = {{3, 1.0f},  {5, 1.0f},   {6, 1.0f},
                                                    {7, 1.0f},  {8, 1.45f},  {-8, 1.0f},
                                                    {9, 1.0f},  {10, 1.4f},  {12, 1.45f},
                                                    {-12, 1.0f}};
  // The minus codes take 1.0 even where the plain code has another factor, e.g. -8 and -12 against
  // 1.45.
  for (const auto& [code, f] : factors) {
    tap.records.clear();
    plot::pltdev(code);
    ASSERT_EQ(tap.records.size(), 3u) << code;
    EXPECT_EQ(tap.records[0].record.float_value(), f) << code;
  }
}

// With 0 as the second argument, unit 79 is connected but no set-up record is sent; with 1, the
// three are sent.
TEST_F(Opening, InteractiveOpeningSendsSetUpOnlyWhenAsked) {
  RecordTap tap;
  plot::pltdev_interact(2, 0);
  EXPECT_TRUE(tap.records.empty());
  EXPECT_TRUE(support::is_connected(79));
  plot::pltdev_interact(2, 1);
  EXPECT_EQ(tap.records.size(), 3u);
}

// HOME is set to the current directory, is restored straight after the capture for later tests,
// and only the first stderr line is compared.
TEST_F(Opening, AnUnreachableDisplayIsReported) {
  // HOME without the display's pipes: S is reported and still registered.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", std::filesystem::current_path().c_str(), 1);
  ::testing::internal::CaptureStderr();
  choose("S");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(terminal(), " ERROR:  The SAOimage display cannot be reached: nothing is drawn on it\n");
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "(si_open_namedpipe_) can't open named pipes\n");
  EXPECT_EQ(plot::plot_devices.count, 1);
}

// --- end of plot ------------------------------------------------------------

TEST_F(Opening, ResettekReturnsTerminalsAndRemovesThem) {
  // The registry holds G, F and X with plot_tekused set. resettek removes both terminals, moves F
  // to index 1 and clears plot_tekused, with one delay recorded.
  install_spies();
  plot::plot_devices.count = 3;
  plot::plot_devices.code(1) = 1;
  plot::plot_devices.code(2) = 2;
  plot::plot_devices.code(3) = 10001;
  plot::plot_tekused = 1;
  plot::resettek();
  EXPECT_EQ(plot::plot_devices.count, 1);
  EXPECT_EQ(plot::plot_devices.code(1), 2);
  EXPECT_EQ(plot::plot_tekused, 0);
  // X: leave graphics only (CAN, ESC ETX); G: initialise, then CAN.
  EXPECT_EQ(terminal(), std::string("\x18\x1B\x03") + "\x1D\x1B\x0C" + "\x18");
  EXPECT_EQ(delays, (std::vector<float>{0.05f}));

  // Code 401 gets its own closing sequence and, as the only device, leaves the registry empty.
  plot::plot_devices.count = 1;
  plot::plot_devices.code(1) = 401;
  plot::resettek();
  EXPECT_EQ(terminal(), "\x1F\x1F\x18");  // alpha mode, then US CAN
  EXPECT_EQ(plot::plot_devices.count, 0);

  // A terminal started and since replaced in the registry by a device
  // opened alone: still in graphics, it is initialised and then left.
  plot::plot_devices.count = 1;
  plot::plot_devices.code(1) = 2;
  plot::plot_chan.code = 1;
  plot::plot_tekused = 1;
  plot::resettek();
  EXPECT_EQ(terminal(), "\x1D\x1B\x0C\x18");
  EXPECT_EQ(plot::plot_tekused, 0);
  EXPECT_EQ(plot::plot_devices.count, 1);
}

// The empty answer takes the default Y. Unit 79 is disconnected and no fort.79 file is left
// behind. End records are counted as opcode 0 arriving with 11 in the channel.
TEST_F(Opening, CloseAnsweredYesEndsTheFile) {
  install_spies();
  choose("F A");
  type("\n");
  plot::plot9999ques();
  EXPECT_NE(terminal().find("Do you want to close the plot file?  (default = Y)"), std::string::npos);
  EXPECT_FALSE(support::is_connected(79));
  EXPECT_FALSE(exists("fort.79"));
  int ends = 0;
  for (const auto& e : events) ends += e.what == "0@11";
  EXPECT_EQ(ends, 2);  // one end record per remaining device
}

// Answering N leaves unit 79 connected, and the first page's four records, set-up and draw, stay
// in plot.plt.
TEST_F(Opening, CloseAnsweredNoKeepsTheFileAndEveryPage) {
  install_spies();
  choose("A F");
  plot::plot(1.0f, 1.0f, 2);
  type("N\n");
  plot::plot9999ques();
  terminal();
  EXPECT_TRUE(support::is_connected(79));
  int ends = 0;
  for (const auto& e : events) ends += e.what == "0@11";
  EXPECT_EQ(ends, 1);  // the print file still got its end record
  support::flush_unit(79);
  const std::string first_page = read_file("plot.plt");
  EXPECT_EQ(first_page.size(), 4u * 13u);

  // The next page selects F again: the file is kept and grows.
  plot::plotdevices2(plot::plot_char_devices);
  plot::plot(2.0f, 2.0f, 2);
  type("Y\n");
  plot::plot9999ques();
  EXPECT_FALSE(support::is_connected(79));
  const std::string both = read_file("plot.plt");
  EXPECT_EQ(both.substr(0, first_page.size()), first_page);
  EXPECT_EQ(both.size(), first_page.size() + 5u * 13u);  // set-up, draw, end
  EXPECT_FALSE(exists("fort.79"));
}

}  // namespace
