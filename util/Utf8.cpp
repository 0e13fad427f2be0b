/*
 * Handles UTF-8 by octet patterns. valid() checks full well-formedness; length() and mid() count
 * only non-continuation octets (not 10xxxxxx), so on malformed text a stray continuation octet
 * counts as no character. next() decodes leniently, replacing a bad sequence with U+FFFD, and
 * append() encodes any value given.
 */
#include "util/Utf8.h"

namespace brelunt {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

bool Utf8::valid(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The lead octet gives the length and the range its first continuation octet must lie in.
    std::size_t extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 would only give overlong two-octet forms, and F5 and above lie beyond U+10FFFF, so
    // they fall to the rejecting branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      return false;
    }
    // Fewer than extra octets follow the lead, so the sequence is cut off.
    if (text.size() - i <= extra) return false;
    const auto first = static_cast<unsigned char>(text[i + 1]);
    if (first < low || first > high) return false;
    // The later continuation octets need only the 10xxxxxx pattern; only the first one's range
    // differs.
    for (std::size_t k = 2; k <= extra; ++k)
      if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return false;
    i += extra + 1;
  }
  return true;
}

std::size_t Utf8::length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if (!isContinuation(c)) ++n;
  return n;
}

// Example: "aąb", first 1, count 1: ą starts at octet 1 and b at octet 3, so begin = 1, end = 3,
// giving "ą".
std::string Utf8::mid(const std::string& text, std::size_t first, std::size_t count) {
  std::size_t index = 0;  // character index of the byte at i
  std::size_t begin = text.size();
  std::size_t end = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
    if (index == first) begin = i;
    // The npos test comes first because first + npos would wrap around.
    if (count != std::string::npos && index == first + count) {
      end = i;
      break;
    }
    ++index;
  }
  // A first at or past the length leaves begin at the size, and a count of 0 sets begin and end to
  // the same octet; both give an empty text.
  if (begin >= end) return {};
  return text.substr(begin, end - begin);
}

void Utf8::append(std::string& out, char32_t c) {
  // Example: 0x105 gives 0xC0 | 4 = C4, then 0x80 | 5 = 85.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t Utf8::next(const std::string& text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The lead needs extra more octets at i + 1 .. i + extra.
  if (i + extra >= text.size()) {  // cut off at the end
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      // Only the lead octet is consumed, so the next call starts at the octet that broke the
      // sequence.
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return c;
}

}  // namespace brelunt
