#include "data/openpgp/GcryptLibrary.h"

#include <mutex>
#include <type_traits>

#include <gcrypt.h>

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

namespace {

// The oldest libgcrypt with every algorithm and control this program uses.
constexpr const char* kMinimumVersion = "1.8.0";

}  // namespace

void GcryptLibrary::initialise() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {  // someone else in the process did it
      ok = true;
      return;
    }
    if (!gcry_check_version(kMinimumVersion)) return;
    // Keys live in ordinary memory and are wiped after use; locked memory would need privileges.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    ok = true;
  });
  if (!ok) {
    throw OpenPgpError(std::string("libgcrypt ") + kMinimumVersion + " or later is needed, found " +
                       gcry_check_version(nullptr));
  }
}

static_assert(std::is_same_v<gcry_error_t, unsigned int>);

void GcryptLibrary::check(unsigned int err, const char* operation) {
  if (err) throw OpenPgpError(std::string(operation) + " failed: " + gcry_strerror(err));
}

std::string GcryptLibrary::strongRandom(std::size_t count) {
  initialise();
  std::string out(count, '\0');
  gcry_randomize(out.data(), out.size(), GCRY_STRONG_RANDOM);
  return out;
}

}  // namespace brelunt
