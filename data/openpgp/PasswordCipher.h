#pragma once

#include <stdexcept>
#include <string>

namespace brelunt {

// Anything DecryptPassword cannot read: not such a message, damaged, cut, empty, a wrong passphrase.
class PasswordFileError : public std::runtime_error {
public:
  explicit PasswordFileError(const std::string& message) : std::runtime_error(message) {}
};

// The password file: an ASCII-armoured OpenPGP message encrypted with a passphrase alone.
// The password is UTF-8 here and code page 1250 inside the message.
class PasswordCipher {
public:
  // The passphrase of the password file unless the configuration file names another (FrazaHasla).
  static constexpr const char* kDefaultPassphrase = "wodospad";

  static std::string EncryptPassword(const std::string& password, const std::string& passphrase);
  static std::string DecryptPassword(const std::string& armoured, const std::string& passphrase);
};

}  // namespace brelunt
