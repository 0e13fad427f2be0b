/*
 * Forwards TCP connections from a loopback port chosen by the kernel to a target port, on one
 * background thread. The public mode calls only store a pending mode under the mutex and write a
 * byte to a wake pipe. The thread applies pending modes at the top of each loop, before it polls.
 * It then polls the wake pipe, the listener and both sockets of every pair, and passes data on,
 * drops it, or leaves it unread in the socket buffer. The thread alone adds and removes pairs, and
 * it takes the lock to replace pairs_ so that heldRequestBytes and accepted can read under the
 * same lock.
 */
#include "tests/support/StallingProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace brelunt::test {

namespace {

// errno is read here, right after the failing call, so the exception carries its cause.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Writes everything; false when the other side has gone.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the test process.
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    // A zero-byte send is treated like an error: the peer counts as gone.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Moves what one side has sent on to the other, or drops it; false when the side has closed.
bool pass(int from, int to, bool drop) {
  char buffer[65536];
  const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
  if (got < 0 && errno == EINTR) return true;
  // A recv of 0 means an orderly close by that side, and the pair is then closed.
  if (got <= 0) return false;
  // When dropping, the data is still read, so the buffer empties and the pair stays open.
  return drop || writeAll(to, buffer, static_cast<std::size_t>(got));
}

// poll reports these flags even on an entry that asks for no events, which is how a held side's
// hangup is seen.
constexpr short kHungUp = POLLHUP | POLLERR;

}  // namespace

StallingProxy::StallingProxy(int targetPort) : targetPort_(targetPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) fail("socket");
  // Port 0 lets the kernel choose a free port; getsockname then reads the chosen port back into
  // port_.
  sockaddr_in address = loopback(0);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind");
  if (::listen(listener_, 16) != 0) fail("listen");
  socklen_t length = sizeof address;
  if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
  port_ = ntohs(address.sin_port);
  int fds[2];
  // A nonblocking wake pipe lets the drain loop in run stop once the pipe is empty, and keeps wake
  // from ever blocking.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe2");
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  // The thread starts last, once every descriptor it uses exists.
  thread_ = std::thread([this] { run(); });
}

// stopping_ is set under the lock before the wake, so the thread sees it on its next pass. The
// join comes before any close, because the thread still uses these descriptors.
StallingProxy::~StallingProxy() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
  for (const Pair& pair : pairs_) closePair(pair);
  ::close(listener_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

std::string StallingProxy::databaseName(const std::string& path) const {
  return "127.0.0.1/" + std::to_string(port_) + ":" + path;
}

// Each Mode is written as {holdRequests, holdAnswers, freezeAfterFirstAnswer}.
void StallingProxy::stall() { setMode(Mode{true, true, false}, Mode{true, true, false}); }

void StallingProxy::holdRequests() { setMode(Mode{true, false, false}, Mode{true, false, false}); }

void StallingProxy::holdRequestsOfOpen() { setMode(Mode{true, false, false}, Mode{}); }

void StallingProxy::loseAnswers() { setMode(Mode{}, Mode{}, true); }

void StallingProxy::resume() { setMode(Mode{}, Mode{}); }

// nullopt leaves the open connections' modes as they are.
void StallingProxy::freezeNewAfterFirstAnswer() { setMode(std::nullopt, Mode{false, false, true}); }

void StallingProxy::setMode(std::optional<Mode> forOpen, Mode forNew, bool loseAnswersOfOpen) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (forOpen) forOpen_ = forOpen;
    forNew_ = forNew;
    // The flag is OR'ed, so a later setMode call made before the thread applies it cannot clear
    // it. Once applied, answersLost stays true on those pairs.
    loseAnswersOfOpen_ = loseAnswersOfOpen_ || loseAnswersOfOpen;
  }
  wake();
}

std::size_t StallingProxy::heldRequestBytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::size_t held = 0;
  for (const Pair& pair : pairs_) {
    if (!pair.mode.holdRequests) continue;
    int waiting = 0;
    // FIONREAD gives the bytes received on the client socket and not yet read, which is exactly
    // what a held request leaves there.
    if (::ioctl(pair.client, FIONREAD, &waiting) == 0 && waiting > 0) held += static_cast<std::size_t>(waiting);
  }
  return held;
}

