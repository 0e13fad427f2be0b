/*
 * Converts OpenPGP packets to and from the ASCII-armoured message form. armour() writes the header
 * line and an empty line, then the Base64 body in 64-character lines. A '=' line holding the
 * CRC-24 of the packets and the tail line follow, and every line but the tail ends in CRLF.
 * dearmour() is lenient about line ends, trailing blanks, armour headers and a missing checksum.
 * It is strict about the Base64 and about anything after the tail, and it checks the CRC-24 when
 * one is given.
 */
#include "data/openpgp/OpenPgpArmour.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "data/openpgp/OpenPgpCrc24.h"
#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

namespace {

constexpr std::string_view kHeaderLine = "-----BEGIN PGP MESSAGE-----";
constexpr std::string_view kTailLine = "-----END PGP MESSAGE-----";
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 64;

std::string encodeBase64(std::string_view octets) {
  std::string out;
  // Every 3 octets, and any final 1 or 2, become 4 characters.
  out.reserve((octets.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= octets.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i + 1])) << 8 |
                                static_cast<unsigned char>(octets[i + 2]);
    // Takes the 24-bit group six bits at a time, most significant first.
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64Alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = octets.size() - i;
  if (rest > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i])) << 16;
    if (rest == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i + 1])) << 8;
    out += kBase64Alphabet[(group >> 18) & 0x3F];
    out += kBase64Alphabet[(group >> 12) & 0x3F];
    // One leftover octet gives two characters and "==", and two give three and "=". For example,
    // "M" encodes as "TQ==" and "Ma" as "TWE=".
    out += rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict Base64: only the alphabet, length a multiple of 4, at most two '=' and only at the end.
std::string decodeBase64(std::string_view text, const char* what) {
  if (text.size() % 4 != 0) throw OpenPgpError(std::string("The ") + what + " has a wrong length");
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int value = base64Value(c);
      // '=' is taken only in the third or fourth place of the last group, counted as zero bits. A
      // character after a '=' fails, so "A=B=" and "AB=C" are refused.
      if (c == '=' && last && k >= 2) {
        ++padding;
        value = 0;
      } else if (value < 0 || padding > 0) {
        throw OpenPgpError(std::string("The ") + what + " holds a character that is not Base64");
      }
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    // Padding drops the octets it stands for: "TQ==" yields one octet and "TWE=" yields two.
    out += static_cast<char>(group >> 16 & 0xFF);
    if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
    if (padding < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

// A carriage return counts as blank, so CRLF text splits on LF alone and loses its CR here.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimEnd(std::string_view line) {
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool isBlankLine(std::string_view line) { return trimEnd(line).empty(); }

// An armour header "Key: Value": a non-empty key of printable characters before ": ".
bool isArmourHeader(std::string_view line) {
  // "Version: x" passes; ": x" and "Two words: x" do not.
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (char c : line.substr(0, colon)) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The <= lets a text that ends in '\n' yield a final empty line, and an empty text yield one
  // empty line.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string OpenPgpArmour::armour(std::string_view packets) {
  const std::string body = encodeBase64(packets);
  std::string out;
  out.reserve(body.size() + body.size() / kLineLength * 2 + 80);
  out.append(kHeaderLine).append("\r\n\r\n");
  for (std::size_t i = 0; i < body.size(); i += kLineLength) {
    // append with a count past the end copies only what is left, so the last line may be shorter.
    out.append(body, i, kLineLength).append("\r\n");
  }
  const std::uint32_t crc = OpenPgpCrc24::compute(packets);
  // The 24-bit CRC becomes three octets, most significant first, which Base64 turns into four
  // characters.
  const char crcOctets[3] = {static_cast<char>(crc >> 16), static_cast<char>(crc >> 8 & 0xFF),
                             static_cast<char>(crc & 0xFF)};
  out.append("=").append(encodeBase64(std::string_view(crcOctets, 3))).append("\r\n");
  // No line end follows the tail line.
  out.append(kTailLine);
  return out;
}

std::string OpenPgpArmour::dearmour(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark an editor added
  const std::vector<std::string_view> lines = splitLines(text);
  std::size_t i = 0;
  while (i < lines.size() && isBlankLine(lines[i])) ++i;
  if (i == lines.size()) throw OpenPgpError("The text is empty");
  // The first non-blank line must be the header line, ignoring trailing blanks.
  if (trimEnd(lines[i]) != kHeaderLine) throw OpenPgpError("The text is not an armoured OpenPGP message");
  ++i;

  // Armour headers up to the empty line. Some writers leave the empty line out when there are no
  // headers; a Base64 line can never look like a header, so the body simply starts there.
  while (i < lines.size() && isArmourHeader(trimEnd(lines[i]))) ++i;
  if (i < lines.size() && isBlankLine(lines[i])) ++i;

  std::string base64;
  std::optional<std::string_view> checksum;
  bool tailSeen = false;
  for (; i < lines.size(); ++i) {
    const std::string_view line = trimEnd(lines[i]);
    if (line == kTailLine) {
      tailSeen = true;
      ++i;
      break;
    }
    // Only the tail may follow a checksum line, so more data or a second '=' line after it fails.
    if (checksum) throw OpenPgpError("The armour's checksum line is not followed by the tail line");
    // A line starting with '=' is the checksum; the characters after the '=' are kept for the
    // check.
    if (!line.empty() && line.front() == '=') {
      checksum = line.substr(1);
    } else if (line.empty()) {
      throw OpenPgpError("The armour holds an empty line inside the data");
    } else {
      base64.append(line);
    }
  }
  if (!tailSeen) throw OpenPgpError("The armoured message is cut short (no tail line)");
  // Only blank lines may follow the tail.
  for (; i < lines.size(); ++i) {
    if (!isBlankLine(lines[i])) throw OpenPgpError("Text follows the armoured message");
  }
  if (base64.empty()) throw OpenPgpError("The armoured message holds no data");

  std::string packets = decodeBase64(base64, "armoured data");
  // A missing checksum line is accepted; only a checksum that is present gets checked.
  if (checksum) {
    if (checksum->size() != 4) throw OpenPgpError("The armour's checksum line is malformed");
    const std::string crcOctets = decodeBase64(*checksum, "armour's checksum");
    // Four characters decode to three octets unless they hold padding, so a checksum such as
    // "AB==" fails here.
    if (crcOctets.size() != 3) throw OpenPgpError("The armour's checksum line is malformed");
    const std::uint32_t expected = static_cast<std::uint32_t>(static_cast<unsigned char>(crcOctets[0])) << 16 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(crcOctets[1])) << 8 |
                                   static_cast<unsigned char>(crcOctets[2]);
    if (expected != OpenPgpCrc24::compute(packets)) {
      throw OpenPgpError("The armour's checksum does not match the data (the message is damaged)");
    }
  }
  return packets;
}

}  // namespace brelunt
