#pragma once

#include <string>

namespace brelunt::test {

// An exclusive flock on a file, held as another run that has the file open holds it, until the
// end of scope.
class HeldFileLock {
public:
  // Throws when the file cannot be opened or is already locked.
  explicit HeldFileLock(const std::string& path);
  ~HeldFileLock();
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

  // Whether an open file holds an exclusive lock on the path at this moment.
  static bool isLocked(const std::string& path);

private:
  int fd_;
};

}  // namespace brelunt::test