int StallingProxy::accepted() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

void StallingProxy::wake() {
  const char byte = 1;
  // A failed write is ignored: a full pipe already holds a pending wake.
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void StallingProxy::closePair(const Pair& pair) {
  ::close(pair.client);
  ::close(pair.server);
}

// Only this thread changes the connections; it takes the lock to do so, and to read the mode.
void StallingProxy::run() {
  for (;;) {
    Mode forNew;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      for (Pair& pair : pairs_) {
        // A pending mode is applied to every open pair once and then cleared, so it never reaches
        // pairs accepted afterwards.
        if (forOpen_) pair.mode = *forOpen_;
        if (loseAnswersOfOpen_) pair.answersLost = true;
      }
      forOpen_.reset();
      loseAnswersOfOpen_ = false;
      forNew = forNew_;
    }
    // The order matters: the wake pipe is at index 0 and the listener at index 1. Pair i follows,
    // with its client at 2 + 2i and its server at 3 + 2i, and the pass loop below reads revents by
    // those indices.
    std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
    for (Pair& pair : pairs_) {
      // A held side is not read: what arrives stays in its buffer.
      if (!pair.mode.holdRequests) pair.clientHungUp = false;
      if (!pair.mode.holdAnswers) pair.serverHungUp = false;
      // An fd of -1 makes poll skip the entry, which silences a held side that has already hung
      // up. Events of 0 still report hangups and errors.
      fds.push_back({pair.clientHungUp ? -1 : pair.client, static_cast<short>(pair.mode.holdRequests ? 0 : POLLIN), 0});
      fds.push_back({pair.serverHungUp ? -1 : pair.server, static_cast<short>(pair.mode.holdAnswers ? 0 : POLLIN), 0});
    }
    // The wait has no timeout, so only the wake pipe, the listener or a pair ends it. Any error
    // other than EINTR ends the thread.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) {
      // The mode changed, or the proxy is to stop: look again before anything is passed on.
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
      // Other revents from this round are dropped unhandled; poll reports them again on the next
      // pass.
      continue;
    }
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopback(targetPort_);
        // The connect to the target blocks this thread until it completes. If it fails, the
        // accepted client is closed and sees the connection end.
        if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
          const std::lock_guard<std::mutex> lock(mutex_);
          pairs_.push_back({client, server, forNew});
          ++accepted_;
          // The new pair has no entry in fds yet, so the loop polls again before passing anything.
          continue;  // the poll set has changed
        }
        ::close(client);
        if (server >= 0) ::close(server);
      }
    }
    std::vector<Pair> open;
    std::vector<Pair> closed;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      // Each pair is copied and changed locally, then sorted into the open or closed list.
      Pair pair = pairs_[i];
      const short fromClient = fds[2 + 2 * i].revents;
      const short fromServer = fds[3 + 2 * i].revents;
      bool alive = true;
      if (pair.mode.holdRequests) {
        // A held side is not read; only its hangup is recorded, so it is left out of the next
        // poll.
        pair.clientHungUp = pair.clientHungUp || (fromClient & kHungUp);
      } else if (fromClient & (POLLIN | kHungUp)) {
        alive = pass(pair.client, pair.server, false);
      }
      if (pair.mode.holdAnswers) {
        pair.serverHungUp = pair.serverHungUp || (fromServer & kHungUp);
      } else if (alive && (fromServer & (POLLIN | kHungUp))) {
        alive = pass(pair.server, pair.client, pair.answersLost);
        // The freeze follows the first read from the server, whatever its size. From then on both
        // sides are held.
        if (pair.mode.freezeAfterFirstAnswer) pair.mode = Mode{true, true, false};
      }
      (alive ? open : closed).push_back(pair);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    // Pairs closed in this round leave pairs_ and are closed while the lock is held, so
    // heldRequestBytes never sees a closed descriptor.
    pairs_ = std::move(open);
    for (const Pair& pair : closed) closePair(pair);
  }
}

}  // namespace brelunt::test
