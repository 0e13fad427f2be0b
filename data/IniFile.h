#pragma once

#include <string>

namespace brelunt {

// An INI file with the usual Windows rules: section and key names match without regard to case,
// a value is the text after the first "=", trimmed; the first of two equal keys wins. A write
// changes or adds one key and keeps every other line. The file's text is UTF-8.
class IniFile {
public:
  explicit IniFile(std::string path);

  // The key's value, or defaultValue when the file, the section or the key is missing.
  // Throws std::runtime_error when the file is there but cannot be read.
  std::string readString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;

  // Changes or adds the key; adds the section when missing; creates the file when missing.
  // Throws std::runtime_error when the file cannot be read or written; it is then left as it was.
  void writeString(const std::string& section, const std::string& key, const std::string& value);

  const std::string& path() const { return path_; }

private:
  std::string path_;
};

}  // namespace brelunt
