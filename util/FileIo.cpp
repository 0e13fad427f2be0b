#include "util/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "util/FileDescriptor.h"
#include "util/FileRefusedError.h"

namespace brelunt {

namespace {

[[noreturn]] void fail(const char* what, const std::string& path, const std::string& reason) {
  throw std::runtime_error(std::string("Cannot ") + what + " " + path + ": " + reason);
}

[[noreturn]] void fail(const char* what, const std::string& path, int error) { fail(what, path, std::strerror(error)); }

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
  throw FileRefusedError("Cannot read " + path + ": " + reason);
}

// Writes the whole content; 0, or the errno of the failure.
int writeAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Whether a new file cannot be made in the folder because the folder may not be written to.
bool folderNotWritable(int error) { return error == EACCES || error == EPERM; }

// The fallback of replace() where no new file can be made beside the path: the existing regular
// file itself is cut to nothing, written whole and synced. Gives 0, or the errno of the failure;
// a failure before the file is cut leaves it as it was.
int writeInPlace(const std::string& path, const std::string& content, unsigned mode) {
  // Anything but a regular file is not even opened: opening a FIFO or a device for writing already
  // acts on it. The test after the open holds against a swap in between.
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0) return errno;
  if (!S_ISREG(before.st_mode)) return S_ISLNK(before.st_mode) ? ELOOP : EINVAL;
  const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  // Permissions wider than the wanted ones that cannot be narrowed: the content is not written.
  if ((st.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0 && (st.st_mode & 07777 & ~mode) != 0) return errno;
  if (::ftruncate(fd.get(), 0) != 0) return errno;
  if (const int error = writeAll(fd.get(), content)) return error;
  if (::fsync(fd.get()) != 0) return errno;
  return 0;
}

}  // namespace

std::optional<std::string> FileIo::readIfExists(const std::string& path, std::size_t maxSize) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer; the test below refuses it anyway.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    fail("read", path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("read", path, errno);
  if (!S_ISREG(st.st_mode)) refuse(path, "not a regular file");
  const std::string tooLarge = "larger than " + std::to_string(maxSize) + " bytes";
  if (static_cast<std::uintmax_t>(st.st_size) > maxSize) refuse(path, tooLarge);
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("read", path, errno);
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<std::size_t>(n) > maxSize - content.size()) refuse(path, tooLarge);
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

std::string FileIo::read(const std::string& path, std::size_t maxSize) {
  std::optional<std::string> content = readIfExists(path, maxSize);
  if (!content) fail("read", path, ENOENT);
  return std::move(*content);
}

void FileIo::replace(const std::string& path, const std::string& content, std::optional<unsigned> mode) {
  if (!mode) {
    struct stat st {};
    mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644u;
  }
  // A new file of its own beside the path, under a name nobody can guess: mkostemp creates it with
  // O_EXCL, so nothing placed there beforehand (a symbolic link above all) is opened or followed.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (!folderNotWritable(error)) fail("write", path, error);
    // A folder the user may not write to, holding a file the user may write: the file itself.
    const int inPlaceError = writeInPlace(path, content, *mode);
    if (inPlaceError != 0) {
      fail("write", path,
           std::string(std::strerror(error)) + " (beside it); " + std::strerror(inPlaceError) + " (in place)");
    }
    return;
  }
  // mkostemp creates the file 0600; it gets its mode before anything is written to it.
  const auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail("write", path, error);
  };
  if (::fchmod(fd, *mode) != 0) abandon(errno);
  if (const int error = writeAll(fd, content)) abandon(error);
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("write", path, error);
  }
  // rename replaces whatever has the name, a link included, and never writes through it.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("write", path, error);
  }
}

}  // namespace brelunt
