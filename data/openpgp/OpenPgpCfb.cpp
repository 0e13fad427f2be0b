/*
 * Implements the OpenPGP CFB variant on top of GcryptCipher. encrypt builds the random prefix and
 * encrypts it together with the plaintext in place, and decrypt undoes this on a copy of the
 * ciphertext. quickCheck tests the decrypted prefix, and decryptPlain handles data without a
 * prefix. The resync flag goes to the engine's constructor and also decides whether sync() is
 * called right after the prefix.
 */
#include "data/openpgp/OpenPgpCfb.h"

#include "data/openpgp/GcryptCipher.h"
#include "data/openpgp/GcryptLibrary.h"
#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

std::string OpenPgpCfb::encrypt(const OpenPgpAlgorithm::Cipher& cipher, const WipedBytes& key,
                                std::string_view plaintext, bool resync) {
  const std::size_t prefixLength = cipher.blockSize + 2;
  std::string out = GcryptLibrary::strongRandom(cipher.blockSize);
  // The two check octets copy the last two random octets. With a block size of 8 the prefix is 10
  // octets, and octets 8 and 9 repeat octets 6 and 7.
  out += out[cipher.blockSize - 2];
  out += out[cipher.blockSize - 1];
  out.append(plaintext);
  GcryptCipher engine(cipher.gcryptId, key, resync);
  // The prefix gets its own call so that, with resync, sync() falls exactly between the prefix and
  // the data.
  engine.encrypt(out.data(), prefixLength);
  if (resync) engine.sync();
  engine.encrypt(out.data() + prefixLength, out.size() - prefixLength);
  return out;
}

std::string OpenPgpCfb::decrypt(const OpenPgpAlgorithm::Cipher& cipher, const WipedBytes& key,
                                std::string_view ciphertext, bool resync) {
  const std::size_t prefixLength = cipher.blockSize + 2;
  if (ciphertext.size() < prefixLength) throw OpenPgpError("The encrypted data are cut short");
  std::string out(ciphertext);
  GcryptCipher engine(cipher.gcryptId, key, resync);
  engine.decrypt(out.data(), prefixLength);
  if (resync) engine.sync();
  engine.decrypt(out.data() + prefixLength, out.size() - prefixLength);
  return out;
}

// blockSize >= 2 keeps blockSize - 2 from wrapping, and the size test keeps all four indexes
// inside the data.
bool OpenPgpCfb::quickCheck(std::string_view decrypted, std::size_t blockSize) {
  return blockSize >= 2 && decrypted.size() >= blockSize + 2 && decrypted[blockSize - 2] == decrypted[blockSize] &&
         decrypted[blockSize - 1] == decrypted[blockSize + 1];
}

std::string OpenPgpCfb::decryptPlain(const OpenPgpAlgorithm::Cipher& cipher, const WipedBytes& key,
                                     std::string_view ciphertext) {
  std::string out(ciphertext);
  GcryptCipher engine(cipher.gcryptId, key, false);
  engine.decrypt(out.data(), out.size());
  return out;
}

}  // namespace brelunt
