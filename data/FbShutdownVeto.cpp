#include "data/FbShutdownVeto.h"

#include <ibase.h>

#include <mutex>

#include "data/DbError.h"

namespace brelunt {

namespace {

int confirmShutdown(const int reason, const int /*mask*/, void* /*arg*/) { return FbShutdownVeto::confirm(reason); }

}  // namespace

int FbShutdownVeto::confirm(int reason) { return reason == fb_shutrsn_signal ? 1 : 0; }

void FbShutdownVeto::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    ISC_STATUS_ARRAY status{};
    if (fb_shutdown_callback(status, confirmShutdown, fb_shut_confirmation, nullptr) != 0) {
      // Built without the library's message texts: this runs while the layer still gets its entry points.
      throw DbError(-902, static_cast<long>(status[1]), "The client library refused the shutdown callback");
    }
  });
}

}  // namespace brelunt
