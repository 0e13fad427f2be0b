#pragma once

#include <string>

namespace brelunt {

// The files beside the executable: its configuration file and password file are its path with the
// extension replaced (or, where it has none, appended), and the folder Eksport lies beside it.
class AppPaths {
public:
  explicit AppPaths(std::string executablePath);

  // The running program's executable as the file system names it: the bytes of its path, whatever
  // their encoding (/proc/self/exe). Throws std::runtime_error when it cannot be read.
  static std::string currentExecutable();

  const std::string& executablePath() const { return executable_; }
  std::string executableFolder() const;  // with its closing separator
  std::string iniPath() const;           // ".ini"
  std::string pswPath() const;           // ".psw"
  std::string exportFolder() const;      // executableFolder() + "Eksport"

  // The path with its extension replaced by extension (which starts with "."); appended when the
  // file name has no extension.
  static std::string changeExtension(const std::string& path, const std::string& extension);

private:
  std::string executable_;
};

}  // namespace brelunt
