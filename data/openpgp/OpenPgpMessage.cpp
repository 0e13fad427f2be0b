/*
 * Builds and opens passphrase-only OpenPGP messages. decrypt sorts the top-level packets into
 * session-key records and a single encrypted packet, then tries openWith for each record in turn.
 * openWith derives the key, decrypts, checks the prefix and, for the protected packet, the
 * modification code. It then hands the plaintext to readContent, which unwraps compressed layers
 * recursively down to one literal packet parsed by readLiteral. An empty result from openWith
 * means the passphrase did not fit that record, while an OpenPgpError means the message is bad.
 * encryptText walks the reverse path: literal packet, CFB with resync, then the two outer packets.
 */
#include "data/openpgp/OpenPgpMessage.h"

#include <cstring>
#include <optional>
#include <vector>

#include <gcrypt.h>

#include "data/openpgp/GcryptLibrary.h"
#include "data/openpgp/OpenPgpAlgorithm.h"
#include "data/openpgp/OpenPgpCfb.h"
#include "data/openpgp/OpenPgpDecompressor.h"
#include "data/openpgp/OpenPgpError.h"
#include "data/openpgp/OpenPgpPacketReader.h"
#include "data/openpgp/OpenPgpPacketWriter.h"
#include "data/openpgp/OpenPgpS2k.h"
#include "data/openpgp/WipedBytes.h"
#include "util/WipeOnExit.h"

