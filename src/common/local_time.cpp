/*
 * Turns a clock instant into local calendar text through localtime_r, either in the fixed record
 * form with microseconds or in a caller's strftime layout with whole seconds.
 */
#include "common/local_time.h"

#include <fmt/format.h>

#include <ctime>

namespace avans {

std::string local_timestamp() { return local_timestamp(std::chrono::system_clock::now()); }

std::string local_timestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(micros / 1000000);
  long frac = static_cast<long>(micros % 1000000);
  // The remainder takes the sign of the dividend: one microsecond before the epoch gives secs 0
  // and frac -1, corrected to second -1 and fraction 999999.
  if (frac < 0) {  // instants before 1970 still round down to the second
    frac += 1000000;
    --secs;
  }
  std::tm tm{};
  localtime_r(&secs, &tm);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900,
                                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (frac != 0) out += fmt::format(".{:06}", frac);
  return out;
}

std::string local_time_text(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // strftime returns 0 when the result and its NUL do not fit in buf, so an over-long format gives
  // empty text.
  const size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace avans
