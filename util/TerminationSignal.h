#pragma once

#include <stdexcept>

namespace brelunt {

// What the work in progress throws once a termination signal has arrived; it ends that work like any
// other failure.
class TerminationRequested : public std::runtime_error {
public:
  explicit TerminationRequested(int signal);
};

// SIGTERM and SIGINT (a desktop logout, Ctrl+C in a terminal). The first one is only recorded and
// announced through a pipe: the program then ends what it is doing in an orderly way at the next
// point that asks (a database statement, a window about to open or open) and exits with 128 + the
// signal. A second one ends the process at once with that code.
class TerminationSignal {
public:
  // Installs the handlers; calling it again puts them back in place of whatever was installed since.
  static void install();

  // The signal received, 0 while none.
  static int received();
  // Throws TerminationRequested once a signal has arrived.
  static void throwIfReceived();
  // The program's exit code: 0, or 128 + the signal received.
  static int exitCode();

  // The read end of a pipe that becomes readable when the signal arrives (for an event loop to
  // watch); -1 before install().
  static int notifier();

  // While one lives, the first signal ends the process at once with 128 + the signal, as a second one
  // always does; made when a signal has already arrived, it ends the process itself. For a wait that
  // nothing can cut short and that leaves nothing half done behind: connecting to a database server,
  // which the client library does not let go of before its connect timeout.
  class EndAtOnce {
  public:
    EndAtOnce();
    ~EndAtOnce();
    EndAtOnce(const EndAtOnce&) = delete;
    EndAtOnce& operator=(const EndAtOnce&) = delete;
  };
};

}  // namespace brelunt
