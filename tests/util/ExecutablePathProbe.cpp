// Writes AppPaths::currentExecutable() to standard output, byte for byte: the test of AppPaths runs
// a copy of this program from folders with odd names.
#include <cstdio>

#include "util/AppPaths.h"

int main() {
  const std::string path = brelunt::AppPaths::currentExecutable();
  return std::fwrite(path.data(), 1, path.size(), stdout) == path.size() ? 0 : 1;
}
