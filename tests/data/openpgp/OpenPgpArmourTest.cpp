/*
 * Tests OpenPgpArmour: armour then dearmour returns the original bytes, a short input armours to
 * an exact known text, dearmour accepts common variations in layout, and it throws OpenPgpError on
 * malformed armour. Variants are made by editing armoured text from allOctets with string
 * replacement.
 */
#include "data/openpgp/OpenPgpArmour.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {
namespace {

// 37 is odd, so the first 256 values of i * 37 % 256 are all distinct and every byte value
// appears.
std::string allOctets() {
  std::string octets;
  for (int i = 0; i < 300; ++i) octets += static_cast<char>(i * 37 % 256);
  return octets;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text, so a replacement containing from, such as "\n" to "
  // \t\n", is not replaced again.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(OpenPgpArmour, ArmourRoundTripsEveryLengthOfTheLastGroup) {
  // Lengths 1 to 7 give remainders 1, 2 and 0 of Base64's 3-byte groups, covering every padding of
  // the final group.
  for (std::size_t length = 1; length <= 7; ++length) {
    const std::string octets = allOctets().substr(0, length);
    EXPECT_EQ(OpenPgpArmour::dearmour(OpenPgpArmour::armour(octets)), octets) << length;
  }
  EXPECT_EQ(OpenPgpArmour::dearmour(OpenPgpArmour::armour(allOctets())), allOctets());
}

TEST(OpenPgpArmour, KnownChecksum) {
  // "abc" is "YWJj"; its CRC-24 0xBA1C7B is "uhx7".
  EXPECT_EQ(OpenPgpArmour::armour("abc"),
            "-----BEGIN PGP MESSAGE-----\r\n\r\nYWJj\r\n=uhx7\r\n-----END PGP MESSAGE-----");
}

TEST(OpenPgpArmour, AcceptsTheFormsOtherWritersUse) {
  const std::string packets = allOctets();
  const std::string written = OpenPgpArmour::armour(packets);
  const std::string lf = replaceAll(written, "\r\n", "\n");
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"CR LF", written},
      {"LF", lf},
      {"a final line end", written + "\r\n"},
      {"blank lines around", "\r\n \r\n" + written + "\r\n\r\n\t\r\n"},
      {"armour headers", replaceAll(lf, "-----\n\n", "-----\nVersion: GnuPG v2\nComment: Hasło bazy\n\n")},
      {"no checksum line", lf.substr(0, lf.find("\n=") + 1) + "-----END PGP MESSAGE-----\n"},
      {"trailing blanks on lines", replaceAll(lf, "\n", " \t\n")},
      {"no empty line after the header line", replaceAll(lf, "-----\n\n", "-----\n")},
      {"a byte-order mark", "\xEF\xBB\xBF" + written},
      {"lines of 76",
       [&] {
         const std::string body = OpenPgpArmour::armour(packets);
         std::string joined;
         // start skips the empty line after the header line; end is where the checksum line
         // begins, so only data characters are joined.
         const std::size_t start = body.find("\r\n\r\n") + 4;
         const std::size_t end = body.find("\r\n=");
         for (char c : body.substr(start, end - start)) {
           if (c != '\r' && c != '\n') joined += c;
         }
         std::string out = "-----BEGIN PGP MESSAGE-----\n\n";
         for (std::size_t i = 0; i < joined.size(); i += 76) out += joined.substr(i, 76) + "\n";
         // end + 2 skips the CR LF before "=", so the checksum and tail keep CR LF while the data
         // lines use LF.
         return out + body.substr(end + 2);
       }()},
  };
  for (const auto& [name, text] : cases) {
    try {
      // Catching per case reports a thrown error by name and lets the other cases run.
      EXPECT_EQ(OpenPgpArmour::dearmour(text), packets) << name;
    } catch (const OpenPgpError& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
}

TEST(OpenPgpArmour, RefusesMalformedArmour) {
  const std::string lf = replaceAll(OpenPgpArmour::armour(allOctets()), "\r\n", "\n");
  // body is the first data character after the empty line; crc is the first checksum character
  // after "=".
  const std::size_t body = lf.find("\n\n") + 2;
  const std::size_t crc = lf.find("\n=") + 2;
  // Edits a copy of lf; an empty replacement deletes characters, and choosing "B" over an existing
  // "A" ensures the text changes.
  const auto with = [&](std::size_t at, const std::string& replacement, std::size_t length = 1) {
    return std::string(lf).replace(at, length, replacement);
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"nothing", ""},
      {"blank", " \n\n"},
      {"no header line", lf.substr(lf.find('\n') + 1)},
      {"a signature", replaceAll(lf, "MESSAGE", "SIGNATURE")},
      {"a message part", replaceAll(lf, "MESSAGE-", "MESSAGE, PART 1/2-")},
      {"text before the header line", "Hasło:\n" + lf},
      {"no tail line", lf.substr(0, lf.rfind('\n') + 1)},
      {"text after the tail line", lf + "\nx"},
      {"a wrong checksum", with(crc, lf[crc] == 'A' ? "B" : "A")},
      {"a changed data character", with(body + 5, lf[body + 5] == 'A' ? "B" : "A")},
      {"a character that is not Base64", with(body + 5, "!")},
      {"a character that is not ASCII", with(body + 5, "\xC5\x82", 2)},
      {"padding inside the data", with(body + 5, "=")},
      {"a missing character", with(body + 5, "")},
      {"a short checksum line", with(crc, "", 1)},
      {"a long checksum line", with(crc, "AA")},
      {"an empty line inside the data", with(body + 64, "\n\n")},
      {"data after the checksum line", with(crc + 4, "\nAAAA\n")},
      {"no data", "-----BEGIN PGP MESSAGE-----\n\n=twTO\n-----END PGP MESSAGE-----\n"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_THROW(OpenPgpArmour::dearmour(text), OpenPgpError) << name;
  }
}

}  // namespace
}  // namespace brelunt
