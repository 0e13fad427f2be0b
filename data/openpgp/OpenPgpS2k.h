#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/openpgp/WipedBytes.h"

namespace brelunt {

// A string-to-key specifier (RFC 4880 3.7): how a passphrase becomes a key.
class OpenPgpS2k {
public:
  enum class Type { Simple = 0, Salted = 1, IteratedSalted = 3 };

  // The salt of the salted types.
  static constexpr std::size_t kSaltLength = 8;

  Type type = Type::Salted;
  int hashAlgorithm = 2;        // OpenPGP hash number
  std::string salt;             // 8 octets for the salted types, empty for the simple one
  std::uint8_t countOctet = 0;  // the coded octet count of the iterated type

  // Reads a specifier at the start of octets and advances it past the specifier. Throws
  // OpenPgpError for a cut specifier or a type this program does not implement.
  static OpenPgpS2k read(std::string_view& octets);

  // The specifier's octets as they stand in a packet.
  std::string write() const;

  // The number of octets the iterated type hashes.
  std::uint64_t iterationCount() const;

  // The key of keyLength octets for the passphrase. Uses libgcrypt's key derivation; the empty
  // passphrase, which that refuses, is derived by deriveByHashing.
  WipedBytes deriveKey(std::string_view passphrase, std::size_t keyLength) const;

  // The same key computed from the hash functions directly (RFC 4880 3.7.1); any passphrase.
  WipedBytes deriveByHashing(std::string_view passphrase, std::size_t keyLength) const;
};

}  // namespace brelunt
