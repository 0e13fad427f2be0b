#pragma once

#include <cstdint>
#include <string_view>

namespace brelunt {

// The CRC-24 of the ASCII armour's checksum line (RFC 4880 6.1).
class OpenPgpCrc24 {
public:
  static std::uint32_t compute(std::string_view octets);
};

}  // namespace brelunt
