/*
 * Tests OpenPgpMessage::decrypt on passphrase-encrypted messages built here octet by octet. A
 * session-key packet (tag 3) carries an S2K specifier and, optionally, an encrypted session key.
 * It is followed by an integrity-protected data packet (tag 18) whose plaintext holds a literal
 * packet, possibly inside compressed packets. message chains sessionPacket and protectedPacket,
 * both of which encrypt through cfbEncrypt with keys from OpenPgpS2k. The tests cover decryption,
 * trying each session-key packet, nesting and size limits on compression, and refusal of malformed
 * or unsupported layouts with OpenPgpError.
 */
#include "data/openpgp/OpenPgpMessage.h"

#include <gtest/gtest.h>

#include <gcrypt.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "data/openpgp/GcryptCipher.h"
#include "data/openpgp/OpenPgpAlgorithm.h"
#include "data/openpgp/OpenPgpError.h"
#include "data/openpgp/OpenPgpS2k.h"
#include "data/openpgp/WipedBytes.h"

namespace brelunt {
namespace {

// Messages built octet by octet, in the forms other writers use and in broken forms.

std::string newPacket(int tag, const std::string& body) {
  std::string out;
  // New-format header: the two top bits plus the tag, then 0xFF announcing a five-octet length
  // whose four big-endian octets follow, whatever the body size.
  out += static_cast<char>(0xC0 | tag);
  out += '\xFF';
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(body.size() >> shift & 0xFF);
  return out + body;
}

std::string literalPacket(const std::string& data, char format = 'b', const std::string& name = "") {
  // Literal body: format octet, name length, name, four zero date octets, then the data.
  return newPacket(11, std::string(1, format) + static_cast<char>(name.size()) + name + std::string(4, '\0') + data);
}

std::string compressedPacket(const std::string& content) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, content.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // The body opens with compression algorithm 1 (ZIP), which is why the deflate above is raw
  // (window bits -15).
  return newPacket(8, "\x01" + out);
}

OpenPgpS2k iteratedS2k(int hash) {
  OpenPgpS2k s2k;
  s2k.type = OpenPgpS2k::Type::IteratedSalted;
  s2k.hashAlgorithm = hash;
  s2k.salt = "saltsalt";
  // Count octet 0x10 decodes as (16 + 0) << (1 + 6) = 2048 octets hashed.
  s2k.countOctet = 0x10;
  return s2k;
}

std::string cfbEncrypt(int cipherId, const WipedBytes& key, std::string data) {
  GcryptCipher cipher(OpenPgpAlgorithm::cipher(cipherId)->gcryptId, key, false);
  // Encrypts the by-value copy in place, leaving the caller's string untouched.
  cipher.encrypt(data.data(), data.size());
  return data;
}

// A passphrase session-key packet; with a session key, that key is stored encrypted in it.
std::string sessionPacket(int cipherId, const OpenPgpS2k& s2k, const std::string& passphrase,
                          const WipedBytes* sessionKey = nullptr, int sessionCipherId = 0) {
  // Version 4, then the cipher number that encrypts either the session key or, when there is no
  // session key, the data directly.
  std::string body = std::string("\x04", 1) + static_cast<char>(cipherId) + s2k.write();
  if (sessionKey) {
    const WipedBytes s2kKey = s2k.deriveKey(passphrase, OpenPgpAlgorithm::cipher(cipherId)->keyLength);
    // The encrypted session key is its cipher number followed by the key, under the key the S2K
    // derives for the packet's cipher.
    body += cfbEncrypt(cipherId, s2kKey, static_cast<char>(sessionCipherId) + std::string(sessionKey->view()));
  }
  return newPacket(3, body);
}

// An integrity-protected data packet (version 1) holding the content.
std::string protectedPacket(int cipherId, const WipedBytes& key, const std::string& content, int version = 1) {
  const std::size_t blockSize = OpenPgpAlgorithm::cipher(cipherId)->blockSize;
  std::string plain;
  // A deterministic prefix of one cipher block; its last two octets are repeated next so that the
  // quick check can compare them.
  for (std::size_t i = 0; i < blockSize; ++i) plain += static_cast<char>(0x51 + 7 * i);
  plain += plain.substr(blockSize - 2);
  // 0xD3 0x14 is a new-format tag-19 header of length 20 opening the modification-detection
  // packet; the SHA-1 below covers everything before it, these two octets included.
  plain += content + "\xD3\x14";
  unsigned char digest[20];
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest, plain.data(), plain.size());
  plain.append(reinterpret_cast<char*>(digest), 20);
  // The version octet stays in clear before the CFB ciphertext; passing 2 builds the unsupported
  // version that the refusal test needs.
  return newPacket(18, static_cast<char>(version) + cfbEncrypt(cipherId, key, plain));
}