namespace brelunt {

namespace {

constexpr int kTagPublicKeySession = 1;
constexpr int kTagPassphraseSession = 3;
constexpr int kTagCompressed = 8;
constexpr int kTagEncrypted = 9;
constexpr int kTagMarker = 10;
constexpr int kTagLiteral = 11;
constexpr int kTagEncryptedProtected = 18;

// kMaxExpanded applies to each compressed layer separately.
constexpr std::size_t kMaxExpanded = std::size_t{1} << 20;  // far beyond any text a message here holds
constexpr int kMaxCompressionNesting = 4;
// Session-key packets past this count are skipped rather than rejected, which bounds how many key
// derivations decrypt attempts.
constexpr std::size_t kMaxSessionKeyPackets = 16;
constexpr std::size_t kSha1Length = 20;
// The MDC packet is the two header octets 0xD3 0x14 followed by the 20-octet SHA-1.
constexpr std::size_t kMdcPacketLength = 2 + kSha1Length;

struct PassphraseSession {
  int cipherId = 0;
  OpenPgpS2k s2k;
  std::string encryptedKey;
};

// Layout: a version octet (only 4 is accepted), the cipher id, and the S2K specifier. Whatever
// body still holds after OpenPgpS2k::read becomes the encrypted session key, which is empty when
// the packet ends with the specifier.
PassphraseSession readPassphraseSession(std::string_view body) {
  if (body.size() < 2) throw OpenPgpError("The passphrase session-key packet is cut short");
  if (body[0] != 4) {
    throw OpenPgpError("The passphrase session-key packet has the unsupported version " +
                       std::to_string(static_cast<unsigned char>(body[0])));
  }
  PassphraseSession session;
  session.cipherId = static_cast<unsigned char>(body[1]);
  body.remove_prefix(2);
  session.s2k = OpenPgpS2k::read(body);
  session.encryptedKey = body;
  return session;
}

// Layout: a format octet ('b', 't' or 'u'), the name length, the name, a four-octet big-endian
// date, then the data to the end. With the 8-octet name "_CONSOLE" the data start at offset 14.
OpenPgpMessage::Literal readLiteral(std::string_view body) {
  if (body.size() < 2) throw OpenPgpError("The literal data packet is cut short");
  OpenPgpMessage::Literal literal;
  literal.format = body[0];
  if (literal.format != 'b' && literal.format != 't' && literal.format != 'u') {
    throw OpenPgpError("The literal data packet has an unknown format");
  }
  const std::size_t nameLength = static_cast<unsigned char>(body[1]);
  if (body.size() < 2 + nameLength + 4) throw OpenPgpError("The literal data packet is cut short");
  literal.fileName = body.substr(2, nameLength);
  for (std::size_t k = 0; k < 4; ++k) {
    literal.date = literal.date << 8 | static_cast<unsigned char>(body[2 + nameLength + k]);
  }
  literal.data = body.substr(2 + nameLength + 4);
  return literal;
}

// The decrypted content: exactly one literal packet, possibly inside compressed packets, and
// nothing after it.
OpenPgpMessage::Literal readContent(std::string_view data, int nesting) {
  OpenPgpPacketReader reader(data);
  if (reader.atEnd()) throw OpenPgpError("The encrypted data hold no packet");
  OpenPgpPacket packet = reader.next();
  WipeOnExit wipeBody(packet.body);
  // The trailing check comes before unwrapping, so at every layer the packet must be the only one
  // in its data.
  if (!reader.atEnd()) throw OpenPgpError("Further data follow the literal data");
  if (packet.tag == kTagCompressed) {
    // nesting counts the layers already expanded, so at most four compressed layers are unwrapped
    // before this throws.
    if (nesting >= kMaxCompressionNesting) throw OpenPgpError("The message nests compressed data too deeply");
    if (packet.body.empty()) throw OpenPgpError("The compressed data packet is cut short");
    // The first body octet names the algorithm and the rest is the compressed stream.
    std::string expanded = OpenPgpDecompressor::expand(static_cast<unsigned char>(packet.body[0]),
                                                       std::string_view(packet.body).substr(1), kMaxExpanded);
    WipeOnExit wipeExpanded(expanded);
    return readContent(expanded, nesting + 1);
  }
  if (packet.tag != kTagLiteral) {
    throw OpenPgpError("The encrypted data hold a packet of type " + std::to_string(packet.tag) +
                       " instead of literal data");
  }
  return readLiteral(packet.body);
}

// The message opened with one passphrase session-key packet; nothing when the passphrase does
// not fit it (the quick check fails, or the encrypted session key decrypts to nonsense).
std::optional<OpenPgpMessage::Literal> openWith(const PassphraseSession& session, const OpenPgpPacket& encrypted,
                                                std::string_view passphrase) {
  const std::optional<OpenPgpAlgorithm::Cipher> keyCipher = OpenPgpAlgorithm::cipher(session.cipherId);
  if (!keyCipher) {
    throw OpenPgpError("The message uses the unsupported cipher algorithm " + std::to_string(session.cipherId));
  }
  // The S2K output is sized for the session packet's own cipher, which also decrypts the session
  // key when there is one.
  WipedBytes s2kKey = session.s2k.deriveKey(passphrase, keyCipher->keyLength);
  OpenPgpAlgorithm::Cipher dataCipher = *keyCipher;
  WipedBytes sessionKey;
  // Without an encrypted session key, the derived key is itself the session key and the data use
  // the same cipher.
  if (session.encryptedKey.empty()) {
    sessionKey = std::move(s2kKey);
  } else {
    std::string plain = OpenPgpCfb::decryptPlain(*keyCipher, s2kKey, session.encryptedKey);
    WipeOnExit wipePlain(plain);
    const std::optional<OpenPgpAlgorithm::Cipher> cipher =
        OpenPgpAlgorithm::cipher(static_cast<unsigned char>(plain[0]));
    // A first octet that names no known cipher, or a remaining length that differs from that
    // cipher's key length, is taken as a wrong passphrase rather than damage. decrypt then moves
    // on to the next record.
    if (!cipher || plain.size() - 1 != cipher->keyLength) return std::nullopt;
    dataCipher = *cipher;
    sessionKey = WipedBytes(std::string_view(plain).substr(1));
  }

  std::string_view body = encrypted.body;
  const bool protectedData = encrypted.tag == kTagEncryptedProtected;
  // The prefix length follows the data cipher, which may differ from the key cipher.
  const std::size_t prefixLength = dataCipher.blockSize + 2;
  if (protectedData) {
    if (body.empty()) throw OpenPgpError("The encrypted data are cut short");
    if (body[0] != 1) {
      throw OpenPgpError("The integrity-protected data have the unsupported version " +
                         std::to_string(static_cast<unsigned char>(body[0])));
    }
    body.remove_prefix(1);
    // Requiring room for both the prefix and the MDC packet lets the checks below index decrypted
    // without further bounds tests.
    if (body.size() < prefixLength + kMdcPacketLength) throw OpenPgpError("The encrypted data are cut short");
  }
  // Only the unprotected packet (tag 9) resynchronises after the prefix.
  std::string decrypted = OpenPgpCfb::decrypt(dataCipher, sessionKey, body, !protectedData);
  WipeOnExit wipeDecrypted(decrypted);
  // For a block size of 8 this compares octets 6 and 7 of the prefix with octets 8 and 9. A
  // mismatch counts as a wrong passphrase.
  if (!OpenPgpCfb::quickCheck(decrypted, dataCipher.blockSize)) return std::nullopt;

  std::string_view content = std::string_view(decrypted).substr(prefixLength);
  if (protectedData) {
    // The modification detection code: packet 0xD3 0x14 and the SHA-1 of everything before the
    // hash itself. Nothing of the content is looked at unless it matches.
    const std::size_t hashedLength = decrypted.size() - kSha1Length;
    unsigned char digest[kSha1Length];
    gcry_md_hash_buffer(GCRY_MD_SHA1, digest, decrypted.data(), hashedLength);
    // hashedLength ends just after the two MDC header octets, so they sit at hashedLength - 2 and
    // hashedLength - 1, and the digest follows them.
    const bool intact = decrypted[hashedLength - 2] == '\xD3' && decrypted[hashedLength - 1] == '\x14' &&
                        std::memcmp(digest, decrypted.data() + hashedLength, kSha1Length) == 0;
    explicit_bzero(digest, sizeof digest);
    if (!intact) {
      throw OpenPgpError("The message fails its integrity check (it is damaged or was altered)");
    }
    // Cutting off the MDC packet leaves readContent only the content, which must end exactly
    // there.
    content.remove_suffix(kMdcPacketLength);
    return readContent(content, 0);
  }
  // Content errors are rewrapped only on this path. For protected data the matching code has
  // already been checked, so their errors pass through unchanged.
  try {
    return readContent(content, 0);
  } catch (const OpenPgpError& error) {
    // Without integrity protection a wrong passphrase that passes the quick check ends up here.
    throw OpenPgpError(std::string("The decrypted data are not a valid message (it is damaged or encrypted with "
                                   "another passphrase): ") +
                       error.what());
  }
}

}  // namespace

// The key derived from the passphrase serves directly as the session key, which is why the session
// packet carries no encrypted key.
std::string OpenPgpMessage::encryptText(std::string_view text, std::string_view passphrase, std::uint32_t date) {
  const std::optional<OpenPgpAlgorithm::Cipher> cast5 = OpenPgpAlgorithm::cipher(OpenPgpAlgorithm::kCast5);
  if (!cast5) throw OpenPgpError("The crypto library offers no CAST5 cipher");

  OpenPgpS2k s2k;
  s2k.type = OpenPgpS2k::Type::Salted;
  s2k.hashAlgorithm = OpenPgpAlgorithm::kSha1;
  s2k.salt = GcryptLibrary::strongRandom(OpenPgpS2k::kSaltLength);
  const WipedBytes key = s2k.deriveKey(passphrase, cast5->keyLength);

  std::string literalBody;
  WipeOnExit wipeLiteralBody(literalBody);
  // 1 format + 1 name length + 8 name + 4 date octets come before the text.
  literalBody.reserve(1 + 1 + 8 + 4 + text.size());
  literalBody += 't';
  literalBody += static_cast<char>(8);
  literalBody += "_CONSOLE";
  // The date goes out big-endian, the order in which readLiteral reads it back.
  for (int shift = 24; shift >= 0; shift -= 8) literalBody += static_cast<char>(date >> shift & 0xFF);
  literalBody.append(text);
  std::string literal =
      OpenPgpPacketWriter::oldFormat(kTagLiteral, OpenPgpPacketWriter::LengthField::FourOctets, literalBody);
  WipeOnExit wipeLiteral(literal);

  std::string sessionBody;
  sessionBody += static_cast<char>(4);
  sessionBody += static_cast<char>(OpenPgpAlgorithm::kCast5);
  sessionBody += s2k.write();
  // The encrypted packet uses a four-octet length so texts beyond 65535 octets still fit. It is
  // tag 9 with resync, which is what openWith expects for that tag.
  return OpenPgpPacketWriter::oldFormat(kTagPassphraseSession, OpenPgpPacketWriter::LengthField::OneOctet,
                                        sessionBody) +
         OpenPgpPacketWriter::oldFormat(kTagEncrypted, OpenPgpPacketWriter::LengthField::FourOctets,
                                        OpenPgpCfb::encrypt(*cast5, key, literal, true));
}

OpenPgpMessage::Literal OpenPgpMessage::decrypt(std::string_view packets, std::string_view passphrase) {
  OpenPgpPacketReader reader(packets);
  std::vector<PassphraseSession> sessions;
  bool forPublicKey = false;
  std::optional<OpenPgpPacket> encrypted;
  // Packets are classified in order. The check at the top rejects any packet read after the
  // encrypted one, so that packet must come last.
  while (!reader.atEnd()) {
    OpenPgpPacket packet = reader.next();
    if (encrypted) throw OpenPgpError("Further packets follow the encrypted data");
    switch (packet.tag) {
      case kTagPassphraseSession:
        if (sessions.size() < kMaxSessionKeyPackets) sessions.push_back(readPassphraseSession(packet.body));
        break;
      case kTagPublicKeySession:
        // Public-key session packets are only noted, for a clearer error when no passphrase packet
        // exists.
        forPublicKey = true;
        break;
      case kTagMarker:
        break;
      case kTagEncrypted:
      case kTagEncryptedProtected:
        encrypted = std::move(packet);
        break;
      case kTagCompressed:
      case kTagLiteral:
        throw OpenPgpError("The message is not encrypted");
      default:
        throw OpenPgpError("The message holds an unexpected packet of type " + std::to_string(packet.tag));
    }
  }
  if (!encrypted) {
    // Without encrypted data, earlier session packets mean the message was cut short, and none at
    // all mean it holds nothing to decrypt.
    throw OpenPgpError(sessions.empty() && !forPublicKey ? "The message holds no encrypted data"
                                                         : "The message is cut short: the encrypted data are missing");
  }
  if (sessions.empty()) {
    throw OpenPgpError(forPublicKey ? "The message is encrypted for a public key, not with a passphrase"
                                    : "The message holds no passphrase session-key packet");
  }
  // Records that yield nothing are skipped. The first thrown error is kept and rethrown only if no
  // record opens the message; the generic passphrase error is left for when every record merely
  // fails to fit.
  std::optional<OpenPgpError> firstError;
  for (const PassphraseSession& session : sessions) {
    try {
      if (std::optional<Literal> literal = openWith(session, *encrypted, passphrase)) return std::move(*literal);
    } catch (const OpenPgpError& error) {
      if (!firstError) firstError = error;
    }
  }
  if (firstError) throw *firstError;
  throw OpenPgpError("The message is encrypted with another passphrase");
}

}  // namespace brelunt
