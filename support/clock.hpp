// Wall-clock date and time in the layouts the logs and file names use.
#pragma once

#include <string>

namespace support {

// Today's date as dd-Mon-yy, for example "12-Dec-26".
std::string date_dd_mon_yy();

// The time of day as hh:mm:ss.
std::string time_hh_mm_ss();

}  // namespace support
