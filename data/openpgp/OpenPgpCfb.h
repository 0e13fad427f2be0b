#pragma once

#include <string>
#include <string_view>

#include "data/openpgp/OpenPgpAlgorithm.h"

namespace brelunt {

class WipedBytes;

// The OpenPGP CFB mode (RFC 4880 13.9): a zero IV, a random prefix of one block plus two octets
// that repeat the last two of the block, and, for the Symmetrically Encrypted Data packet only, a
// resynchronisation after the prefix.
class OpenPgpCfb {
public:
  // A fresh random prefix followed by the plaintext, encrypted.
  static std::string encrypt(const OpenPgpAlgorithm::Cipher& cipher, const WipedBytes& key, std::string_view plaintext,
                             bool resync);

  // The decrypted prefix followed by the decrypted data. Throws OpenPgpError when the data are
  // shorter than the prefix.
  static std::string decrypt(const OpenPgpAlgorithm::Cipher& cipher, const WipedBytes& key, std::string_view ciphertext,
                             bool resync);

  // Whether a decrypted prefix passes the quick check of its two repeated octets.
  static bool quickCheck(std::string_view decrypted, std::size_t blockSize);

  // Plain CFB with a zero IV and no prefix, as for an encrypted session key.
  static std::string decryptPlain(const OpenPgpAlgorithm::Cipher& cipher, const WipedBytes& key,
                                  std::string_view ciphertext);
};

}  // namespace brelunt
