/*
 * Checks CodePage1250 in both directions: fixed letter and byte pairs, a round trip of every
 * nonzero byte, and the single question mark that replaces anything with no byte in the code page.
 */
#include "util/CodePage1250.h"

#include <gtest/gtest.h>

namespace brelunt {
namespace {

TEST(CodePage1250, PolishLettersAndTheEnDash) {
  const std::pair<const char*, unsigned char> letters[] = {
      {"ą", 0xB9}, {"ć", 0xE6}, {"ę", 0xEA}, {"ł", 0xB3}, {"ń", 0xF1}, {"ó", 0xF3}, {"ś", 0x9C},
      {"ź", 0x9F}, {"ż", 0xBF}, {"Ą", 0xA5}, {"Ć", 0xC6}, {"Ę", 0xCA}, {"Ł", 0xA3}, {"Ń", 0xD1},
      {"Ó", 0xD3}, {"Ś", 0x8C}, {"Ź", 0x8F}, {"Ż", 0xAF}, {"–", 0x96},
  };
  for (const auto& [utf8, byte] : letters) {
    // Each expected code-page form is a one-byte string.
    const std::string cp(1, static_cast<char>(byte));
    EXPECT_EQ(CodePage1250::fromUtf8(utf8), cp) << utf8;
    EXPECT_EQ(CodePage1250::toUtf8(cp), utf8) << utf8;
  }
  EXPECT_EQ(CodePage1250::toUtf8("\xB3"), "\xC5\x82");      // ł
  EXPECT_EQ(CodePage1250::toUtf8("\x96"), "\xE2\x80\x93");  // en dash
}

TEST(CodePage1250, EveryByteRoundTrips) {
  std::string all;
  // Bytes 1 to 255 in one string; byte 0 is not included.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(CodePage1250::fromUtf8(CodePage1250::toUtf8(all)), all);
}

TEST(CodePage1250, CharactersOutsideTheCodePage) {
  EXPECT_EQ(CodePage1250::fromUtf8("a€b"),
            "a\x80"
            "b");  // the euro sign is in the code page
  // A character with no byte in the code page becomes a single question mark.
  EXPECT_EQ(CodePage1250::fromUtf8("a日b"), "a?b");
  EXPECT_EQ(CodePage1250::fromUtf8("a\xC5"), "a?");  // cut sequence
  // An invalid byte on its own also becomes one question mark.
  EXPECT_EQ(CodePage1250::fromUtf8("\xFF"), "?");
}

}  // namespace
}  // namespace brelunt
