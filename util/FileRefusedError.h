#pragma once

#include <stdexcept>
#include <string>

namespace brelunt {

// A file that is there but refused before anything of it is taken as content: it is not a regular
// file (a FIFO, a device, a folder) or it is larger than its reader allows. Unlike an error of the
// file system, the file says nothing: a caller may treat it as one whose content is of no use.
class FileRefusedError : public std::runtime_error {
public:
  explicit FileRefusedError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace brelunt
