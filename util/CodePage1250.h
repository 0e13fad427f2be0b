#pragma once

#include <string>

namespace brelunt {

// Windows code page 1250 <-> UTF-8.
class CodePage1250 {
public:
  // Every byte of an 8-bit text as its UTF-8 encoding (bytes the code page leaves undefined map to
  // the same code point, so nothing is lost).
  static std::string toUtf8(const std::string& cp1250);

  // A UTF-8 text as code-page bytes; a character the code page lacks becomes '?'.
  static std::string fromUtf8(const std::string& utf8);
};

}  // namespace brelunt
