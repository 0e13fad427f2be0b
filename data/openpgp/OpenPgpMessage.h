#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brelunt {

// An OpenPGP message encrypted with a passphrase alone, at the level of its packets (no armour).
class OpenPgpMessage {
public:
  struct Literal {
    char format = 'b';
    std::string fileName;
    std::uint32_t date = 0;
    std::string data;
  };

  // The text as a message of three old-format packets: a passphrase session-key packet (CAST5,
  // salted SHA-1 string-to-key, no encrypted session key), a Symmetrically Encrypted Data packet
  // without integrity protection, and inside it the literal packet (text mode, file name
  // "_CONSOLE", the given date). Salt and CFB prefix are fresh random octets at every call.
  static std::string encryptText(std::string_view text, std::string_view passphrase, std::uint32_t date);

  // The literal data of a passphrase-encrypted message: one or more passphrase session-key
  // packets (version 4, string-to-key type 0, 1 or 3, with or without an encrypted session key),
  // then a Symmetrically Encrypted Data packet or a Symmetrically Encrypted Integrity Protected
  // Data packet (version 1, the modification code checked before anything is read), holding one
  // literal packet, possibly inside compressed packets. Throws OpenPgpError for anything else,
  // for damage and for a passphrase that does not open it.
  static Literal decrypt(std::string_view packets, std::string_view passphrase);
};

}  // namespace brelunt
