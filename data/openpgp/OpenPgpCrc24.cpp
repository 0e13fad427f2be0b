/*
 * Computes the armour's 24-bit checksum bit by bit: each octet enters the top byte, and a carry
 * into bit 24 after a shift is reduced by the polynomial.
 */
#include "data/openpgp/OpenPgpCrc24.h"

namespace brelunt {

std::uint32_t OpenPgpCrc24::compute(std::string_view octets) {
  constexpr std::uint32_t kInit = 0xB704CE;
  constexpr std::uint32_t kPoly = 0x1864CFB;
  std::uint32_t crc = kInit;
  for (unsigned char octet : octets) {
    crc ^= static_cast<std::uint32_t>(octet) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= kPoly;
    }
  }
  return crc & 0xFFFFFF;
}

}  // namespace brelunt
