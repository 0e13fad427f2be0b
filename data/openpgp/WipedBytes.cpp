/*
 * Keeps key octets in a vector and zeroes them with explicit_bzero, which the compiler may not
 * drop, before the vector is freed or its contents replaced.
 */
#include "data/openpgp/WipedBytes.h"

#include <cstring>
#include <utility>

namespace brelunt {

WipedBytes::WipedBytes(std::size_t size) : bytes_(size) {}

WipedBytes::WipedBytes(std::string_view octets) : bytes_(octets.begin(), octets.end()) {}

// The source is left empty, so its destructor has nothing left to wipe.
WipedBytes::WipedBytes(WipedBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

WipedBytes& WipedBytes::operator=(WipedBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

WipedBytes::~WipedBytes() { wipe(); }

void WipedBytes::wipe() {
  if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
}

}  // namespace brelunt
