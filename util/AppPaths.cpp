#include "util/AppPaths.h"

#include <utility>

namespace brelunt {

namespace {
constexpr char kSeparator = '/';
}

AppPaths::AppPaths(std::string executablePath) : executable_(std::move(executablePath)) {}

std::string AppPaths::executableFolder() const {
  const std::size_t slash = executable_.rfind(kSeparator);
  return slash == std::string::npos ? std::string() : executable_.substr(0, slash + 1);
}

std::string AppPaths::iniPath() const { return changeExtension(executable_, ".ini"); }
std::string AppPaths::pswPath() const { return changeExtension(executable_, ".psw"); }
std::string AppPaths::exportFolder() const { return executableFolder() + "Eksport"; }

std::string AppPaths::changeExtension(const std::string& path, const std::string& extension) {
  const std::size_t slash = path.rfind(kSeparator);
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path + extension;
  return path.substr(0, dot) + extension;
}

}  // namespace brelunt
