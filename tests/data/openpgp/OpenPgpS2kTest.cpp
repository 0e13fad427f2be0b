/*
 * Tests OpenPgpS2k: reading and writing S2K specifiers, the iteration count decoded from the count
 * octet, and key derivation. deriveKey is compared with deriveByHashing across types, hashes, key
 * lengths and counts. The empty-passphrase case is compared with libgcrypt digests computed here.
 */
#include "data/openpgp/OpenPgpS2k.h"

#include <gtest/gtest.h>

#include <gcrypt.h>

#include <string>

#include "data/openpgp/GcryptLibrary.h"
#include "data/openpgp/OpenPgpError.h"

namespace brelunt {
namespace {

OpenPgpS2k makeS2k(OpenPgpS2k::Type type, int hash, std::uint8_t countOctet = 0) {
  OpenPgpS2k s2k;
  s2k.type = type;
  s2k.hashAlgorithm = hash;
  // Simple S2K carries no salt, so only the salted types get the eight-octet salt.
  if (type != OpenPgpS2k::Type::Simple) s2k.salt = std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
  s2k.countOctet = countOctet;
  return s2k;
}

// The hashing written out here must give the library's keys, including keys longer than one
// digest; it is what derives keys from the empty passphrase.
TEST(OpenPgpS2k, HashingMatchesTheLibrary) {
  const OpenPgpS2k::Type types[] = {OpenPgpS2k::Type::Simple, OpenPgpS2k::Type::Salted,
                                    OpenPgpS2k::Type::IteratedSalted};
  // Hash numbers are 1 MD5, 2 SHA-1, 3 RIPEMD-160, 8 SHA-256 and 10 SHA-512; key lengths of 24 and
  // 32 exceed the shorter digests, so keys longer than one digest are covered.
  const int hashes[] = {1, 2, 3, 8, 10};
  for (OpenPgpS2k::Type type : types) {
    for (int hash : hashes) {
      for (std::size_t keyLength : {16u, 24u, 32u}) {
        // Count octet 0x00 decodes to 1024 octets and 0x60 to 16 << 12 = 65,536.
        for (std::uint8_t count : {std::uint8_t{0x00}, std::uint8_t{0x60}}) {
          const OpenPgpS2k s2k = makeS2k(type, hash, count);
          for (const char* passphrase : {"wodospad", "x", "a much longer passphrase of many octets \xB3\xBF"}) {
            EXPECT_EQ(s2k.deriveByHashing(passphrase, keyLength).view(), s2k.deriveKey(passphrase, keyLength).view())
                << "type " << static_cast<int>(type) << " hash " << hash << " key " << keyLength << " count "
                << int{count} << " passphrase " << passphrase;
          }
        }
      }
    }
  }
  // 0xFF is the largest count: (16 + 15) << (15 + 6) = 65,011,712 octets.
  const OpenPgpS2k largest = makeS2k(OpenPgpS2k::Type::IteratedSalted, 2, 0xFF);
  EXPECT_EQ(largest.deriveByHashing("wodospad", 32).view(), largest.deriveKey("wodospad", 32).view());
}

TEST(OpenPgpS2k, EmptyPassphraseHashesTheSaltAlone) {
  GcryptLibrary::initialise();
  const OpenPgpS2k salted = makeS2k(OpenPgpS2k::Type::Salted, 2);
  unsigned char digest[20];
  // Salted with an empty passphrase: SHA-1 of the salt alone, cut to the 16-octet key.
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest, salted.salt.data(), salted.salt.size());
  EXPECT_EQ(salted.deriveKey("", 16).view(), std::string(reinterpret_cast<char*>(digest), 16));

  // Iterated: the salt repeated up to the count (1024 octets for count octet 0).
  const OpenPgpS2k iterated = makeS2k(OpenPgpS2k::Type::IteratedSalted, 2, 0);
  std::string repeated;
  while (repeated.size() < 1024) repeated += iterated.salt;
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest, repeated.data(), repeated.size());
  EXPECT_EQ(iterated.deriveKey("", 16).view(), std::string(reinterpret_cast<char*>(digest), 16));

  // Simple: the hash of nothing.
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest, "", 0);
  EXPECT_EQ(makeS2k(OpenPgpS2k::Type::Simple, 2).deriveKey("", 16).view(),
            std::string(reinterpret_cast<char*>(digest), 16));
}

TEST(OpenPgpS2k, ReadsAndWritesSpecifiers) {
  struct Case {
    std::string octets;
    OpenPgpS2k::Type type;
    std::uint64_t count;
  };
  // Each row is a type octet, a hash octet, the salt and the count octet; the literals are split
  // after hex escapes so the salt digits are not read into them.
  const Case cases[] = {
      {std::string("\x00\x02", 2), OpenPgpS2k::Type::Simple, 0},
      {std::string("\x01\x02"
                   "12345678",
                   10),
       OpenPgpS2k::Type::Salted, 0},
      {std::string("\x03\x0A"
                   "12345678"
                   "\x60",
                   11),
       OpenPgpS2k::Type::IteratedSalted, 65536},
      {std::string("\x03\x02"
                   "12345678"
                   "\xFF",
                   11),
       OpenPgpS2k::Type::IteratedSalted, 65011712},
  };
  for (const Case& c : cases) {
    // The trailing "tail" checks that read consumes exactly the specifier and advances rest past
    // it.
    const std::string source = c.octets + "tail";
    std::string_view rest = source;
    const OpenPgpS2k s2k = OpenPgpS2k::read(rest);
    EXPECT_EQ(s2k.type, c.type);
    EXPECT_EQ(rest, "tail");
    EXPECT_EQ(s2k.write(), c.octets);
    if (c.type == OpenPgpS2k::Type::IteratedSalted) {
      EXPECT_EQ(s2k.iterationCount(), c.count);
    }
  }
}

TEST(OpenPgpS2k, RefusesCutAndUnknownSpecifiers) {
  // Refused in order: empty, a type only, a seven-octet salt, an iterated specifier without its
  // count octet, type 101, and type 2.
  for (const std::string& octets : {std::string(), std::string("\x01", 1),
                                    std::string("\x01\x02"
                                                "1234567",
                                                9),
                                    std::string("\x03\x02"
                                                "12345678",
                                                10),
                                    std::string("\x65\x02", 2),
                                    std::string("\x02\x02"
                                                "12345678",
                                                10)}) {
    std::string_view rest = octets;
    EXPECT_THROW(OpenPgpS2k::read(rest), OpenPgpError) << octets.size();
  }
  // Hash 99 is refused on both derivation paths, the empty passphrase included.
  EXPECT_THROW(makeS2k(OpenPgpS2k::Type::Salted, 99).deriveKey("x", 16), OpenPgpError);
  EXPECT_THROW(makeS2k(OpenPgpS2k::Type::Salted, 99).deriveKey("", 16), OpenPgpError);
}

}  // namespace
}  // namespace brelunt
