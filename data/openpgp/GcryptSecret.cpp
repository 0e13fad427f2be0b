/*
 * Holds secret octets in a vector that explicit_bzero zeroes before its memory is given up, on
 * destruction or on move assignment. A moved-from object is left empty, so it has nothing left to
 * wipe.
 */
#include "data/openpgp/GcryptSecret.h"

#include <cstring>
#include <utility>

namespace brelunt {

GcryptSecret::GcryptSecret(std::size_t size) : bytes_(size) {}

GcryptSecret::GcryptSecret(std::string_view octets) : bytes_(octets.begin(), octets.end()) {}

GcryptSecret::GcryptSecret(GcryptSecret&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}

GcryptSecret& GcryptSecret::operator=(GcryptSecret&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

GcryptSecret::~GcryptSecret() { wipe(); }

void GcryptSecret::wipe() {
  if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
}

}  // namespace brelunt
