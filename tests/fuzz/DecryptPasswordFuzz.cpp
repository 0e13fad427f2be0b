// libFuzzer target: any text given to DecryptPassword must end in a password or a
// PasswordFileError, never in a crash, a read outside the input or another exception.
// Built and run by scripts/test-extra-fuzz.sh.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/openpgp/PasswordCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)brelunt::PasswordCipher::DecryptPassword(text, "wodospad");
  } catch (const brelunt::PasswordFileError&) {
    // the expected outcome for almost every input
  }
  return 0;
}
