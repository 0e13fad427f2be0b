#pragma once

#include <cstddef>
#include <string>

struct gcry_cipher_handle;  // libgcrypt's gcry_cipher_hd_t points to one

namespace brelunt {

class WipedBytes;

// One libgcrypt cipher handle in CFB mode with a zero IV, closed when it goes away.
class GcryptCipher {
public:
  // withSync enables gcry_cipher_sync (the OpenPGP CFB resynchronisation).
  GcryptCipher(int algorithm, const WipedBytes& key, bool withSync);
  GcryptCipher(const GcryptCipher&) = delete;
  GcryptCipher& operator=(const GcryptCipher&) = delete;
  ~GcryptCipher();

  // Encrypt or decrypt length octets of data in place, continuing the running CFB stream.
  void encrypt(char* data, std::size_t length);
  void decrypt(char* data, std::size_t length);

  // The OpenPGP CFB resynchronisation: the next octets start a new block on the last ciphertext.
  void sync();

  std::size_t blockSize() const { return blockSize_; }

private:
  gcry_cipher_handle* handle_ = nullptr;
  std::size_t blockSize_ = 0;
};

}  // namespace brelunt
