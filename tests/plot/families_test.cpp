// Device families: which back-ends serve each device code, and a back-end
// installed for a family that has none in this build (the image display)
// being opened, fed, read and closed like the landed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plot/backend.hpp"
#include "plot/devices.hpp"
#include "plot/key_input.hpp"
#include "plot/primitives.hpp"
#include "plot/testing.hpp"
#include "plot_fixture.hpp"

namespace {

using plot::DeviceFamily;

TEST(FamiliesOf, EachCodeAndItsFamilies) {
  using enum DeviceFamily;
  struct Case {
    std::int32_t code;
    std::vector<DeviceFamily> families;
  };
  const Case cases[] = {
      {1, {tektronix}},      {101, {tektronix}},   {201, {tektronix}},   {301, {tektronix}},
      {401, {tektronix}},    {10001, {tektronix}}, {20001, {tektronix}}, {4, {tektronix, record_file}},
      {2, {record_file}},    {11, {postscript}},   {-11, {postscript}},  {211, {postscript}},
      {-311, {postscript}},  {411, {postscript}},  {511, {postscript}},  {611, {postscript}},
      {9011, {postscript}},  {-9011, {postscript}}, {13, {saoimage}},    {-13, {saoimage}},
      {0, {}},  {3, {}},  {5, {}},  {6, {}},  {7, {}},  {8, {}},  {-8, {}},  {9, {}},  {10, {}},
      {12, {}}, {-12, {}}, {-1, {}}, {-2, {}}, {-4, {}}, {111, {}}, {10002, {}},
  };
  for (const Case& c : cases) {
    const plot::Families got = plot::families_of(c.code);
    EXPECT_EQ(std::vector<DeviceFamily>(got.begin(), got.end()), c.families) << c.code;
    EXPECT_EQ(got.empty(), c.families.empty()) << c.code;
    for (const DeviceFamily f : {tektronix, record_file, postscript, saoimage}) {
      EXPECT_EQ(got.contains(f), std::count(c.families.begin(), c.families.end(), f) == 1)
          << c.code;
    }
  }
}

// Logs what a back-end is asked to do: "open <code>", "<opcode>@<code>",
// "cursor@<code>" or "leave@<code>", after its prefix.
class Fake final : public plot::Backend {
 public:
  Fake(DeviceFamily f, std::vector<std::string>& log, std::string prefix = "")
      : family_(f), log_(log), prefix_(std::move(prefix)) {}
  DeviceFamily family() const noexcept override { return family_; }
  void open(std::int32_t code) override { note("open " + std::to_string(code)); }
  void take(const plot::RoutedRecord& r) override {
    note(std::to_string(r.record.opcode()) + "@" + code());
  }
  void read_cursor(float& x, float& y, std::int32_t& key) override {
    note("cursor@" + code());
    x = 1.5f;
    y = 2.5f;
    key = 'k';
  }
  bool leave_graphics() override {
    note("leave@" + code());
    return false;
  }

 private:
  static std::string code() { return std::to_string(plot::plot_chan.code); }
  void note(const std::string& what) { log_.push_back(prefix_ + what); }
  DeviceFamily family_;
  std::vector<std::string>& log_;
  std::string prefix_;
};

class Families : public plot_test::PlotFixture {
 protected:
  void choose(const std::string& answer) {
    type(answer + "\n");
    plot::DeviceLetters d{};
    for (auto& l : d) l = plot::make_letter("");
    plot::plotdevices(d);
    plot::plotdevices2(d);
    terminal();
  }
  std::vector<std::string> log;
};

TEST_F(Families, AFamilyInstalledInOneLineIsOpenedFedReadAndClosed) {
  plot::install_backend_for_tests(std::make_unique<Fake>(DeviceFamily::saoimage, log));

  choose("-S S");  // one opening for the family, from the last selected
  EXPECT_EQ(log, (std::vector<std::string>{"open 13", "5@13", "3@13", "7@13"}));
  EXPECT_EQ(plot::plot_devices.count, 2);

  log.clear();
  plot::plot(1.0f, 1.0f, 2);  // once for the family, as its last selected device
  EXPECT_EQ(log, (std::vector<std::string>{"2@13"}));

  log.clear();
  float x = 0.0f, y = 0.0f;
  std::int32_t key = 0;
  plot::where(x, y, key);  // the device served last: the first selected
  EXPECT_EQ(log, (std::vector<std::string>{"cursor@-13"}));
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);

  log.clear();
  plot::resettek();  // not a terminal: asked, and kept in the registry
  EXPECT_EQ(log, (std::vector<std::string>{"leave@13", "leave@-13"}));
  EXPECT_EQ(plot::plot_devices.count, 2);

  log.clear();
  plot::plot9999ques();  // the end record, once per device
  EXPECT_EQ(log, (std::vector<std::string>{"0@13", "0@13"}));
  EXPECT_TRUE(terminal().empty());
}

// The router and the opener ask the same families: a device opens and feeds
// exactly the back-ends families_of names for its code, each once, in
// family order.
TEST_F(Families, RouterAndOpenerServeTheSameFamilies) {
  const std::pair<DeviceFamily, const char*> all[] = {{DeviceFamily::tektronix, "tek"},
                                                      {DeviceFamily::record_file, "file"},
                                                      {DeviceFamily::postscript, "ps"},
                                                      {DeviceFamily::saoimage, "display"}};
  for (const std::int32_t code : {1, 4, 2, 11, -211, 13, 10001, 3, 8, 12}) {
    restart();
    log.clear();
    for (const auto& [f, name] : all) plot::install_backend_for_tests(std::make_unique<Fake>(f, log, name + std::string(":")));
    plot::pltdev(code);
    plot::plot(1.0f, 1.0f, 2);

    std::vector<std::string> names;
    for (const DeviceFamily f : plot::families_of(code)) {
      for (const auto& [g, name] : all) {
        if (g == f) names.push_back(name + std::string(":"));
      }
    }
    const std::string c = std::to_string(code);
    std::vector<std::string> want;
    for (const auto& n : names) want.push_back(n + "open " + c);
    for (const char* op : {"5@", "3@", "7@", "2@"}) {  // the set-up records, then the draw
      for (const auto& n : names) want.push_back(n + op + c);
    }
    EXPECT_EQ(log, want) << code;
  }
}

}  // namespace
