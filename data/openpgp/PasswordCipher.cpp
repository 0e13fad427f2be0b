/*
 * Converts a UTF-8 password to and from the armoured OpenPGP message of the password file.
 * Encryption turns password and passphrase into code page 1250 and encrypts the text with the
 * passphrase, stamping it with the current time as the literal date. Decryption dearmours and
 * decrypts, then turns the literal data back into UTF-8. Intermediate copies are wiped when their
 * scope ends, and an OpenPgpError from any step is rethrown as PasswordFileError with a read or
 * write prefix.
 */
#include "data/openpgp/PasswordCipher.h"

#include <ctime>

#include "data/openpgp/OpenPgpArmour.h"
#include "data/openpgp/OpenPgpError.h"
#include "data/openpgp/OpenPgpMessage.h"
#include "util/CodePage1250.h"
#include "util/WipeOnExit.h"

namespace brelunt {

namespace {

// A clock before the epoch gives 0 instead of a wrapped unsigned value.
std::uint32_t literalDate() {
  const std::time_t now = std::time(nullptr);
  return now < 0 ? 0 : static_cast<std::uint32_t>(now);
}

}  // namespace

std::string PasswordCipher::EncryptPassword(const std::string& password, const std::string& passphrase) {
  try {
    std::string text = CodePage1250::fromUtf8(password);
    WipeOnExit wipeText(text);
    std::string key = CodePage1250::fromUtf8(passphrase);
    WipeOnExit wipeKey(key);
    return OpenPgpArmour::armour(OpenPgpMessage::encryptText(text, key, literalDate()));
  } catch (const OpenPgpError& error) {
    throw PasswordFileError(std::string("The password file cannot be written: ") + error.what());
  }
}

std::string PasswordCipher::DecryptPassword(const std::string& armoured, const std::string& passphrase) {
  try {
    std::string key = CodePage1250::fromUtf8(passphrase);
    WipeOnExit wipeKey(key);
    const std::string packets = OpenPgpArmour::dearmour(armoured);
    OpenPgpMessage::Literal literal = OpenPgpMessage::decrypt(packets, key);
    WipeOnExit wipeData(literal.data);
    return CodePage1250::toUtf8(literal.data);
  } catch (const OpenPgpError& error) {
    throw PasswordFileError(std::string("The password file cannot be read: ") + error.what());
  }
}

}  // namespace brelunt
