/*
 * Creates a private temporary folder with mkdtemp and removes it with all its contents on
 * destruction. Its static helpers write, read and test any path as raw bytes, and write and read
 * throw on failure.
 */
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace brelunt::test {

TempFolder::TempFolder(const std::string& prefix) {
  // mkdtemp replaces the trailing six X characters in place, so afterwards pattern holds the
  // created folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "Cannot create a temporary folder " + pattern);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Errors are swallowed so the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The check after writing covers both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string TempFolder::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream buffer;
  // The whole file is copied byte for byte; an empty file gives an empty string.
  buffer << in.rdbuf();
  return buffer.str();
}

bool TempFolder::exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace brelunt::test
