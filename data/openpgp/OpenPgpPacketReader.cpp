/*
 * Parses packet headers over a borrowed view of the octets. next reads the header octet, decodes
 * the length and copies the body out, advancing position_ with each read. Every read goes through
 * takeOctet or take, which compare against the octets left and throw OpenPgpError, so a header or
 * length never reads past the end.
 */
#include "data/openpgp/OpenPgpPacketReader.h"

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

namespace {

// Only the data packets may be split into partial body lengths (RFC 4880 4.2.2.4).
bool mayHavePartialLengths(int tag) { return tag == 8 || tag == 9 || tag == 11 || tag == 18; }

}  // namespace

std::uint8_t OpenPgpPacketReader::takeOctet() {
  if (position_ >= octets_.size()) throw OpenPgpError("The OpenPGP data are cut short inside a packet header");
  return static_cast<std::uint8_t>(octets_[position_++]);
}

std::uint64_t OpenPgpPacketReader::takeNumber(int octetCount) {
  std::uint64_t value = 0;
  for (int k = 0; k < octetCount; ++k) value = value << 8 | takeOctet();
  return value;
}

std::string_view OpenPgpPacketReader::take(std::uint64_t count) {
  // Comparing with the remainder, rather than adding count to position_, keeps a huge 64-bit
  // length from wrapping.
  if (count > octets_.size() - position_) {
    throw OpenPgpError("The OpenPGP data are cut short: a packet is longer than the data left");
  }
  const std::string_view part = octets_.substr(position_, static_cast<std::size_t>(count));
  position_ += static_cast<std::size_t>(count);
  return part;
}

OpenPgpPacket OpenPgpPacketReader::next() {
  const std::uint8_t header = takeOctet();
  if ((header & 0x80) == 0) throw OpenPgpError("The OpenPGP data hold no valid packet header");
  OpenPgpPacket packet;
  if ((header & 0x40) == 0) {  // old format
    // Old format: the tag is in bits 5–2, and the length type in bits 1–0 selects 1, 2 or 4
    // big-endian length octets.
    packet.tag = header >> 2 & 0x0F;
    switch (header & 0x03) {
      case 0:
        packet.body = take(takeNumber(1));
        break;
      case 1:
        packet.body = take(takeNumber(2));
        break;
      case 2:
        packet.body = take(takeNumber(4));
        break;
      default:  // indeterminate: the packet runs to the end of the data
        packet.body = take(octets_.size() - position_);
        break;
    }
  } else {  // new format
    packet.tag = header & 0x3F;
    for (;;) {
      const std::uint8_t first = takeOctet();
      if (first < 192) {
        packet.body.append(take(first));
        break;
      }
      if (first < 224) {
        // Two-octet form: first 193 and second 0 give (1 << 8) + 0 + 192 = 448.
        const std::uint64_t length = (static_cast<std::uint64_t>(first - 192) << 8) + takeOctet() + 192;
        packet.body.append(take(length));
        break;
      }
      if (first == 255) {
        packet.body.append(take(takeNumber(4)));
        break;
      }
      // Octets 224–254 give a partial length of 1 << (first & 0x1F), from 1 for 224 up to 1 << 30
      // for 254. The loop then reads another length until a non-partial one ends the body.
      if (!mayHavePartialLengths(packet.tag)) {
        throw OpenPgpError("A packet of type " + std::to_string(packet.tag) + " uses a partial length");
      }
      packet.body.append(take(std::uint64_t{1} << (first & 0x1F)));
    }
  }
  // Tag 0 is rejected only after its body has been read, in either header format.
  if (packet.tag == 0) throw OpenPgpError("The OpenPGP data hold a packet of the reserved type 0");
  return packet;
}

}  // namespace brelunt
