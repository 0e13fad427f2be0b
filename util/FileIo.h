#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace brelunt {

// Whole-file reads and writes that never pass a failure off as content. Errors are
// std::runtime_error with the path and the system's reason.
class FileIo {
public:
  // The whole file, or nothing when there is no file; any other failure to open or read throws. A file
  // that is not a regular file (a FIFO, a device or a folder, also behind a link) or that is larger
  // than maxSize octets throws FileRefusedError. Never waits for a writer on a FIFO.
  static std::optional<std::string> readIfExists(const std::string& path, std::size_t maxSize = kAnySize);
  // The whole file; a missing file throws as well.
  static std::string read(const std::string& path, std::size_t maxSize = kAnySize);

  static constexpr std::size_t kAnySize = static_cast<std::size_t>(-1);

  // Writes the content to a new file beside the path (created exclusively under an unpredictable
  // name), syncs it and renames it over the path, so the old file stays whole until the new one is
  // complete. A symbolic link at the path is replaced, never written through. mode: the new file's
  // permissions, or, when not given, those of the file it replaces (0644 for a new file). Where the
  // folder may not be written to, an existing regular file that may be is written in place instead
  // (cut, written whole, synced; not through a link, and never a FIFO or a device); a failure then
  // may leave it cut short.
  static void replace(const std::string& path, const std::string& content, std::optional<unsigned> mode = {});
};

}  // namespace brelunt
