/*
 * Runs one thread per watched attachment. That thread sleeps in poll on an eventfd and on the
 * termination notifier. Each time it wakes, it calls look() under the mutex, which cuts the call
 * in progress when its time is up. begin and end, called from the connection's thread, share
 * depth_, callStart_ and cut_ with the watcher through the same mutex. start must come before any
 * call is watched, and stop must come outside calls.
 */
#include "data/firebird/FbCallWatchdog.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "data/firebird/FbClient.h"
#include "util/TerminationSignal.h"

namespace brelunt {

FbCallWatchdog::~FbCallWatchdog() { stop(); }

void FbCallWatchdog::start(Firebird::IAttachment* attachment) {
  // Ends any earlier thread and drops its reference, so a restart watches only the new attachment.
  stop();
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  // The reference is taken before the thread exists, so the attachment outlives every cancel the
  // thread makes.
  attachment->addRef();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    attachment_ = attachment;
    wake_ = wake;
    stopping_ = false;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    // If the thread cannot be created, stop closes the eventfd and releases the reference taken
    // above.
    stop();
    throw;
  }
}

void FbCallWatchdog::stop() noexcept {
  Firebird::IAttachment* attachment = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // stopping_ is set and the thread woken under the lock, so run sees the flag on its next
    // check.
    wake();
  }
  // Joined outside the lock, since run takes the same mutex after poll returns.
  if (thread_.joinable()) thread_.join();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    attachment = attachment_;
    attachment_ = nullptr;
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
  }
  if (attachment) attachment->release();
}

void FbCallWatchdog::setLimit(Duration limit) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // At least 1 ms, so look() never works with a zero limit.
  limit_ = std::max(limit, Duration(1));
  wake();
}

void FbCallWatchdog::wake() noexcept {
  if (wake_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

FbCallWatchdog::Duration FbCallWatchdog::limit() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return limit_;
}

void FbCallWatchdog::setDeadline(std::optional<Clock::time_point> deadline) {
  const std::lock_guard<std::mutex> lock(mutex_);
  deadline_ = deadline;
  wake();
}

FbCallWatchdog::Duration FbCallWatchdog::cutAfter() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return cutAfter_;
}

void FbCallWatchdog::begin() noexcept {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Only the outermost begin starts the clock and clears the cut; nested calls run within the
  // outer call's time.
  if (depth_++ > 0) return;
  callStart_ = Clock::now();
  cut_ = Cut::None;
}

FbCallWatchdog::Cut FbCallWatchdog::end() noexcept {
  const std::lock_guard<std::mutex> lock(mutex_);
  // An end without a begin leaves depth_ at zero.
  if (depth_ == 0) return Cut::None;
  --depth_;
  return cut_;
}

FbCallWatchdog::Cut FbCallWatchdog::cut() const noexcept {
  const std::lock_guard<std::mutex> lock(mutex_);
  return depth_ > 0 ? cut_ : Cut::None;
}

void FbCallWatchdog::cancel(int how) noexcept {
  // The client library takes a cancel from another thread while the call runs: fb_cancel_raise asks
  // the server to fail the request, fb_cancel_abort closes the connection on this side.
  Firebird::CheckStatusWrapper check(FbClient::master()->getStatus());
  attachment_->cancelOperation(&check, how);
  check.dispose();
}

FbCallWatchdog::Duration FbCallWatchdog::look(Clock::time_point now) {
  // Between calls the watcher looks a few times a second; during a call it wakes at its deadline.
  const Duration idle = std::clamp(limit_ / 4, Duration(1), Duration(250));
  if (!signalSeen_ && TerminationSignal::received() != 0) {
    signalSeen_ = true;
    signalAt_ = now;
    // Only the call that the signal interrupted: the calls that end the work afterwards (a
    // rollback, the detach) may finish, within the grace.
    if (depth_ > 0 && cut_ == Cut::None) {
      cut_ = Cut::Cancelled;
      cancel(fb_cancel_raise);
    }
  }
  // Outside a call, or once the connection has been closed by a cut, only the idle rhythm remains.
  if (depth_ == 0 || cut_ == Cut::TimeLimit || cut_ == Cut::Signal) return idle;
  const auto remaining = [now](Clock::time_point deadline) {
    // Rounded up to whole milliseconds, and at least 1, so poll never returns early and spins.
    return std::max(Duration(1), std::chrono::ceil<Duration>(deadline - now));
  };
  if (signalSeen_) {
    // The grace runs from the signal or from the call's start, whichever is later: a call begun 3
    // s after the signal still gets until 5 s after it.
    const Clock::time_point deadline = std::max(callStart_, signalAt_) + kSignalGrace;
    if (now < deadline) return remaining(deadline);
    cut_ = Cut::Signal;
    cancel(fb_cancel_abort);
    return idle;
  }
  Clock::time_point deadline = callStart_ + limit_;
  // The shared deadline can only bring the cut forward, e.g. a 30 s limit with a deadline 10 s
  // away cuts at 10 s.
  if (deadline_) deadline = std::min(deadline, *deadline_);
  if (now < deadline) return std::min(idle, remaining(deadline));
  cut_ = Cut::TimeLimit;
  // Recorded before the abort, for cutAfter() to report the time the call had run.
  cutAfter_ = std::chrono::floor<Duration>(now - callStart_);
  cancel(fb_cancel_abort);
  return idle;
}

void FbCallWatchdog::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const Duration wait = look(Clock::now());
    pollfd fds[2] = {{wake_, POLLIN, 0}, {TerminationSignal::notifier(), POLLIN, 0}};
    // The signal's pipe stays readable once written: after the signal it is not watched again.
    const nfds_t count = (signalSeen_ || fds[1].fd < 0) ? 1 : 2;
    // The lock is released while polling, so begin, end and the setters are not held up by the
    // wait.
    lock.unlock();
    if (::poll(fds, count, static_cast<int>(wait.count())) > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t value = 0;
      // Reading drains the eventfd counter, so the next poll blocks again until a new wake.
      [[maybe_unused]] const ssize_t got = ::read(fds[0].fd, &value, sizeof value);
    }
    lock.lock();
  }
}

}  // namespace brelunt
