#pragma once

#include <string>

namespace brelunt {

class Text {
public:
  // The text without the characters of code 32 (blank) or below at both ends.
  static std::string trim(const std::string& text);
};

}  // namespace brelunt