// A whole message for "wodospad": AES-128, iterated SHA-256 S2K, no encrypted session key.
std::string message(const std::string& content) {
  const OpenPgpS2k s2k = iteratedS2k(8);
  // With no encrypted session key, the S2K output itself is the AES-128 key for the data.
  const WipedBytes key = s2k.deriveKey("wodospad", 16);
  return sessionPacket(7, s2k, "wodospad") + protectedPacket(7, key, content);
}

TEST(OpenPgpMessage, OpensAnEncryptedSessionKey) {
  const OpenPgpS2k s2k = iteratedS2k(10);
  const WipedBytes sessionKey(std::string("0123456789abcdef0123456789ABCDEF"));
  // AES-128 (7) wraps a 32-octet AES-256 (9) key, so the data is decrypted with a different cipher
  // than the one in the session packet.
  const std::string packets = sessionPacket(7, s2k, "wodospad", &sessionKey, 9) +
                              protectedPacket(9, sessionKey, literalPacket("hasło", 't', "pw.txt"));
  const OpenPgpMessage::Literal literal = OpenPgpMessage::decrypt(packets, "wodospad");
  EXPECT_EQ(literal.data, "hasło");
  EXPECT_EQ(literal.format, 't');
  EXPECT_EQ(literal.fileName, "pw.txt");
  EXPECT_THROW(OpenPgpMessage::decrypt(packets, "wodospady"), OpenPgpError);
}

TEST(OpenPgpMessage, TriesEverySessionKeyPacket) {
  OpenPgpS2k first = iteratedS2k(2);
  first.salt = "12345678";
  const WipedBytes key = first.deriveKey("inna", 32);
  // A marker packet (tag 10) leads. It is followed by two session packets: one whose S2K key opens
  // the data directly under AES-256, and a CAST5 one wrapping that same key for a second
  // passphrase.
  const std::string packets = newPacket(10, "PGP") + sessionPacket(9, first, "inna") +
                              sessionPacket(3, iteratedS2k(2), "wodospad", &key, 9) +
                              protectedPacket(9, key, literalPacket("x"));
  EXPECT_EQ(OpenPgpMessage::decrypt(packets, "inna").data, "x");
  EXPECT_EQ(OpenPgpMessage::decrypt(packets, "wodospad").data, "x");
  EXPECT_THROW(OpenPgpMessage::decrypt(packets, "trzecia"), OpenPgpError);
}

TEST(OpenPgpMessage, ReadsCompressedLiteralData) {
  EXPECT_EQ(OpenPgpMessage::decrypt(message(compressedPacket(literalPacket("hasło"))), "wodospad").data, "hasło");
  std::string nested = literalPacket("głęboko");
  // Four compressed layers are accepted; wrapping a fifth makes decrypt throw.
  for (int depth = 0; depth < 4; ++depth) nested = compressedPacket(nested);
  EXPECT_EQ(OpenPgpMessage::decrypt(message(nested), "wodospad").data, "głęboko");
  EXPECT_THROW(OpenPgpMessage::decrypt(message(compressedPacket(nested)), "wodospad"), OpenPgpError) << "five levels";
}

