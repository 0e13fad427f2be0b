/*
 * Holds an exclusive flock on a file for the object's lifetime, on a read-only descriptor, and
 * lets a test ask whether another descriptor holds such a lock.
 */
#include "tests/support/HeldFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace brelunt::test {

namespace {

int openForLocking(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  return fd;
}

}  // namespace

HeldFileLock::HeldFileLock(const std::string& path) : fd_(openForLocking(path)) {
  // LOCK_NB makes a lock that is already held fail at once instead of waiting; the descriptor is
  // closed before throwing, because no destructor runs for a constructor that throws.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), "cannot lock " + path);
  }
}

HeldFileLock::~HeldFileLock() { ::close(fd_); }

bool HeldFileLock::isLocked(const std::string& path) {
  const int fd = openForLocking(path);
  // A lock held through any other open descriptor makes this probe fail with EWOULDBLOCK, and any
  // other error counts as not locked; if the probe itself takes the lock, closing the descriptor
  // releases it.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

}  // namespace brelunt::test
