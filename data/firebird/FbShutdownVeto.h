#pragma once

namespace brelunt {

// The client library catches SIGINT and SIGTERM itself (from the first call that enters it) and
// answers them with its own shutdown on a thread of its own: that detaches every connection while
// the program's thread still works with them, and the program crashes. The program handles these
// signals itself (TerminationSignal) and ends its work in order, so the library's shutdown for a
// signal is refused through the library's confirmation callback; its shutdown at exit goes ahead.
// Whichever handler the process installed first, the program's own still runs: the library chains
// a handler it finds in place, and a handler installed after the library's replaces it.
class FbShutdownVeto {
public:
  // Registers the callback (once; later calls do nothing). Needs the client library loaded.
  static void install();
  // The callback's answer: non-zero refuses the shutdown.
  static int confirm(int reason);
};

}  // namespace brelunt
