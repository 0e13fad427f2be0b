#pragma once

#include <cstddef>
#include <string>

#include <gcrypt.h>

namespace brelunt {

// The process-wide set-up of libgcrypt and the helpers every wrapper needs.
class GcryptLibrary {
public:
  // Initialises the library once per process; safe to call from any thread, any number of times.
  static void initialise();

  // Throws OpenPgpError naming the operation when err is an error.
  static void check(gcry_error_t err, const char* operation);

  // count octets from the library's strong random generator.
  static std::string strongRandom(std::size_t count);

  // Overwrites the text's octets with zeros in a way the compiler cannot drop.
  static void wipe(std::string& text);

  // Wipes a text when the scope ends, however it ends.
  class WipeOnExit {
  public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { wipe(text_); }

  private:
    std::string& text_;
  };
};

}  // namespace brelunt
