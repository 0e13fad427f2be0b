#include "data/firebird/FbShutdownVeto.h"

#include <ibase.h>

#include <mutex>

#include "data/firebird/DbError.h"
#include "data/firebird/FbClient.h"

namespace brelunt {

namespace {

int confirmShutdown(const int reason, const int /*mask*/, void* /*arg*/) { return FbShutdownVeto::confirm(reason); }

}  // namespace

int FbShutdownVeto::confirm(int reason) { return reason == fb_shutrsn_signal ? 1 : 0; }

void FbShutdownVeto::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    long errorCode = 0;
    if (!FbClient::addShutdownCallback(confirmShutdown, fb_shut_confirmation, errorCode)) {
      // Built without the library's message texts: this runs while the layer still gets its entry points.
      throw DbError(-902, errorCode, "The client library refused the shutdown callback");
    }
  });
}

}  // namespace brelunt
