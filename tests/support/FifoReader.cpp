#include "tests/support/FifoReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace brelunt::test {

namespace {

int makeAndOpen(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot make the FIFO " + path);
  // Not waiting for a writer, so that one can open it later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open the FIFO " + path);
  return fd;
}

}  // namespace

FifoReader::FifoReader(std::string path) : path_(std::move(path)), fd_(makeAndOpen(path_)) {}

FifoReader::~FifoReader() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::string FifoReader::readAvailable() {
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return content;  // 0: no writer; EAGAIN: nothing more for now
    }
  }
}

}  // namespace brelunt::test
