#include "rafiles/host_time.h"

#include "platform/platform.h"
#include "util/strings.h"

namespace vorn {

namespace {

std::string TwoDigits(int value) { return PadLeft(NumberToText(value), 2, '0'); }

}  // namespace

// The local date and time of the machine, as the platform's clock reports it.
std::string TodayDate() {
  const LocalDateTime now = Sys().clock->Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
}

std::string TimeOfDay(bool seconds, bool hundredths) {
  const LocalDateTime now = Sys().clock->Now();
  std::string text = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  if (seconds) text += ":" + TwoDigits(now.second);
  if (hundredths) text += "." + TwoDigits(now.hundredths);
  return text;
}

}  // namespace vorn
