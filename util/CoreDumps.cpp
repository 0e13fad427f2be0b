#include "util/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace brelunt {

void CoreDumps::disable() {
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) throw std::system_error(errno, std::generic_category(), "setrlimit");
  // Not dumpable also keeps other processes of the same user from reading this one's memory.
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) throw std::system_error(errno, std::generic_category(), "prctl");
}

bool CoreDumps::enabled() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return true;
  return limit.rlim_cur != 0 || ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
}

}  // namespace brelunt
