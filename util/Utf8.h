#pragma once

#include <cstddef>
#include <string>

namespace brelunt {

// Character counting on UTF-8 text.
class Utf8 {
public:
  // Whether the octets are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
  static bool valid(const std::string& text);

  // Number of characters (code points) in the text.
  static std::size_t length(const std::string& text);

  // The characters from position first (0-based) on, at most count of them.
  static std::string mid(const std::string& text, std::size_t first, std::size_t count = std::string::npos);
};

}  // namespace brelunt
