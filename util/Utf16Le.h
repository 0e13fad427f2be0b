#pragma once

#include <string>

namespace brelunt {

// UTF-16 in little-endian order (what Windows calls "Unicode" text) <-> UTF-8. Neither direction
// drops or replaces a character: what has no form on the other side is an error.
class Utf16Le {
public:
  // The UTF-16 LE octets (without a byte-order mark) as UTF-8. Throws std::runtime_error for an odd
  // number of octets or a surrogate without its partner, which UTF-8 cannot hold.
  static std::string toUtf8(const std::string& utf16le);

  // Well-formed UTF-8 (Utf8::valid) as UTF-16 LE octets. Throws std::runtime_error for anything else.
  static std::string fromUtf8(const std::string& utf8);
};

}  // namespace brelunt
