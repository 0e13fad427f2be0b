/*
 * Writes one old-format packet. The header octet carries the tag in bits 5–2 and the length type
 * in bits 1–0, followed by the body length big-endian in 1, 2 or 4 octets, then the body.
 */
#include "data/openpgp/OpenPgpPacketWriter.h"

#include <cstdint>

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

std::string OpenPgpPacketWriter::oldFormat(int tag, LengthField lengthField, std::string_view body) {
  // Old-format headers have only four tag bits, so only tags 1–15 fit.
  if (tag < 1 || tag > 15) throw OpenPgpError("Packet type " + std::to_string(tag) + " needs a new-format header");
  int lengthType = 0;
  int octetCount = 1;
  switch (lengthField) {
    case LengthField::OneOctet:
      lengthType = 0;
      octetCount = 1;
      break;
    case LengthField::TwoOctets:
      lengthType = 1;
      octetCount = 2;
      break;
    case LengthField::FourOctets:
      lengthType = 2;
      octetCount = 4;
      break;
  }
  const std::uint64_t length = body.size();
  // Any set bit above the field's width means the length does not fit. A 256-octet body with
  // OneOctet gives 256 >> 8 = 1 and throws.
  if (octetCount < 8 && length >> (8 * octetCount) != 0) {
    throw OpenPgpError("A packet body of " + std::to_string(length) + " octets does not fit its length field");
  }
  std::string out;
  out.reserve(1 + octetCount + body.size());
  out += static_cast<char>(0x80 | tag << 2 | lengthType);
  for (int k = octetCount - 1; k >= 0; --k) out += static_cast<char>(length >> (8 * k) & 0xFF);
  out.append(body);
  return out;
}

}  // namespace brelunt
