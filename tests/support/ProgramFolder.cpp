/*
 * Writes the program folder's configuration and password files, and reads the password back,
 * through TempFolder, passing it through PasswordCipher with the fixed passphrase.
 */
#include "tests/support/ProgramFolder.h"

#include "data/openpgp/PasswordCipher.h"

namespace brelunt::test {

void ProgramFolder::writeIni(const std::string& text) const { TempFolder::write(paths.iniPath(), text); }

void ProgramFolder::writePassword(const std::string& password) const {
  TempFolder::write(paths.pswPath(), PasswordCipher::EncryptPassword(password, kPassphrase));
}

// TempFolder::read throws when the password file cannot be read.
std::string ProgramFolder::storedPassword() const {
  return PasswordCipher::DecryptPassword(TempFolder::read(paths.pswPath()), kPassphrase);
}

}  // namespace brelunt::test
