#pragma once

#include <stdexcept>
#include <string>

namespace brelunt {

// An OpenPGP message that cannot be read or written: malformed, cut, wrong passphrase, an
// algorithm this program does not implement, or a failure of the crypto library.
class OpenPgpError : public std::runtime_error {
public:
  explicit OpenPgpError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace brelunt
