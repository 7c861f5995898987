#include "common/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "testing/scoped_env.h"

namespace avans {
namespace {

// Moscow time as a rule of its own (UTC+3, no daylight saving), which both the C library of
// Linux and Windows' C runtime read; a zone's name means nothing to the latter.
constexpr const char* kMoscow = "MSK-3";

TEST(LocalTimestamp, WritesFractionOnlyWhenNonZero) {
  const testing::ScopedEnv tz("TZ", kMoscow);
  tzset();
  using namespace std::chrono;
  // 2024-03-05 09:07:03 UTC is 12:07:03 in Moscow (UTC+3, no daylight saving).
  const system_clock::time_point t = system_clock::from_time_t(1709629623);
  EXPECT_EQ(local_timestamp(t), "2024-03-05T12:07:03");
  EXPECT_EQ(local_timestamp(t + microseconds(42)), "2024-03-05T12:07:03.000042");
  EXPECT_EQ(local_timestamp(t + microseconds(500000)), "2024-03-05T12:07:03.500000");
  EXPECT_TRUE(std::regex_match(local_timestamp(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")));
}

TEST(LocalTimeText, FormatsTheLocalDateAndTimeOfTheInstant) {
  const testing::ScopedEnv tz("TZ", kMoscow);
  tzset();
  using namespace std::chrono;
  // 2024-03-05 21:07:03 UTC is already the 6th in Moscow.
  const system_clock::time_point t = system_clock::from_time_t(1709672823);
  EXPECT_EQ(local_time_text(t, "%Y%m%d"), "20240306");
  EXPECT_EQ(local_time_text(t + milliseconds(999), "%Y%m%d_%H%M%S"), "20240306_000703");
}

}  // namespace
}  // namespace avans
