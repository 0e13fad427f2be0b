#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brelunt {

// The body of a Compressed Data packet (RFC 4880 5.6) expanded: algorithm 0 (uncompressed),
// 1 (ZIP, raw deflate), 2 (ZLIB) or 3 (BZip2). Throws OpenPgpError for another algorithm, a damaged or cut
// stream, or output beyond maxOutput octets (so a small packet cannot expand without bound).
class OpenPgpDecompressor {
public:
  static std::string expand(int algorithm, std::string_view compressed, std::size_t maxOutput);
};

}  // namespace brelunt
