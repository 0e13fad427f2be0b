/*
 * Converts between UTF-16 LE octets and UTF-8: pairs of octets form code units, surrogate pairs
 * join into one code point, and code points above U+FFFF split back into pairs. Utf8 does the
 * per-character coding in both directions.
 */
#include "util/Utf16Le.h"

#include <stdexcept>

#include "util/Utf8.h"

namespace brelunt {

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUnit(std::string& out, char32_t unit) {
  // Low octet first, as little-endian order requires.
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string Utf16Le::toUtf8(const std::string& utf16le) {
  if (utf16le.size() % 2 != 0)
    throw std::runtime_error("an odd number of octets (" + std::to_string(utf16le.size()) + ") in UTF-16 text");
  const auto unitAt = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf16le[i]) | static_cast<unsigned char>(utf16le[i + 1])
                                                                              << 8);
  };
  std::string out;
  out.reserve(utf16le.size());
  for (std::size_t i = 0; i < utf16le.size(); i += 2) {
    char32_t c = unitAt(i);
    // i + 2 < size guarantees the partner's two octets exist, since the size is even.
    if (isHighSurrogate(c) && i + 2 < utf16le.size() && isLowSurrogate(unitAt(i + 2))) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
      i += 2;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      throw std::runtime_error("a surrogate without its partner at octet " + std::to_string(i) + " of UTF-16 text");
    }
    Utf8::append(out, c);
  }
  return out;
}

std::string Utf16Le::fromUtf8(const std::string& utf8) {
  // Checked first, so next() below never yields U+FFFD substitutes or surrogate values.
  if (!Utf8::valid(utf8)) throw std::runtime_error("text that is not well-formed UTF-8 has no UTF-16 form");
  std::string out;
  out.reserve(utf8.size() * 2);
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = Utf8::next(utf8, i);
    if (c < 0x10000) {
      appendUnit(out, c);
    } else {
      // Example: 0x1F600 - 0x10000 = 0xF600; its top ten bits 0x3D give D83D, its low ten bits
      // 0x200 give DE00.
      appendUnit(out, 0xD800 + ((c - 0x10000) >> 10));
      appendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace brelunt
