#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace brelunt::test {

// A TCP forwarder on 127.0.0.1 in front of a server's port, whose forwarding can be stopped while
// every connection stays open: what a client sees when a server hangs or a network path drops without
// a reset. Connections made while it is stalled are accepted and then left without an answer.
class StallingProxy {
public:
  explicit StallingProxy(int targetPort);
  ~StallingProxy();
  StallingProxy(const StallingProxy&) = delete;
  StallingProxy& operator=(const StallingProxy&) = delete;

  int port() const { return port_; }
  // A Firebird connection string for the database at path on the server behind the proxy.
  std::string databaseName(const std::string& path) const;

  void stall();
  void resume();
  bool stalled() const { return stalled_.load(); }

private:
  void run();
  void wake();

  int targetPort_;
  int listener_ = -1;
  int port_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stalled_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace brelunt::test
