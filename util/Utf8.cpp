#include "util/Utf8.h"

namespace brelunt {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t Utf8::length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if (!isContinuation(c)) ++n;
  return n;
}

std::string Utf8::mid(const std::string& text, std::size_t first, std::size_t count) {
  std::size_t index = 0;  // character index of the byte at i
  std::size_t begin = text.size();
  std::size_t end = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (index == first) begin = i;
    if (count != std::string::npos && index == first + count) {
      end = i;
      break;
    }
    ++index;
  }
  if (begin >= end) return {};
  return text.substr(begin, end - begin);
}

}  // namespace brelunt
