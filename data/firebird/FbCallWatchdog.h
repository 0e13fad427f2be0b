#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace Firebird {
class IAttachment;
}

namespace brelunt {

// Watches, from a thread of its own, the calls that one connection makes into the client library, so
// that none waits for ever: Firebird 3 has no statement timeout, and a server or a network path that
// stops answering while the connection stays open leaves a call waiting with no end of its own.
// - A call that has not returned within the limit is cut: the connection is closed on the client side
//   (fb_cancel_abort), and the call returns with an error.
// - When SIGTERM or SIGINT arrives (TerminationSignal), the call in progress is cancelled at once
//   (fb_cancel_raise); from then on any call that still runs two seconds after the signal or after its
//   own start is cut.
// A call is the time between begin() and end(); calls nest, and the outermost one counts.
class FbCallWatchdog {
public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kSignalGrace{2000};

  // What the watcher has done to the call in progress.
  enum class Cut {
    None,
    Cancelled,  // fb_cancel_raise after a signal: the call fails, the connection stays usable
    TimeLimit,  // cut for the limit: the connection is closed
    Signal,     // cut after a signal: the connection is closed
  };

  explicit FbCallWatchdog(Duration limit) : limit_(limit) {}
  ~FbCallWatchdog();
  FbCallWatchdog(const FbCallWatchdog&) = delete;
  FbCallWatchdog& operator=(const FbCallWatchdog&) = delete;

  // Watches the attachment (holding a reference of its own) until stop(); starts the thread.
  void start(Firebird::IAttachment* attachment);
  // Ends the thread and drops the reference. Never while a call on the attachment is in progress.
  void stop() noexcept;

  void setLimit(Duration limit);
  Duration limit() const;
  // A moment after which no call may run, whatever its limit: a call is cut at its limit or at the
  // deadline, whichever comes first. None: the limit alone.
  void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
  // How long the call that was cut for time had run when it was cut.
  Duration cutAfter() const;

  void begin() noexcept;
  // Gives what has been done to the call that ends.
  Cut end() noexcept;
  // What has been done to the call in progress (None outside a call).
  Cut cut() const noexcept;

private:
  using Clock = std::chrono::steady_clock;

  void run();
  // Acts on the call in progress; gives how long to wait before looking again. Under the lock.
  Duration look(Clock::time_point now);
  void cancel(int how) noexcept;
  // Ends the thread's wait at once (to look again, or to stop). Under the lock.
  void wake() noexcept;

  mutable std::mutex mutex_;
  Firebird::IAttachment* attachment_ = nullptr;
  Duration limit_;
  std::optional<Clock::time_point> deadline_;
  Duration cutAfter_{0};
  int depth_ = 0;
  Clock::time_point callStart_{};
  Cut cut_ = Cut::None;
  bool signalSeen_ = false;
  Clock::time_point signalAt_{};
  bool stopping_ = false;
  int wake_ = -1;  // eventfd that ends the thread's wait
  std::thread thread_;
};

}  // namespace brelunt
