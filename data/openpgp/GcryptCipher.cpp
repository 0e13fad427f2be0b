/*
 * Wraps one libgcrypt cipher handle for OpenPGP's CFB mode. The constructor opens the handle, sets
 * the key and an all-zero IV. encrypt() and decrypt() then continue the same stream in place,
 * until sync() makes the next octets start a new block. The handle is closed by the destructor, or
 * by the constructor itself when a later step throws.
 */
#include "data/openpgp/GcryptCipher.h"

#include <type_traits>
#include <vector>

#include <gcrypt.h>

#include "data/openpgp/GcryptLibrary.h"
#include "data/openpgp/WipedBytes.h"

namespace brelunt {

static_assert(std::is_same_v<gcry_cipher_hd_t, gcry_cipher_handle*>);

GcryptCipher::GcryptCipher(int algorithm, const WipedBytes& key, bool withSync) {
  GcryptLibrary::initialise();
  GcryptLibrary::check(
      gcry_cipher_open(&handle_, algorithm, GCRY_CIPHER_MODE_CFB, withSync ? GCRY_CIPHER_ENABLE_SYNC : 0),
      "Opening the cipher");
  // The handle is already open here, and a throwing constructor runs no destructor, so the catch
  // closes it.
  try {
    blockSize_ = gcry_cipher_get_algo_blklen(algorithm);
    GcryptLibrary::check(gcry_cipher_setkey(handle_, key.data(), key.size()), "Setting the key");
    const std::vector<unsigned char> zeroIv(blockSize_, 0);
    GcryptLibrary::check(gcry_cipher_setiv(handle_, zeroIv.data(), zeroIv.size()), "Setting the IV");
  } catch (...) {
    gcry_cipher_close(handle_);
    throw;
  }
}

GcryptCipher::~GcryptCipher() { gcry_cipher_close(handle_); }

void GcryptCipher::encrypt(char* data, std::size_t length) {
  if (length == 0) return;
  GcryptLibrary::check(gcry_cipher_encrypt(handle_, data, length, nullptr, 0), "Encrypting");
}

void GcryptCipher::decrypt(char* data, std::size_t length) {
  if (length == 0) return;
  GcryptLibrary::check(gcry_cipher_decrypt(handle_, data, length, nullptr, 0), "Decrypting");
}

void GcryptCipher::sync() { GcryptLibrary::check(gcry_cipher_sync(handle_), "Resynchronising CFB"); }

}  // namespace brelunt
