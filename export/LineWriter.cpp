#include "export/LineWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "util/FileDescriptor.h"

namespace brelunt {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, const std::string& reason) {
  throw std::runtime_error(what + " " + path + ": " + reason);
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  fail(what, path, std::strerror(error));
}

// A character that XML 1.0 does not allow in a document: the control characters other than TAB, LF, CR.
bool forbiddenInXml(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// The folder that holds the path's directory entry; "." for a bare file name.
std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

LineWriter::~LineWriter() { CloseAfterFailure(); }

void LineWriter::Create(const std::string& path, Access access) {
  CloseAfterFailure();
  path_ = path;
  // Opened without O_TRUNC: the file is emptied only once the lock shows that no other run has it
  // open. O_NONBLOCK lets a FIFO without a reader fail at once instead of hanging; it is cleared
  // again before anything is written.
  const mode_t newMode = access == Access::OwnerOnly ? 0600 : 0666;
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, newMode));
  if (fd.get() < 0) {
    if (errno == ELOOP) fail("Cannot create", path, "a symbolic link stands at that name");
    fail("Cannot create", path, errno);
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) fail("Cannot create", path, "the file is open in another program");
    fail("Cannot lock", path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("Cannot create", path, errno);
  if (S_ISREG(st.st_mode)) {  // a device or a FIFO has nothing to empty
    if (access == Access::OwnerOnly && (st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0)
      fail("Cannot restrict access to", path, errno);
    if (::ftruncate(fd.get(), 0) != 0) fail("Cannot empty", path, errno);
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail("Cannot create", path, errno);
  errno = 0;
  file_ = ::fdopen(fd.get(), "wb");
  if (file_ == nullptr) fail("Cannot create", path, errno);
  fd.release();  // now the stream's; closing it releases the lock

  const std::string folder = folderOf(path);
  if (std::find(foldersToSync_.begin(), foldersToSync_.end(), folder) == foldersToSync_.end())
    foldersToSync_.push_back(folder);
}

void LineWriter::WriteLine(const std::string& line) {
  if (file_ == nullptr) throw std::runtime_error("No output file is open for the line: " + line);
  std::string whole;
  whole.reserve(line.size() + 2);
  whole += line;
  whole += "\r\n";
  errno = 0;
  if (std::fwrite(whole.data(), 1, whole.size(), file_) != whole.size()) fail("Cannot write", path_, errno);
}

void LineWriter::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int flushError = errno;
  errno = 0;
  const bool synced = flushed && ::fsync(::fileno(file)) == 0;
  const int syncError = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  if (!flushed) fail("Cannot write", path_, flushError);
  if (!synced) fail("Cannot sync", path_, syncError);
  if (!closed) fail("Cannot close", path_, closeError);
}

void LineWriter::SyncFolders() {
  const std::vector<std::string> folders = std::exchange(foldersToSync_, {});
  std::set<std::pair<dev_t, ino_t>> synced;  // one folder may be named in more than one way
  for (const std::string& folder : folders) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) fail("Cannot sync the folder", folder, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("Cannot sync the folder", folder, errno);
    if (!synced.emplace(st.st_dev, st.st_ino).second) continue;
    // EINVAL: the file system cannot sync a folder at all (some network shares); the names there
    // are as durable as it makes them.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) fail("Cannot sync the folder", folder, errno);
  }
}

void LineWriter::CloseAfterFailure() noexcept {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

std::string LineWriter::Element(int indent, const std::string& name, const std::string& value) {
  std::string line(static_cast<std::size_t>(indent), '\t');
  line += '<';
  line += name;
  line += '>';
  line += Escape(value);
  line += "</";
  line += name;
  line += '>';
  return line;
}

std::string LineWriter::Tag(int indent, const std::string& text) {
  return std::string(static_cast<std::size_t>(indent), '\t') + text;
}

std::string LineWriter::Escape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>' && i >= 2 && value[i - 1] == ']' && value[i - 2] == ']') {
      out += "&gt;";  // "]]>" may not stand in character data
    } else if (c == '\r') {
      out += "&#13;";  // a line end inside a value would split the item's line; a reader keeps the reference
    } else if (c == '\n') {
      out += "&#10;";
    } else if (forbiddenInXml(c)) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace brelunt
