// For tests and fuzz harnesses: the column plot program's state back at
// program start.
#pragma once

namespace colplot {

// The shared file-name field and its flags (cfile, oldfile, grinprompt),
// the setup file's index and texts (xyplot__setup, xyplot__setup_char) and
// the name of the setup file opened.  Units are the support library's part.
void reset_for_tests();

}  // namespace colplot
