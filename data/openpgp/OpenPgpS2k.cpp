/*
 * Reads, writes and evaluates OpenPGP string-to-key specifiers. read parses the type, hash number,
 * salt and count octet from a packet and advances the caller's view, and write emits the same
 * octets back. deriveKey hands derivation to libgcrypt's S2K functions and falls back to
 * deriveByHashing for the empty passphrase. deriveByHashing computes the key itself through
 * HashContext, a non-copyable owner of one gcrypt hash handle. Both derivations require an 8-octet
 * salt for the salted types, and both map the OpenPGP hash number to a gcrypt algorithm through
 * gcryptHash, which throws OpenPgpError for any number OpenPgpAlgorithm gives no mapping for.
 */
#include "data/openpgp/OpenPgpS2k.h"

#include <algorithm>
#include <cstring>

#include <gcrypt.h>

#include "data/openpgp/GcryptLibrary.h"
#include "data/openpgp/OpenPgpAlgorithm.h"
#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

namespace {

// The hash octet of a specifier is only checked here, at derivation time, so read accepts any hash
// number and a bad one surfaces when a key is derived.
int gcryptHash(int openPgpHash) {
  const std::optional<int> hash = OpenPgpAlgorithm::hash(openPgpHash);
  if (!hash) throw OpenPgpError("The message uses the unsupported hash algorithm " + std::to_string(openPgpHash));
  return *hash;
}

// One gcrypt hash context, closed (and wiped by the library) when it goes away.
class HashContext {
public:
  // The status of gcry_md_open goes to GcryptLibrary::check together with a description of the
  // step, before any write can use the handle.
  explicit HashContext(int algorithm) {
    GcryptLibrary::check(gcry_md_open(&handle_, algorithm, 0), "Opening the hash");
  }
  HashContext(const HashContext&) = delete;
  HashContext& operator=(const HashContext&) = delete;
  // Copying is deleted so that two objects never close the same handle.
  ~HashContext() { gcry_md_close(handle_); }
  void write(std::string_view octets) { gcry_md_write(handle_, octets.data(), octets.size()); }
  void writeZeros(std::size_t count) {
    // One octet at a time is enough because the count is the pass number of deriveByHashing, which
    // stays small.
    for (std::size_t k = 0; k < count; ++k) gcry_md_putc(handle_, 0);
  }
  // Algorithm 0 selects the single algorithm the handle was opened with. The returned pointer
  // belongs to the handle, so callers must copy the digest before the context is destroyed.
  const unsigned char* digest() { return gcry_md_read(handle_, 0); }

private:
  gcry_md_hd_t handle_ = nullptr;
};

}  // namespace

// The view is advanced only after all checks pass, so on a throw the caller's octets are
// unchanged.
OpenPgpS2k OpenPgpS2k::read(std::string_view& octets) {
  const auto need = [&](std::size_t count) {
    // Throws before any octet is read, so a specifier cut inside its salt or count never reads
    // past the end.
    if (octets.size() < count) throw OpenPgpError("The string-to-key specifier is cut short");
  };
  need(2);
  OpenPgpS2k s2k;
  // The first octet is the type and the second the hash number. Type 2 and any other unlisted
  // value fall to the default case and throw.
  const int type = static_cast<unsigned char>(octets[0]);
  s2k.hashAlgorithm = static_cast<unsigned char>(octets[1]);
  switch (type) {
    case 0:
      s2k.type = Type::Simple;
      // Simple consumes 2 octets, salted 10 and iterated 11: type, hash, 8-octet salt and the
      // count octet.
      octets.remove_prefix(2);
      break;
    case 1:
      need(2 + kSaltLength);
      s2k.type = Type::Salted;
      s2k.salt = octets.substr(2, kSaltLength);
      octets.remove_prefix(2 + kSaltLength);
      break;
    case 3:
      need(3 + kSaltLength);
      s2k.type = Type::IteratedSalted;
      s2k.salt = octets.substr(2, kSaltLength);
      s2k.countOctet = static_cast<std::uint8_t>(octets[2 + kSaltLength]);
      octets.remove_prefix(3 + kSaltLength);
      break;
    default:
      throw OpenPgpError("The message uses the unsupported string-to-key type " + std::to_string(type));
  }
  return s2k;
}

// The salt is written as stored, without a length check, so a specifier from read comes out as the
// same 2, 10 or 11 octets.
std::string OpenPgpS2k::write() const {
  std::string out;
  out += static_cast<char>(type);
  out += static_cast<char>(hashAlgorithm);
  if (type != Type::Simple) out += salt;
  if (type == Type::IteratedSalted) out += static_cast<char>(countOctet);
  return out;
}

