#pragma once

#include <string>
#include <string_view>

namespace brelunt {

// Writes OpenPGP packets with old-format headers (RFC 4880 4.2.1).
class OpenPgpPacketWriter {
public:
  enum class LengthField { OneOctet, TwoOctets, FourOctets };

  // The header octet (tag and length type), the length in the chosen field, then the body.
  // Throws OpenPgpError when the tag does not fit an old-format header or the body the field.
  static std::string oldFormat(int tag, LengthField lengthField, std::string_view body);
};

}  // namespace brelunt
