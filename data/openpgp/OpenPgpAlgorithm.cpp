/*
 * Maps OpenPGP cipher and hash numbers to libgcrypt algorithm ids by a linear search of two fixed
 * tables. A number gets an answer only when it is in a table and the loaded libgcrypt reports the
 * algorithm as available. A cipher also carries the key length and block size that libgcrypt
 * reports. libgcrypt is initialised before any query.
 */
#include "data/openpgp/OpenPgpAlgorithm.h"

#include <gcrypt.h>

#include "data/openpgp/GcryptLibrary.h"

namespace brelunt {

namespace {

struct IdPair {
  int openPgpId;
  int gcryptId;
};

constexpr IdPair kCiphers[] = {
    {1, GCRY_CIPHER_IDEA},         {2, GCRY_CIPHER_3DES},         {3, GCRY_CIPHER_CAST5},
    {4, GCRY_CIPHER_BLOWFISH},     {7, GCRY_CIPHER_AES128},       {8, GCRY_CIPHER_AES192},
    {9, GCRY_CIPHER_AES256},       {10, GCRY_CIPHER_TWOFISH},     {11, GCRY_CIPHER_CAMELLIA128},
    {12, GCRY_CIPHER_CAMELLIA192}, {13, GCRY_CIPHER_CAMELLIA256},
};

constexpr IdPair kHashes[] = {
    {1, GCRY_MD_MD5},    {2, GCRY_MD_SHA1},    {3, GCRY_MD_RMD160},  {8, GCRY_MD_SHA256},
    {9, GCRY_MD_SHA384}, {10, GCRY_MD_SHA512}, {11, GCRY_MD_SHA224},
};

}  // namespace

std::optional<OpenPgpAlgorithm::Cipher> OpenPgpAlgorithm::cipher(int openPgpId) {
  GcryptLibrary::initialise();
  for (const IdPair& pair : kCiphers) {
    if (pair.openPgpId != openPgpId) continue;
    // A number in the table whose algorithm the library lacks gives nothing, just as an unknown
    // number does.
    if (gcry_cipher_test_algo(pair.gcryptId) != 0) return std::nullopt;  // not in this build
    return Cipher{pair.openPgpId, pair.gcryptId, gcry_cipher_get_algo_keylen(pair.gcryptId),
                  gcry_cipher_get_algo_blklen(pair.gcryptId)};
  }
  return std::nullopt;
}

std::optional<int> OpenPgpAlgorithm::hash(int openPgpId) {
  GcryptLibrary::initialise();
  for (const IdPair& pair : kHashes) {
    if (pair.openPgpId != openPgpId) continue;
    if (gcry_md_test_algo(pair.gcryptId) != 0) return std::nullopt;
    return pair.gcryptId;
  }
  return std::nullopt;
}

}  // namespace brelunt