// Worked example: octet 96 (0x60) gives (16 + 0) << (6 + 6) = 65536 octets; octet 0 gives 16 << 6
// = 1024; octet 255 gives 31 << 21 = 65011712.
std::uint64_t OpenPgpS2k::iterationCount() const {
  return static_cast<std::uint64_t>(16 + (countOctet & 15)) << ((countOctet >> 4) + 6);
}

WipedBytes OpenPgpS2k::deriveKey(std::string_view passphrase, std::size_t keyLength) const {
  // The empty passphrase is routed away before libgcrypt is initialised, because deriveByHashing
  // does its own initialisation and checks.
  if (passphrase.empty()) return deriveByHashing(passphrase, keyLength);
  GcryptLibrary::initialise();
  if (type != Type::Simple && salt.size() != kSaltLength) throw OpenPgpError("The string-to-key salt is not 8 octets");
  // Simple maps to GCRY_KDF_SIMPLE_S2K with no salt. The iteration count stays 0 except for the
  // iterated type, which passes the decoded octet count.
  int kdf = GCRY_KDF_SIMPLE_S2K;
  unsigned long iterations = 0;
  if (type == Type::Salted) kdf = GCRY_KDF_SALTED_S2K;
  if (type == Type::IteratedSalted) {
    kdf = GCRY_KDF_ITERSALTED_S2K;
    iterations = static_cast<unsigned long>(iterationCount());
  }
  // The key buffer is sized first and libgcrypt fills it in place, so the derived octets only ever
  // live in wiped memory.
  WipedBytes key(keyLength);
  GcryptLibrary::check(
      gcry_kdf_derive(passphrase.data(), passphrase.size(), kdf, gcryptHash(hashAlgorithm),
                      type == Type::Simple ? nullptr : salt.data(), salt.size(), iterations, key.size(), key.data()),
      "Deriving the key from the passphrase");
  return key;
}

// Each pass hashes `pass` zero octets and then `total` octets of the endless sequence salt,
// passphrase, salt, passphrase, and so on. The digests are concatenated until keyLength octets are
// filled.
WipedBytes OpenPgpS2k::deriveByHashing(std::string_view passphrase, std::size_t keyLength) const {
  GcryptLibrary::initialise();
  if (type != Type::Simple && salt.size() != kSaltLength) throw OpenPgpError("The string-to-key salt is not 8 octets");
  const int hash = gcryptHash(hashAlgorithm);
  // The digest length decides how many passes are needed: for a 32-octet key and a 20-octet
  // digest, pass 0 fills octets 0 to 19 and pass 1 the remaining 12.
  const std::size_t digestLength = gcry_md_get_algo_dlen(hash);
  const std::string_view saltPart = type == Type::Simple ? std::string_view() : std::string_view(salt);
  const std::uint64_t dataLength = saltPart.size() + passphrase.size();
  // The iterated type hashes salt and passphrase again and again up to the count octets, but
  // always the whole of them at least once.
  const std::uint64_t total = type == Type::IteratedSalted ? std::max(iterationCount(), dataLength) : dataLength;

  // Salt and passphrase repeated into one block, so that long counts are hashed in large writes.
  const std::size_t unitLength = static_cast<std::size_t>(dataLength);
  // The block holds whole units only: a unit of 13 octets (8 salt plus 5 passphrase) repeats 4096
  // / 13 = 315 times, giving 4095 octets. A unit of 4096 or more stays single. Simple with an
  // empty passphrase leaves the block empty, but then total is 0 too.
  std::size_t repeats = 1;
  if (unitLength > 0 && unitLength < 4096) repeats = 4096 / unitLength;
  WipedBytes block(unitLength * repeats);
  for (std::size_t r = 0; r < repeats; ++r) {
    std::copy(saltPart.begin(), saltPart.end(), block.data() + r * unitLength);
    std::copy(passphrase.begin(), passphrase.end(), block.data() + r * unitLength + saltPart.size());
  }

  WipedBytes key(keyLength);
  // Each further digest of a longer key starts with one more zero octet (RFC 4880 3.7.1.1).
  for (std::size_t done = 0, pass = 0; done < keyLength; ++pass) {
    // A fresh context per pass, because every pass is an independent digest with a longer zero
    // prefix.
    HashContext context(hash);
    context.writeZeros(pass);
    // Since the block length is a multiple of the unit, every chunk starts at the salt, so cutting
    // the last chunk short still hashes exactly the first `total` octets of the repeated sequence.
    for (std::uint64_t left = total; left > 0;) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      context.write(block.view().substr(0, count));
      left -= count;
    }
    // The last pass copies only what is still missing, and the copy happens before the context is
    // closed.
    const std::size_t count = std::min(digestLength, keyLength - done);
    std::memcpy(key.data() + done, context.digest(), count);
    done += count;
  }
  return key;
}

}  // namespace brelunt
