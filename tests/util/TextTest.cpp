/*
 * Tests that trimming and uppercasing touch only ASCII bytes.
 */
#include "util/Text.h"

#include <gtest/gtest.h>

namespace brelunt {
namespace {

// Only codes 0 to 32 are cut from the ends. 0x7f and the bytes of UTF-8 letters stay, and so does
// a NUL inside the text.
TEST(Text, TrimRemovesCodes32AndBelowAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"   ", ""}, {" a b ", "a b"}, {"\t\r\n\x01x\x1f", "x"}, {std::string("\0a\0", 3), "a"},
      {"żółw ", "żółw"},  // bytes of UTF-8 letters are above 127 and stay
      {"\x7f", "\x7f"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Text::trim(text), expected);
}

TEST(Text, UpperRaisesAsciiLetters) {
  EXPECT_EQ(Text::upper("idOsoba_2$ x"), "IDOSOBA_2$ X");
  EXPECT_EQ(Text::upper(""), "");
}

}  // namespace
}  // namespace brelunt
