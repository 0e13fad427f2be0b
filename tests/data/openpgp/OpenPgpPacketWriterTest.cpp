/*
 * Checks OpenPgpPacketWriter::oldFormat, which builds an old-format header (0x80 | tag << 2 |
 * length type) with a chosen length-field width, and its refusals when the tag or body size does
 * not fit.
 */
#include "data/openpgp/OpenPgpPacketWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {
namespace {

using LengthField = OpenPgpPacketWriter::LengthField;

TEST(OpenPgpPacketWriter, WritesOldFormatHeaders) {
  EXPECT_EQ(OpenPgpPacketWriter::oldFormat(3, LengthField::OneOctet, "key"), std::string("\x8C\x03key", 5));
  EXPECT_EQ(OpenPgpPacketWriter::oldFormat(9, LengthField::TwoOctets, ""), std::string("\xA5\x00\x00", 3));
  EXPECT_EQ(OpenPgpPacketWriter::oldFormat(11, LengthField::FourOctets, std::string(300, 'x')),
            std::string("\xAE\x00\x00\x01\x2C", 5) + std::string(300, 'x'));
}

TEST(OpenPgpPacketWriter, RefusesWhatDoesNotFit) {
  // Old-format headers hold only four tag bits, so tag 18 cannot be written; 255 fits in one
  // length octet and 256 does not.
  EXPECT_THROW(OpenPgpPacketWriter::oldFormat(18, LengthField::OneOctet, "x"), OpenPgpError);
  EXPECT_THROW(OpenPgpPacketWriter::oldFormat(11, LengthField::OneOctet, std::string(256, 'x')), OpenPgpError);
  EXPECT_NO_THROW(OpenPgpPacketWriter::oldFormat(11, LengthField::OneOctet, std::string(255, 'x')));
  EXPECT_THROW(OpenPgpPacketWriter::oldFormat(11, LengthField::TwoOctets, std::string(65536, 'x')), OpenPgpError);
}

}  // namespace
}  // namespace brelunt