TEST(OpenPgpMessage, StopsACompressionBomb) {
  // 16 MiB of 'a' compresses to under 100,000 octets; decrypt must refuse it while the
  // 100,000-octet literal below passes, so its limit lies between the two.
  const std::string bomb = compressedPacket(literalPacket(std::string(16 << 20, 'a')));
  ASSERT_LT(bomb.size(), 100'000u);
  EXPECT_THROW(OpenPgpMessage::decrypt(message(bomb), "wodospad"), OpenPgpError);
  EXPECT_EQ(OpenPgpMessage::decrypt(message(compressedPacket(literalPacket(std::string(100'000, 'a')))), "wodospad")
                .data.size(),
            100'000u);
}

TEST(OpenPgpMessage, DemandsOneWellFormedLiteralPacket) {
  const std::string literal = literalPacket("hasło");
  // Each case is the plaintext inside an otherwise valid message. "A file name past the end"
  // declares 9 name octets where 8 remain, and "no date" leaves two of the four date octets.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"nothing", ""},
      {"a literal and another packet", literal + newPacket(10, "PGP")},
      {"two literals", literal + literal},
      {"a marker instead", newPacket(10, "PGP")},
      {"an unknown format", literalPacket("hasło", 'x')},
      {"a file name past the end", newPacket(11, std::string("b\x09name\0\0\0\0", 10))},
      {"no date", newPacket(11, std::string("b\x00\0\0", 4))},
      {"a literal cut short", literal.substr(0, literal.size() - 1)},
      {"a literal followed by one octet", literal + "x"},
      {"compressed packet with nothing", newPacket(8, "")},
      {"compressed with an unknown algorithm", newPacket(8,
                                                         "\x03"
                                                         "abc")},
      {"compressed data followed by more", compressedPacket(literal) + literal},
  };
  for (const auto& [name, content] : cases) {
    EXPECT_THROW(OpenPgpMessage::decrypt(message(content), "wodospad"), OpenPgpError) << name;
  }
  EXPECT_EQ(OpenPgpMessage::decrypt(message(literal), "wodospad").data, "hasło");
  // Format 'u' and empty data are both accepted.
  EXPECT_EQ(OpenPgpMessage::decrypt(message(literalPacket("", 'u')), "wodospad").data, "");
}

TEST(OpenPgpMessage, RefusesWhatIsNotAPassphraseMessage) {
  const OpenPgpS2k s2k = iteratedS2k(8);
  const WipedBytes key = s2k.deriveKey("wodospad", 16);
  const std::string session = sessionPacket(7, s2k, "wodospad");
  const std::string data = protectedPacket(7, key, literalPacket("x"));
  ASSERT_EQ(OpenPgpMessage::decrypt(session + data, "wodospad").data, "x");
  // The numeric cases spell session bodies directly: version, cipher, S2K type 1 (salted), hash,
  // then an eight-octet salt. The literals are split so the salt digits are not read into the
  // preceding hex escape. 0x64 (100) serves as an unsupported cipher and an unsupported hash.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"nothing", ""},
      {"a bare literal", literalPacket("x")},
      {"a bare compressed packet", compressedPacket(literalPacket("x"))},
      {"encrypted data alone", data},
      {"a public-key session packet", newPacket(1, std::string(20, 'k')) + data},
      {"no encrypted data", session},
      {"a session-key packet after the data", data + session},
      {"data twice", session + data + data},
      {"version 2 of the protected data", session + protectedPacket(7, key, literalPacket("x"), 2)},
      {"version 5 of the session-key packet", newPacket(3,
                                                        "\x05\x07\x01\x02"
                                                        "12345678") +
                                                  data},
      {"an unsupported cipher", newPacket(3, std::string("\x04\x64\x01\x02"
                                                         "12345678",
                                                         12)) +
                                    data},
      {"an unsupported hash", newPacket(3, std::string("\x04\x07\x01\x64"
                                                       "12345678",
                                                       12)) +
                                  data},
      {"a signature packet", newPacket(2, "sig") + session + data},
  };
  for (const auto& [name, packets] : cases) {
    EXPECT_THROW(OpenPgpMessage::decrypt(packets, "wodospad"), OpenPgpError) << name;
  }
}

}  // namespace
}  // namespace brelunt
