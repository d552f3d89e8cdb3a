// The device availability file.
#include <gtest/gtest.h>

#include <string>

#include "plot/availability.hpp"
#include "plot_fixture.hpp"

namespace {

using plot::display_availability;
using plot::plotting_availability;

class Availability : public plot_test::PlotFixture {};

TEST_F(Availability, CommentsAreSkippedAndDisplayNamesFlagged) {
  // A line starting with '!' is skipped and not counted. Each kept name is stored blank-padded to
  // 80 columns, and a name that matches a display device sets that device's flag.
  write_file("display-plotting_availability.dat", "! our devices\nXterm\nSAOimage\n");
  plot::get_dp_availability();
  EXPECT_TRUE(terminal().empty());
  EXPECT_EQ(plotting_availability.found, 1);
  EXPECT_EQ(plotting_availability.count, 2);
  EXPECT_EQ(plotting_availability.names[0].str(), "Xterm" + std::string(75, ' '));
  EXPECT_TRUE(plotting_availability.names[1] == "SAOimage");
  EXPECT_EQ(display_availability.saoimage, 1);
  EXPECT_EQ(display_availability.grinnell + display_availability.trapix + display_availability.ramtek, 0);
  // Unit 61 is not left connected once the read is over.
  EXPECT_FALSE(support::is_connected(61));
}

TEST_F(Availability, NamesMatchExactlyOverEightyColumns) {
  // Lines are kept as they stand. The leading blank belongs to the name, lowercase xterm is an
  // entry of its own, and the empty line counts as a blank name, so seven lines give seven names.
  // The 90-column line is cut to 80.
  write_file("display-plotting_availability.dat",
             " Xterm\nxterm\n\nRamtek  \nTrapix x\nGrinnell 270\n" + std::string(90, 'L') + "\n");
  plot::get_dp_availability();
  EXPECT_EQ(plotting_availability.count, 7);
  EXPECT_TRUE(plotting_availability.names[0] == " Xterm");
  EXPECT_TRUE(plotting_availability.names[2] == "");  // a blank name
  EXPECT_EQ(plotting_availability.names[6].str(), std::string(80, 'L'));
  EXPECT_EQ(display_availability.ramtek, 1);  // trailing blanks pad
  // "Trapix x" is not Trapix padded with blanks, so it sets no flag.
  EXPECT_EQ(display_availability.trapix, 0);
  EXPECT_EQ(display_availability.grinnell, 1);
}

TEST_F(Availability, AtMostOneHundredNamesButEveryLineSetsFlags) {
  std::string file;
  for (int i = 0; i < 119; ++i) file += "Name " + std::to_string(i) + "\n";
  file += "Trapix\n";
  write_file("display-plotting_availability.dat", file);
  plot::get_dp_availability();
  EXPECT_EQ(plotting_availability.count, 100);
  EXPECT_TRUE(plotting_availability.names[99] == "Name 99");
  EXPECT_EQ(display_availability.trapix, 1);
}

TEST_F(Availability, EmptyFileIsFoundWithNoNames) {
  // An empty file counts as found, with zero names and no message.
  write_file("display-plotting_availability.dat", "");
  plot::get_dp_availability();
  EXPECT_TRUE(terminal().empty());
  EXPECT_EQ(plotting_availability.found, 1);
  EXPECT_EQ(plotting_availability.count, 0);
}

TEST_F(Availability, MissingFileIsReported) {
  plot::get_dp_availability();
  EXPECT_EQ(terminal(),
            " ERROR:  display-plotting_availability.dat was not found\n"
            " Prompts will include all supported devices\n");
  EXPECT_EQ(plotting_availability.found, 0);
  // The read neither creates the missing file nor leaves a fort.61 behind in the test's folder.
  EXPECT_FALSE(exists("display-plotting_availability.dat"));
  EXPECT_FALSE(exists("fort.61"));
}

TEST_F(Availability, ALaterCallReadsTheFileAgain) {
  write_file("display-plotting_availability.dat", "A\nB\n");
  plot::get_dp_availability();
  // The second read replaces the first list instead of adding to it, so the count is 1, not 3.
  write_file("display-plotting_availability.dat", "C\n");
  plot::get_dp_availability();
  EXPECT_EQ(plotting_availability.count, 1);
  EXPECT_TRUE(plotting_availability.names[0] == "C");
}

}  // namespace
