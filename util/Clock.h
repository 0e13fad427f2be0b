#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace brelunt {

// The local date and time as the export writes them.
class Clock {
public:
  static std::string today();     // YYYY-MM-DD
  static std::string dateTime();  // YYYY-MM-DD HH:MM:SS, both read at one moment

  // For tests (tests/support/FixedClock): while a local moment is set, every reading gives it
  // instead of the system clock's; std::nullopt goes back to the system clock. Returns the moment
  // set before.
  static std::optional<std::tm> setFixedMoment(std::optional<std::tm> moment);
};

}  // namespace brelunt
