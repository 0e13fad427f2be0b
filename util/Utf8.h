#pragma once

#include <cstddef>
#include <string>

namespace brelunt {

// Character counting, coding and decoding of UTF-8 text.
class Utf8 {
public:
  // Whether the octets are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
  static bool valid(const std::string& text);

  // Number of characters (code points) in the text.
  static std::size_t length(const std::string& text);

  // The characters from position first (0-based) on, at most count of them.
  static std::string mid(const std::string& text, std::size_t first, std::size_t count = std::string::npos);

  // Appends the character's UTF-8 form (one to four octets) to out.
  static void append(std::string& out, char32_t c);

  // The character that starts at text[i], moving i past it; a malformed sequence gives U+FFFD for
  // its first octet alone.
  static char32_t next(const std::string& text, std::size_t& i);
};

}  // namespace brelunt
