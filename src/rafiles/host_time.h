// The date and time of now, in the forms the host's files and screens use.
#pragma once

#include <string>

namespace vorn {

// MM-DD-YY of today.
std::string TodayDate();
// HH:MM, then :SS and .hh when asked for.
std::string TimeOfDay(bool seconds = false, bool hundredths = false);

}  // namespace vorn
