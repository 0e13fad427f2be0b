#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brelunt {

struct OpenPgpPacket {
  int tag = 0;
  std::string body;
};

// Reads OpenPGP packets one after another from a sequence of octets (RFC 4880 4.2): old-format
// headers with every length type including the indeterminate one, new-format headers with every
// length form including partial body lengths. Every length is checked against the octets that are
// really there; a bad header or a length running past the end throws OpenPgpError.
class OpenPgpPacketReader {
public:
  explicit OpenPgpPacketReader(std::string_view octets) : octets_(octets) {}

  bool atEnd() const { return position_ >= octets_.size(); }
  OpenPgpPacket next();

private:
  std::uint8_t takeOctet();
  std::uint64_t takeNumber(int octetCount);
  std::string_view take(std::uint64_t count);

  std::string_view octets_;
  std::size_t position_ = 0;
};

}  // namespace brelunt
