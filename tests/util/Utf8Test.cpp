#include "util/Utf8.h"

#include <gtest/gtest.h>

namespace brelunt {
namespace {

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
