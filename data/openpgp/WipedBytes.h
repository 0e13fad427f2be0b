#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace brelunt {

// A fixed-size buffer for key material, wiped when it goes away. Moving hands the buffer over
// without copying it; copying is not allowed.
class WipedBytes {
public:
  explicit WipedBytes(std::size_t size = 0);
  explicit WipedBytes(std::string_view octets);
  WipedBytes(WipedBytes&& other) noexcept;
  WipedBytes& operator=(WipedBytes&& other) noexcept;
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes();

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
  void wipe();

  std::vector<unsigned char> bytes_;
};

}  // namespace brelunt
