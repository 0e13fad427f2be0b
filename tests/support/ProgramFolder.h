#pragma once

#include <string>

#include "tests/support/TempFolder.h"
#include "util/AppPaths.h"

namespace brelunt::test {

// A temporary program folder: the paths of a Brelunt executable in it, with writers for the
// configuration and password files beside it.
struct ProgramFolder {
  static constexpr const char* kPassphrase = "wodospad";

  TempFolder dir;
  AppPaths paths{dir.file("Brelunt")};

  void writeIni(const std::string& text) const;
  // The password file holding the password, encrypted with the default passphrase.
  void writePassword(const std::string& password) const;
  // The password that the password file holds.
  std::string storedPassword() const;
};

}  // namespace brelunt::test
