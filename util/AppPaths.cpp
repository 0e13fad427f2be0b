/*
 * Works out where the program's own files lie from the executable's path. The path comes from
 * /proc/self/exe. The ini and psw paths change only its extension, and the export folder is joined
 * to its folder.
 */
#include "util/AppPaths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace brelunt {

namespace {
constexpr char kSeparator = '/';
}

AppPaths::AppPaths(std::string executablePath) : executable_(std::move(executablePath)) {}

std::string AppPaths::currentExecutable() {
  // readlink does not say whether it cut the path short: retry with more room until it fits.
  for (std::size_t size = 256;; size *= 2) {
    std::vector<char> buffer(size);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      throw std::runtime_error(std::string("Cannot find the program's own file: ") + std::strerror(errno));
    }
    // A length equal to the buffer's size may have been cut short, so only a shorter one is taken.
    // A 300-byte path fills the 256-byte buffer and is read again with 512.
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
  }
}

std::string AppPaths::executableFolder() const {
  // With no slash the folder is "". exportFolder then gives just "Eksport", a path relative to the
  // working folder.
  const std::size_t slash = executable_.rfind(kSeparator);
  return slash == std::string::npos ? std::string() : executable_.substr(0, slash + 1);
}

std::string AppPaths::iniPath() const { return changeExtension(executable_, ".ini"); }
std::string AppPaths::pswPath() const { return changeExtension(executable_, ".psw"); }
std::string AppPaths::exportFolder() const { return executableFolder() + "Eksport"; }

// Only a dot within the file name counts. "/a.b/prog" gives "/a.b/prog.ini", while "/x/prog.bin"
// gives "/x/prog.ini".
std::string AppPaths::changeExtension(const std::string& path, const std::string& extension) {
  const std::size_t slash = path.rfind(kSeparator);
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path + extension;
  return path.substr(0, dot) + extension;
}

}  // namespace brelunt
