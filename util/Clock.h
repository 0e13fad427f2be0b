#pragma once

#include <string>

namespace brelunt {

// The local date and time as the export writes them.
class Clock {
public:
  static std::string today();        // YYYY-MM-DD
  static std::string dateTime();     // YYYY-MM-DD HH:MM:SS, both read at one moment
};

}  // namespace brelunt
