/*
 * Formats the local time for the export. A moment fixed under a mutex takes the place of the
 * system clock while it is set.
 */
#include "util/Clock.h"

#include <mutex>

namespace brelunt {

namespace {
std::mutex fixedMutex;
// Guarded by fixedMutex. Empty means the system clock is used.
std::optional<std::tm> fixedMoment;

std::tm localNow() {
  {
    const std::lock_guard<std::mutex> lock(fixedMutex);
    // The lock covers only the read of the fixed moment. localtime_r then needs no lock.
    if (fixedMoment) return *fixedMoment;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string formatNow(const char* format) {
  const std::tm local = localNow();
  char buffer[32];
  // Both formats fit in 32 bytes; "YYYY-MM-DD HH:MM:SS" takes 20 with its terminator.
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}
}  // namespace

std::string Clock::today() { return formatNow("%Y-%m-%d"); }
std::string Clock::dateTime() { return formatNow("%Y-%m-%d %H:%M:%S"); }

std::optional<std::tm> Clock::setFixedMoment(std::optional<std::tm> moment) {
  const std::lock_guard<std::mutex> lock(fixedMutex);
  // The swap leaves the previous moment in the argument, which is returned for a later restore.
  std::swap(fixedMoment, moment);
  return moment;
}

}  // namespace brelunt
