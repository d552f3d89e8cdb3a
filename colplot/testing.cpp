/*
 * Puts the file-name field, its flags, both setup-file records and the setup file's name back to
 * program-start values.
 */
#include "colplot/testing.hpp"

#include "colplot/file_dialogue.hpp"
#include "colplot/setup_file.hpp"

namespace colplot {

void reset_for_tests() {
  cfile = "";
  oldfile = 0;
  grinprompt = 0;
  xyplot__setup = XyplotSetup{};
  xyplot__setup_char = XyplotSetupChar{};
  setup_file_name.clear();
}

}  // namespace colplot
