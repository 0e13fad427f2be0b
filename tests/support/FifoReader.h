#pragma once

#include <string>

namespace brelunt::test {

// A FIFO created at a path, with its reading end held open: a file that takes writes but, having
// no storage, cannot be synced. Removed at the end of scope.
class FifoReader {
public:
  explicit FifoReader(std::string path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // What has been written into the FIFO so far and not yet read.
  std::string readAvailable();

private:
  std::string path_;
  int fd_;
};

}  // namespace brelunt::test
