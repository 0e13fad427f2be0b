#include "data/IniFile.h"

#include <cctype>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "util/CodePage1250.h"
#include "util/FileIo.h"
#include "util/Text.h"
#include "util/Utf16Le.h"
#include "util/Utf8.h"

namespace brelunt {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // ASCII letters match without regard to case.
    if (x >= 0x80 || y >= 0x80 || std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

const char* const kUtf8ByteOrderMark = "\xEF\xBB\xBF";
const char* const kUtf16LeByteOrderMark = "\xFF\xFE";

// How a file stores its text; a file is written back in the encoding it was read in.
enum class Encoding {
  Utf8,
  Utf8WithByteOrderMark,
  CodePage1250,  // a file that is not UTF-8
  Utf16Le,       // "Unicode" as Windows editors save it: little-endian, after its byte-order mark
};

// The lines of the file as read: their text in UTF-8 without the line ends, and how the file
// writes them.
struct Lines {
  std::vector<std::string> text;
  std::string lineEnd = "\n";  // CR LF when the file uses it
  bool endsWithLineEnd = true;
  Encoding encoding = Encoding::Utf8;
};

// The file's content as UTF-8, and its encoding. UTF-16 that UTF-8 cannot hold whole (an odd
// number of octets, a surrogate without its partner) is refused rather than read in part.
std::string decode(const std::string& path, const std::string& content, Encoding& encoding) {
  if (content.starts_with(kUtf16LeByteOrderMark)) {
    encoding = Encoding::Utf16Le;
    try {
      return Utf16Le::toUtf8(content.substr(2));
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("Cannot read " + path + ": after its UTF-16 byte-order mark " + e.what());
    }
  }
  if (content.starts_with(kUtf8ByteOrderMark)) {
    encoding = Encoding::Utf8WithByteOrderMark;
    return content.substr(3);
  }
  if (Utf8::valid(content)) {
    encoding = Encoding::Utf8;
    return content;
  }
  encoding = Encoding::CodePage1250;
  return CodePage1250::toUtf8(content);
}

// The UTF-8 content in the file's encoding.
std::string encode(const std::string& content, Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return content;
    case Encoding::Utf8WithByteOrderMark:
      return kUtf8ByteOrderMark + content;
    case Encoding::CodePage1250:
      return CodePage1250::fromUtf8(content);
    case Encoding::Utf16Le:
      return kUtf16LeByteOrderMark + Utf16Le::fromUtf8(content);
  }
  throw std::logic_error("unknown encoding");
}

// False when there is no file; a file that is there but cannot be read whole is an error.
bool readLines(const std::string& path, Lines& lines) {
  std::optional<std::string> file = FileIo::readIfExists(path, IniFile::kMaxFileSize);
  if (!file) return false;
  const std::string content = decode(path, *file, lines.encoding);
  if (content.find("\r\n") != std::string::npos) lines.lineEnd = "\r\n";
  lines.endsWithLineEnd = content.empty() || content.back() == '\n';
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.text.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The section name of a "[name]" line; false for any other line.
bool sectionName(const std::string& line, std::string& name) {
  const std::string t = Text::trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Text::trim(t.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line; false for comments and other lines.
bool keyValue(const std::string& line, std::string& key, std::string& value) {
  const std::string t = Text::trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return false;
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Text::trim(line.substr(0, eq));
  value = Text::trim(line.substr(eq + 1));
  // A value in matching double or single quotes stands without them.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return !key.empty();
}

void checkText(const std::string& what, const std::string& text, const Lines& lines) {
  if (text.find_first_of("\r\n") != std::string::npos)
    throw std::runtime_error("The " + what + " \"" + text + "\" spans several lines and cannot be stored");
  if (lines.encoding == Encoding::CodePage1250 && CodePage1250::toUtf8(CodePage1250::fromUtf8(text)) != text)
    throw std::runtime_error("The " + what + " \"" + text +
                             "\" has a character that the file's code page 1250 lacks and cannot be stored");
  if (lines.encoding == Encoding::Utf16Le && !Utf8::valid(text))
    throw std::runtime_error("The " + what + " \"" + text +
                             "\" is not UTF-8 text and cannot be stored in the file's UTF-16");
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  Lines lines;
  if (!readLines(path_, lines)) return defaultValue;
  bool inSection = false;
  std::string name;
  std::string k;
  std::string v;
  for (const std::string& line : lines.text) {
    if (sectionName(line, name)) {
      if (inSection) break;  // of two sections of that name only the first counts
      inSection = sameName(name, section);
    } else if (inSection && keyValue(line, k, v) && sameName(k, key)) {
      return v;
    }
  }
  return defaultValue;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
  Lines lines;
  readLines(path_, lines);
  checkText("section", section, lines);
  checkText("key", key, lines);
  checkText("value", value, lines);
  const std::string newLine = key + "=" + value;

  // Find the first section of that name, the first key of that name in it, and the section's last
  // line that is not blank.
  bool inSection = false;
  bool sectionFound = false;
  std::size_t insertAt = 0;
  std::string name;
  std::string k;
  std::string v;
  bool done = false;
  for (std::size_t i = 0; i < lines.text.size() && !done; ++i) {
    if (sectionName(lines.text[i], name)) {
      if (inSection) break;  // the section ended without the key
      inSection = sameName(name, section);
      if (inSection) {
        sectionFound = true;
        insertAt = i + 1;
      }
    } else if (inSection) {
      if (keyValue(lines.text[i], k, v) && sameName(k, key)) {
        lines.text[i] = newLine;
        done = true;
      } else if (!Text::trim(lines.text[i]).empty()) {
        insertAt = i + 1;
      }
    }
  }
  if (!done) {
    if (sectionFound) {
      lines.text.insert(lines.text.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
    } else {
      lines.text.push_back("[" + section + "]");
      lines.text.push_back(newLine);
    }
  }

  std::string content;
  for (std::size_t i = 0; i < lines.text.size(); ++i) {
    content += lines.text[i];
    if (i + 1 < lines.text.size() || lines.endsWithLineEnd || !done) content += lines.lineEnd;
  }

  // Written beside the file and renamed over it, so a failed write leaves the old file whole.
  FileIo::replace(path_, encode(content, lines.encoding));
}

}  // namespace brelunt
