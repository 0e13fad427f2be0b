#pragma once

namespace brelunt {

class FbDatabase;

// One call (or a few calls in a row) into the client library on a connection, for the connection's
// watcher (FbCallWatchdog), from construction to destruction. A call that the watcher cut marks the
// connection lost when it ends, whatever the call returned. Without a connection it does nothing.
class FbCallScope {
public:
  explicit FbCallScope(FbDatabase* connection) noexcept;
  ~FbCallScope();
  FbCallScope(const FbCallScope&) = delete;
  FbCallScope& operator=(const FbCallScope&) = delete;

private:
  FbDatabase* connection_;
};

}  // namespace brelunt
