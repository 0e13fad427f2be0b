#pragma once

#include <cstddef>
#include <optional>

namespace brelunt {

// The OpenPGP algorithm numbers (RFC 4880 9.2 and 9.4, RFC 5581) this program implements, with
// their libgcrypt counterparts.
class OpenPgpAlgorithm {
public:
  struct Cipher {
    int openPgpId;
    int gcryptId;
    std::size_t keyLength;
    std::size_t blockSize;
  };

  static constexpr int kCast5 = 3;
  static constexpr int kSha1 = 2;

  // The symmetric cipher with that OpenPGP number; nothing for an unknown or unsupported one.
  static std::optional<Cipher> cipher(int openPgpId);

  // The libgcrypt hash for that OpenPGP hash number; nothing for an unknown or unsupported one.
  static std::optional<int> hash(int openPgpId);
};

}  // namespace brelunt
