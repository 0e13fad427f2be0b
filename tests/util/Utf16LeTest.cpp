#include "util/Utf16Le.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace brelunt {
namespace {

using namespace std::string_literals;

// One, two and three UTF-8 octets take one UTF-16 unit; four take a surrogate pair.
TEST(Utf16Le, CharactersOfEveryLengthBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"A=1", "A\0=\0001\0"s},
      {"łódź", "\x42\x01\xF3\x00\x64\x00\x7A\x01"s},
      {"€", "\xAC\x20"s},
      {"\xEF\xBF\xBF", "\xFF\xFF"s},              // U+FFFF, the last of one unit
      {"😀", "\x3D\xD8\x00\xDE"s},                 // U+1F600
      {"\xF4\x8F\xBF\xBF", "\xFF\xDB\xFF\xDF"s},  // U+10FFFF
      {"\0"s, "\0\0"s},
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(Utf16Le::fromUtf8(utf8), utf16) << utf8;
    EXPECT_EQ(Utf16Le::toUtf8(utf16), utf8) << utf8;
  }
}

// What the other side cannot hold is an error, never a character dropped or replaced.
TEST(Utf16Le, WhatHasNoFormOnTheOtherSideIsAnError) {
  const std::string notUtf8[] = {"\xB3", "a\xC5", "\xED\xA0\x80", "\xC0\xAF"};
  for (const std::string& text : notUtf8) EXPECT_THROW(Utf16Le::fromUtf8(text), std::runtime_error) << text;
  const std::pair<const char*, std::string> notUtf16[] = {
      {"odd number of octets", "A\0B"s},
      {"high surrogate at the end", "A\0\x3D\xD8"s},
      {"high surrogate before another character",
       "\x3D\xD8"
       "A\0"s},
      {"two high surrogates", "\x3D\xD8\x3D\xD8\x00\xDE"s},
      {"low surrogate alone",
       "\x00\xDE"
       "A\0"s},
  };
  for (const auto& [name, text] : notUtf16) EXPECT_THROW(Utf16Le::toUtf8(text), std::runtime_error) << name;
}

}  // namespace
}  // namespace brelunt
