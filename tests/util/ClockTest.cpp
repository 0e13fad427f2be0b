/*
 * Tests the Clock functions in two ways: against FixedClock guards that pin a moment and restore
 * the earlier one when they end, and against the system clock read directly with localtime_r and
 * strftime.
 */
#include "util/Clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/FixedClock.h"

namespace brelunt {
namespace {

using test::FixedClock;

// The local date of the system clock, read without Clock.
std::string systemToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  // The date takes 10 characters plus the terminator, which fits in 16.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

// Nested guards restore in reverse order: ending the inner guard brings back the outer moment, not
// the system clock.
TEST(Clock, AFixedMomentHoldsUntilItsGuardEndsAndThenTheOneBeforeIt) {
  {
    const FixedClock outer("2024-02-29 23:59:59");
    EXPECT_EQ(Clock::today(), "2024-02-29");
    EXPECT_EQ(Clock::dateTime(), "2024-02-29 23:59:59");
    {
      const FixedClock inner("1999-12-31 00:00:00");
      EXPECT_EQ(Clock::today(), "1999-12-31");
      EXPECT_EQ(Clock::dateTime(), "1999-12-31 00:00:00");
    }
    EXPECT_EQ(Clock::dateTime(), "2024-02-29 23:59:59");
  }
  // The system clock again: the date read between two readings of the system's date is one of them.
  const std::string before = systemToday();
  const std::string today = Clock::today();
  const std::string dateTime = Clock::dateTime();
  const std::string after = systemToday();
  // Reading the system date before and after brackets Clock's reading, so a date that changes at
  // midnight in between still passes.
  EXPECT_TRUE(today == before || today == after) << today;
  EXPECT_TRUE(dateTime.starts_with(before) || dateTime.starts_with(after)) << dateTime;
  // 19 characters is the length of "YYYY-MM-DD HH:MM:SS".
  EXPECT_EQ(dateTime.size(), 19u) << dateTime;
}

TEST(Clock, AMomentThatIsNoLocalDateAndTimeIsRejectedAndPinsNothing) {
  const FixedClock pinned("2024-06-15 10:30:00");
  // The texts lack the seconds or the time, have a trailing space, name a day or hour that does
  // not exist, use another order, or are empty.
  for (const char* text : {"2024-06-15", "2024-06-15 10:30", "2024-06-15 10:30:00 ", "2024-02-30 10:00:00",
                           "2024-06-15 24:00:00", "15.06.2024 10:30:00", ""}) {
    // The throw must come from the constructor, and the moment pinned before must still hold
    // afterwards.
    EXPECT_THROW(FixedClock{text}, std::invalid_argument) << text;
    EXPECT_EQ(Clock::dateTime(), "2024-06-15 10:30:00") << text;
  }
}

}  // namespace
}  // namespace brelunt
