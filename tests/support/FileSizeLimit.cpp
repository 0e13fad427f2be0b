/*
 * Sets this process's soft file-size limit for the object's lifetime and keeps the hard limit; on
 * destruction it puts back the saved limit and the saved SIGXFSZ action.
 */
#include "tests/support/FileSizeLimit.h"

#include <stdexcept>

namespace brelunt::test {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (::sigaction(SIGXFSZ, &ignore, &savedAction_) != 0 || ::getrlimit(RLIMIT_FSIZE, &saved_) != 0) {
    throw std::runtime_error("FileSizeLimit: cannot read the current limit");
  }
  rlimit limit = saved_;
  // Only rlim_cur changes; a value above the saved hard limit makes setrlimit fail, and the
  // constructor then throws.
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("FileSizeLimit: cannot set the limit");
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

}  // namespace brelunt::test
