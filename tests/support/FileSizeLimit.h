#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace brelunt::test {

// While it lives, no file of this process may grow beyond the given size: a longer write fails with
// EFBIG (SIGXFSZ is ignored meanwhile). Makes a write fail even for root, whom permissions do not stop.
class FileSizeLimit {
public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

}  // namespace brelunt::test
