#pragma once

#include <string>

namespace brelunt {

class Text {
public:
  // The text without the characters of code 32 (blank) or below at both ends.
  static std::string trim(const std::string& text);
  // The text with its letters in upper case, byte by byte (std::toupper): ASCII names such as
  // field, procedure and parameter names.
  static std::string upper(std::string text);
};

}  // namespace brelunt
