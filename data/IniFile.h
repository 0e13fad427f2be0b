#pragma once

#include <cstddef>
#include <string>

namespace brelunt {

// An INI file with the usual Windows rules: section and key names match without regard to case,
// a value is the text after the first "=", trimmed, and without the quotes when it stands in
// matching double or single quotes; the first of two equal keys wins, and of two sections of the
// same name only the first counts. A write changes or adds one key and keeps every other line.
// Texts are UTF-8. A file is written back in the encoding it was read in: UTF-8 (with or without
// its byte-order mark), UTF-16 LE when it begins with that byte-order mark (Windows "Unicode"), and
// code page 1250 for any other file that is not UTF-8.
class IniFile {
public:
  // A larger file is no configuration file: it is refused like one that cannot be read.
  static constexpr std::size_t kMaxFileSize = 16u << 20;

  explicit IniFile(std::string path);

  // The key's value, or defaultValue when the file, the section or the key is missing.
  // Throws std::runtime_error when the file is there but cannot be read, is not a regular file, is
  // larger than kMaxFileSize, or is UTF-16 that UTF-8 cannot hold whole (an odd number of octets,
  // a surrogate without its partner).
  std::string readString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

  // Changes or adds the key; adds the section when missing; creates the file when missing.
  // Throws std::runtime_error when the file cannot be read or written; it is then left as it was.
  void writeString(const std::string& section, const std::string& key, const std::string& value);

  const std::string& path() const { return path_; }

private:
  std::string path_;
};

}  // namespace brelunt
