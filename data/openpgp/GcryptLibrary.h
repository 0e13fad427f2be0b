#pragma once

#include <cstddef>
#include <string>

namespace brelunt {

// The process-wide set-up of libgcrypt and the helpers every wrapper needs.
class GcryptLibrary {
public:
  // Initialises the library once per process; safe to call from any thread, any number of times.
  static void initialise();

  // Throws OpenPgpError naming the operation when err (a gcry_error_t) is an error.
  static void check(unsigned int err, const char* operation);

  // count octets from the library's strong random generator.
  static std::string strongRandom(std::size_t count);
};

}  // namespace brelunt
