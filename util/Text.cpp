/*
 * Byte-wise text helpers: trimming blanks and control octets, and ASCII upper-casing.
 */
#include "util/Text.h"

#include <algorithm>
#include <cctype>

namespace brelunt {

std::string Text::trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  // An empty or all-blank text ends with begin == end, giving an empty string.
  return text.substr(begin, end - begin);
}

std::string Text::upper(std::string text) {
  // Non-ASCII octets pass through unchanged.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace brelunt
