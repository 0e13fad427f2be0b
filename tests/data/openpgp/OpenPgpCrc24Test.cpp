/*
 * Checks OpenPgpCrc24::compute against libgcrypt's CRC-24 for inputs of 0 to 299 octets, then pins
 * the empty input to the starting value 0xB704CE.
 */
#include "data/openpgp/OpenPgpCrc24.h"

#include <gtest/gtest.h>

#include <gcrypt.h>

#include <string>

#include "data/openpgp/GcryptLibrary.h"

namespace brelunt {
namespace {

TEST(OpenPgpCrc24, MatchesTheCryptoLibrary) {
  GcryptLibrary::initialise();
  std::string octets;
  for (int length = 0; length < 300; ++length) {
    unsigned char digest[3];
    gcry_md_hash_buffer(GCRY_MD_CRC24_RFC2440, digest, octets.data(), octets.size());
    // libgcrypt writes the CRC as three big-endian octets.
    const std::uint32_t expected = digest[0] << 16 | digest[1] << 8 | digest[2];
    EXPECT_EQ(OpenPgpCrc24::compute(octets), expected) << length;
    octets += static_cast<char>(length * 131 % 256);
  }
  EXPECT_EQ(OpenPgpCrc24::compute(""), 0xB704CEu);
}

}  // namespace
}  // namespace brelunt
