/*
 * Records the first SIGINT or SIGTERM in an atomic flag and writes one octet to a self-pipe, so
 * ordinary code can poll received() or throwIfReceived() and an event loop can watch notifier().
 * install() creates the pipe, so notifier() gives -1 until it has run. A second signal, or any
 * signal while an EndAtOnce scope is alive, ends the process through _exit, which runs no
 * destructors. The handler touches only lock-free atomics, write, errno and _exit.
 */
#include "util/TerminationSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>

namespace brelunt {

namespace {

std::atomic<int> receivedSignal{0};
std::atomic<int> endAtOnce{0};  // EndAtOnce scopes alive
int pipeRead = -1;
int pipeWrite = -1;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onTerminationSignal(int signal) {
  int none = 0;
  // On failure the exchange loads the first signal into none, so a second signal exits with the
  // first one's code, the same as exitCode().
  if (!receivedSignal.compare_exchange_strong(none, signal)) ::_exit(128 + none);  // the second one
  if (endAtOnce.load() > 0) ::_exit(128 + signal);
  // Saved because write may change errno under the code the signal interrupted.
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
  errno = savedErrno;
}

void makePipe() {
  int fds[2];
  // O_NONBLOCK keeps the handler's write from blocking on a full pipe; O_CLOEXEC keeps the
  // descriptors out of executed programs.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  pipeRead = fds[0];
  pipeWrite = fds[1];
}

}  // namespace

TerminationRequested::TerminationRequested(int signal)
    : std::runtime_error("The program was asked to end (signal " + std::to_string(signal) + ")") {}

void TerminationSignal::install() {
  // Made once, so a repeated install() keeps the descriptor an event loop already watches.
  if (pipeRead < 0) makePipe();
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Both signals are blocked while the handler runs, so neither can interrupt it.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM}) {
    if (::sigaction(signal, &action, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "sigaction " + std::to_string(signal));
    }
  }
}

int TerminationSignal::received() { return receivedSignal.load(); }

void TerminationSignal::throwIfReceived() {
  if (const int signal = received()) throw TerminationRequested(signal);
}

int TerminationSignal::exitCode() {
  const int signal = received();
  return signal == 0 ? 0 : 128 + signal;
}

int TerminationSignal::notifier() { return pipeRead; }

TerminationSignal::EndAtOnce::EndAtOnce() {
  // Counted before the check, so a signal arriving between the two finds the scope in the handler.
  ++endAtOnce;
  // A signal that came just before the scope began finds no scope in the handler.
  if (const int code = exitCode()) ::_exit(code);
}

TerminationSignal::EndAtOnce::~EndAtOnce() { --endAtOnce; }

}  // namespace brelunt
