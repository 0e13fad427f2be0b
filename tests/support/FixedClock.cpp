/*
 * Parses a strict local moment and hands it to Clock::setFixedMoment for the object's lifetime;
 * the value that call returned is restored on destruction.
 */
#include "tests/support/FixedClock.h"

#include <stdexcept>

#include "util/Clock.h"

namespace brelunt::test {

namespace {
std::tm parseMoment(const std::string& moment) {
  std::tm parsed{};
  const char* end = ::strptime(moment.c_str(), "%Y-%m-%d %H:%M:%S", &parsed);
  // A day the calendar does not have (2024-02-30) moves when normalised.
  std::tm normalised = parsed;
  ::timegm(&normalised);
  // 19 is the exact width of the format, and end must point at the terminator, so trailing text is
  // rejected; a changed tm_mday after timegm catches a day that rolled over.
  if (moment.size() != 19 || end == nullptr || *end != '\0' || normalised.tm_mday != parsed.tm_mday)
    throw std::invalid_argument("not a moment YYYY-MM-DD HH:MM:SS: \"" + moment + "\"");
  // -1 leaves daylight saving unknown, to be worked out from the local zone when the moment is
  // converted.
  parsed.tm_isdst = -1;
  return parsed;
}
}  // namespace

FixedClock::FixedClock(const std::string& moment) : previous_(Clock::setFixedMoment(parseMoment(moment))) {}

FixedClock::~FixedClock() { Clock::setFixedMoment(previous_); }

}  // namespace brelunt::test
