#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace brelunt {

// Bounds one connect in time, whatever the network path does. The client library's own connect
// timeout covers the TCP connect and the server's first answer only: a path that freezes after that
// answer (during the authentication that follows) leaves the connect waiting with no end of its own,
// and the library offers nothing to cancel an attachment that does not exist yet.
//
// From construction, a thread of the guard's own waits for the limit. When the connect has not
// ended by then, the guard shuts down every socket that the process has opened since it began: in
// this program the thread that connects is the one that opens connections, and it waits in the
// connect, so these are the connect's own. The library's read on it fails at once, and the connect
// returns with a network error, having released what it held. A socket opened afterwards, by a
// connect that tries again on another address, is shut down as well, until the guard ends.
class FbConnectGuard {
public:
  using Duration = std::chrono::milliseconds;

  explicit FbConnectGuard(Duration limit);
  ~FbConnectGuard();
  FbConnectGuard(const FbConnectGuard&) = delete;
  FbConnectGuard& operator=(const FbConnectGuard&) = delete;

  // Whether the limit passed and the guard shut the connect's sockets down.
  bool gaveUp() const;
  Duration limit() const { return limit_; }

  // The inode numbers of the sockets the process holds now.
  static std::set<unsigned long> openSockets();

private:
  void run();

  Duration limit_;
  std::set<unsigned long> before_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool gaveUp_ = false;
  std::thread thread_;
};

}  // namespace brelunt
