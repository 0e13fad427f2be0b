#include "util/Clock.h"

#include <ctime>

namespace brelunt {

namespace {
std::string formatNow(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}
}  // namespace

std::string Clock::today() { return formatNow("%Y-%m-%d"); }
std::string Clock::dateTime() { return formatNow("%Y-%m-%d %H:%M:%S"); }

}  // namespace brelunt
