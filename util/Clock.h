#pragma once

#include <string>

namespace brelunt {

// The local date and time as the export writes them.
class Clock {
public:
  static std::string today();        // YYYY-MM-DD
  static std::string timeOfDay();    // HH:MM:SS, 24-hour clock
};

}  // namespace brelunt
