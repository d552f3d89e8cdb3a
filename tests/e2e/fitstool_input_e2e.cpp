// What a user types and what files hold reach fitstool's terminal only as
// text: a file name longer than the 80 characters of an answer is refused
// rather than cut, and control bytes typed or read from a header are shown
// in a visible form.  On a terminal each line is shown as it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/e2e/fitstool_e2e_common.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/fits/fits_fixture.hpp"

namespace {

using namespace fitstool_e2e;
using namespace fixture;

const std::string name80 = std::string(75, 'n') + ".fits";  // exactly 80 characters

std::string small_image(std::vector<std::string> cards = {}) {
  Hdu h = image(16, {4, 3});
  h.data = encode(16, ramp(12));
  h.cards = std::move(cards);
  return as_string(file_bytes({h}));
}

TEST(FitstoolLongFileName, ACutNameIsRefusedAndEightyCharactersWork) {
  E2E_REQUIRE("fitstool");
  ASSERT_EQ(name80.size(), 80u);
  const std::string bytes = small_image();
  // The first 80 characters of the long name are the name of another file.
  const auto r = run_fitstool({{name80, bytes}}, "12\n" + name80 + "x\n" + name80 + "\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" FILE= ERROR:  The file name is longer than 80 characters\n"
                       " Enter the filename:  (<CR> for default)\n FILE="),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("*** Map Header ***"), std::string::npos) << r.out;
  EXPECT_EQ(r.file(name80), bytes);
}

TEST(FitstoolLongFileName, NoFileIsCreatedUnderACutName) {
  E2E_REQUIRE("fitstool");
  // Test 5 on a new file: the long name is refused, and the run then ends
  // at the question asked again (end of input).
  const auto r = run_fitstool({}, "5\nN\n" + name80 + "x\n");
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  The file name is longer than 80 characters\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(other_files(r), std::vector<std::string>{});
}

// An arrow key at a number prompt of a real terminal: the refusal shows its
// bytes, it does not move the cursor.
TEST(FitstoolControlBytes, TypedArrowKeyIsShownNotSent) {
  E2E_REQUIRE("fitstool");
  e2e::RunOptions o;
  o.program = "fitstool";
  o.use_terminal = true;
  o.script = {{"ITEST=", "\x1b[A\n"}, {"ITEST=", "17\n"}};
  const auto r = e2e::run(o);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" ERROR:  NOT A NUMBER: ^[[A\n"), std::string::npos) << e2e::visible(r.out);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << e2e::visible(r.out);
  EXPECT_NE(r.file("fort.7").find(" ERROR:  NOT A NUMBER: ^[[A\n"), std::string::npos);
}

// A header card holding 0x9B (a one-byte ESC [ on many terminals) and DEL:
// the listing shows them, the terminal never receives them.
TEST(FitstoolControlBytes, HeaderListingShowsControlBytesOfACard) {
  E2E_REQUIRE("fitstool");
  const std::string bytes =
      small_image({raw_card("HISTORY clear \x9b"
                            "2J and \x7f done")});
  const auto r = run_fitstool({{"c.fits", bytes}}, "12\nc.fits\n");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find(" HISTORY clear M-^[2J and ^? done"), std::string::npos)
      << e2e::visible(r.out);
  EXPECT_EQ(r.out.find('\x9b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x7f'), std::string::npos);
  EXPECT_EQ(r.file("c.fits"), bytes);  // the file keeps its bytes
}

// A FIFO given as the FITS file is refused before it is opened, in every
// test that reads a file (test 4 opened it to read and waited for ever);
// the run then ends with status 1, and the FIFO is left alone.
TEST(FitstoolFifo, AFifoAsTheFitsFileIsRefusedInEveryTest) {
  E2E_REQUIRE("fitstool");
  for (const int test : {1, 2, 3, 4, 7, 8, 9, 12, 13, 14, 15, 16}) {
    SCOPED_TRACE("test " + std::to_string(test));
    e2e::RunOptions o;
    o.program = "fitstool";
    o.files = {{"display-plotting_availability.dat", "SAOimage\n"}};
    // Test 2 asks its command first, test 7 its rotation.
    const std::string first = test == 2 ? "R\n" : test == 7 ? "1\n" : "";
    const std::string answers = std::to_string(test) + "\n" + first + "p.fits\n";
    o.script = {{"", answers, std::chrono::seconds(5), [](const std::filesystem::path& folder) {
                   return ::mkfifo((folder / "p.fits").c_str(), 0600) == 0 ||
                          std::filesystem::exists(folder / "p.fits");
                 }}};
    o.timeout = std::chrono::seconds(5);
    e2e::RunResult r = e2e::run(o);
    ASSERT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_NE(r.out.find("p.fits: Not a regular file\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.find("not a FITS file") == std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(r.dir / "p.fits"));
  }
}

}  // namespace


namespace {

// On a terminal every line is shown as soon as it is written, not only
// when the program next waits for an answer: the line said before a long
// step (the new file's sync, slowed down here to 20 s) is seen while the
// step runs.  The run is ended once it has been seen.
TEST(FitstoolOnATerminal, ALineIsShownBeforeALongStep) {
  E2E_REQUIRE("fitstool_seam");
  e2e::RunOptions o;
  o.program = "fitstool_seam";
  o.args = {"delay:sync:20000000"};
  o.use_terminal = true;
  o.files = {{"in.fits", small_image()}};
  o.input = "10\nin.fits\nout.fits\n";
  o.script = {{" Creating new file\n", "", std::chrono::seconds(8), {}, SIGKILL}};
  const auto r = e2e::run(o);
  EXPECT_EQ(r.script_error, "") << r.describe();
  EXPECT_EQ(r.signal, SIGKILL) << r.describe();
}

}  // namespace
