/*
 * Tests UTF-8 validation, and character counting and cutting by characters rather than bytes.
 */
#include "util/Utf8.h"

#include <gtest/gtest.h>

namespace brelunt {
namespace {

// A valid text must reject cut-short sequences, overlong forms, surrogates and code points beyond
// U+10FFFF. Bytes from another code page are rejected too.
TEST(Utf8, TellsWellFormedText) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"Tervol=/srv/db.fdb", true},
      {"dane_łódź/€\xF0\x9F\x98\x80", true},
      {"dane_\xB3\xF3\x64\x9F/", false},  // code page 1250
      {"\xC5", false},                    // cut short
      {"\xC0\xAF", false},                // overlong
      {"\xE0\x80\xAF", false},
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xE2\x82", false},
      {"\x80", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(Utf8::valid(text), valid) << text;
}

// "łódź–" is five characters, though more bytes. A start past the end, or a count of zero, gives
// "".
TEST(Utf8, CountsAndCutsCharacters) {
  EXPECT_EQ(Utf8::length(""), 0u);
  EXPECT_EQ(Utf8::length("00-950"), 6u);
  EXPECT_EQ(Utf8::length("łódź–"), 5u);
  EXPECT_EQ(Utf8::mid("łódź-12", 0, 4), "łódź");
  EXPECT_EQ(Utf8::mid("łódź-12", 5), "12");
  EXPECT_EQ(Utf8::mid("ab", 5, 2), "");
  EXPECT_EQ(Utf8::mid("abc", 1, 0), "");
}

}  // namespace
}  // namespace brelunt
