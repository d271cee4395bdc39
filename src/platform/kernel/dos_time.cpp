// The clock of the system and the DOS date and time built on it. Tests set
// the clock to a fixed moment; otherwise it is the real time.
#include <cstdio>
#include <ctime>
#include <optional>

#include "kernel_files.h"

namespace {
std::optional<std::time_t> gFixedTime;
}  // namespace

namespace platform {

std::time_t CurrentTime() {
  return gFixedTime ? *gFixedTime : std::time(nullptr);
}

std::tm LocalTime(std::time_t t) {
  std::tm out{};
  if (!localtime_r(&t, &out)) out = std::tm{};
  return out;
}

namespace testing {
void SetCurrentTime(std::time_t t) {
  gFixedTime = t;
}
void ClearCurrentTime() {
  gFixedTime.reset();
}
}  // namespace testing

}  // namespace platform

void _dos_getdate(dosdate_t* date) {
  if (!date) return;
  std::tm tm = platform::LocalTime(platform::CurrentTime());
  date->day = static_cast<unsigned char>(tm.tm_mday);
  date->month = static_cast<unsigned char>(tm.tm_mon + 1);
  date->year = static_cast<unsigned short>(tm.tm_year + 1900);
  date->dayofweek = static_cast<unsigned char>(tm.tm_wday);
}

void _dos_gettime(dostime_t* time) {
  if (!time) return;
  std::tm tm = platform::LocalTime(platform::CurrentTime());
  time->hour = static_cast<unsigned char>(tm.tm_hour);
  time->minute = static_cast<unsigned char>(tm.tm_min);
  time->second = static_cast<unsigned char>(tm.tm_sec);
  time->hsecond = 0;
}

namespace {
// Two digits of a calendar field, which is never negative in a valid tm.
unsigned TwoDigits(int v) {
  return static_cast<unsigned>(v < 0 ? 0 : v) % 100u;
}
}  // namespace

char* _strdate(char* buffer) {
  if (!buffer) return nullptr;
  std::tm tm = platform::LocalTime(platform::CurrentTime());
  std::snprintf(buffer, 9, "%02u/%02u/%02u", TwoDigits(tm.tm_mon + 1), TwoDigits(tm.tm_mday),
                TwoDigits(tm.tm_year));
  return buffer;
}

char* _strtime(char* buffer) {
  if (!buffer) return nullptr;
  std::tm tm = platform::LocalTime(platform::CurrentTime());
  std::snprintf(buffer, 9, "%02u:%02u:%02u", TwoDigits(tm.tm_hour), TwoDigits(tm.tm_min),
                TwoDigits(tm.tm_sec));
  return buffer;
}
