#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace brelunt::test {

// Pins the moment that util/Clock gives for as long as it lives, so that "today" and the time a run
// writes are the same on every machine and on both sides of midnight. The moment that was set
// before comes back at the end.
class FixedClock {
public:
  // A local moment written "YYYY-MM-DD HH:MM:SS"; any other text is std::invalid_argument.
  explicit FixedClock(const std::string& moment);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

private:
  std::optional<std::tm> previous_;
};

}  // namespace brelunt::test
