/*
 * Tests OpenPgpPacketReader, which walks a buffer packet by packet through next() until atEnd()
 * and returns each packet's tag and body. The cases cover every old- and new-format length form,
 * including partial body lengths whose parts are joined into one body. Malformed or cut headers
 * and lengths must throw OpenPgpError.
 */
#include "data/openpgp/OpenPgpPacketReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/openpgp/OpenPgpError.h"
#include "data/openpgp/OpenPgpPacketWriter.h"

namespace brelunt {
namespace {

std::string body(std::size_t length) {
  std::string out;
  // A repeating a to z pattern, so that cut or misjoined bodies show up as mismatches.
  for (std::size_t i = 0; i < length; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

std::string octets(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::vector<OpenPgpPacket> readAll(const std::string& data) {
  OpenPgpPacketReader reader(data);
  std::vector<OpenPgpPacket> packets;
  while (!reader.atEnd()) packets.push_back(reader.next());
  return packets;
}

TEST(OpenPgpPacketReader, ReadsEveryHeaderForm) {
  struct Case {
    const char* name;
    std::string data;
    int tag;
    std::string body;
  };
  // Old headers are 0x80 | tag << 2 | length type, so 0xAC is tag 11 with one length octet and
  // 0xA7 is tag 9 with an indeterminate length running to the end. New headers are 0xC0 | tag. A
  // first length octet of 192 to 223 takes a second one as ((a - 192) << 8) + b + 192, giving 192
  // for {192, 0} and 8383 for {223, 255}. 0xE9 is a partial part of 1 << 9 = 512 octets and 0xE0
  // one of 1 octet.
  const Case cases[] = {
      {"old, one-octet length", octets({0xAC, 3}) + "abc", 11, "abc"},
      {"old, two-octet length", octets({0xA5, 0x01, 0x2C}) + body(300), 9, body(300)},
      {"old, four-octet length", octets({0xAE, 0, 0, 0, 5}) + body(5), 11, body(5)},
      {"old, indeterminate length", octets({0xA7}) + body(700), 9, body(700)},
      {"new, one-octet length", octets({0xCB, 191}) + body(191), 11, body(191)},
      {"new, two-octet length, smallest", octets({0xCB, 192, 0}) + body(192), 11, body(192)},
      {"new, two-octet length, largest", octets({0xCB, 223, 255}) + body(8383), 11, body(8383)},
      {"new, five-octet length", octets({0xD2, 255, 0, 0, 0x20, 0}) + body(8192), 18, body(8192)},
      {"new, partial lengths", octets({0xD2, 0xE9}) + body(512) + octets({0xE0}) + body(1) + octets({3}) + "xyz", 18,
       body(512) + body(1) + "xyz"},
      {"new, partial then empty final part", octets({0xC8, 0xE9}) + body(512) + octets({0}), 8, body(512)},
      {"new, empty body", octets({0xCA, 0}), 10, ""},
  };
  for (const Case& c : cases) {
    // Catching here lets one throwing case report its name instead of ending the test.
    try {
      const std::vector<OpenPgpPacket> packets = readAll(c.data);
      ASSERT_EQ(packets.size(), 1u) << c.name;
      EXPECT_EQ(packets[0].tag, c.tag) << c.name;
      EXPECT_EQ(packets[0].body, c.body) << c.name;
    } catch (const OpenPgpError& error) {
      ADD_FAILURE() << c.name << ": " << error.what();
    }
  }
}

TEST(OpenPgpPacketReader, ReadsPacketsOneAfterAnother) {
  const std::string data = OpenPgpPacketWriter::oldFormat(3, OpenPgpPacketWriter::LengthField::OneOctet, "key") +
                           OpenPgpPacketWriter::oldFormat(9, OpenPgpPacketWriter::LengthField::TwoOctets, "") +
                           OpenPgpPacketWriter::oldFormat(11, OpenPgpPacketWriter::LengthField::FourOctets, body(70));
  const std::vector<OpenPgpPacket> packets = readAll(data);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].tag, 3);
  EXPECT_EQ(packets[0].body, "key");
  EXPECT_EQ(packets[1].tag, 9);
  EXPECT_EQ(packets[1].body, "");
  EXPECT_EQ(packets[2].tag, 11);
  EXPECT_EQ(packets[2].body, body(70));
}

TEST(OpenPgpPacketReader, RefusesBadHeadersAndLengths) {
  // 0xEA announces a 1024-octet part with only 1000 left, and 0xFE is the largest partial code. A
  // session-key packet (tag 3) may not use partial lengths, and tag 0 is reserved in both formats.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no header bit", octets({0x0C, 1}) + "a"},
      {"cut in the header", octets({0xAE, 0, 0})},
      {"no length octet", octets({0x8C})},
      {"old length past the end", octets({0x8C, 12}) + body(11)},
      {"huge old length", octets({0xA6, 0xFF, 0xFF, 0xFF, 0xFF}) + body(100)},
      {"huge new length", octets({0xD2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + body(100)},
      {"two-octet new length cut", octets({0xCB, 200})},
      {"two-octet new length past the end", octets({0xCB, 192, 1}) + body(192)},
      {"partial part past the end", octets({0xD2, 0xEA}) + body(1000)},
      {"largest partial part", octets({0xD2, 0xFE}) + body(100)},
      {"partial lengths without a final part", octets({0xD2, 0xE9}) + body(512)},
      {"partial length on a session-key packet", octets({0xC3, 0xE9}) + body(512) + octets({0})},
      {"reserved tag 0, old", octets({0x80, 0})},
      {"reserved tag 0, new", octets({0xC0, 0})},
  };
  for (const auto& [name, data] : cases) {
    EXPECT_THROW(readAll(data), OpenPgpError) << name;
  }
}

}  // namespace
}  // namespace brelunt
