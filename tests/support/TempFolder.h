#pragma once

#include <string>

namespace brelunt::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
  // The folder's name is the prefix followed by six random characters.
  explicit TempFolder(const std::string& prefix = "brelunt-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  static void write(const std::string& path, const std::string& content);
  static std::string read(const std::string& path);
  static bool exists(const std::string& path);

private:
  std::string path_;
};

}  // namespace brelunt::test
