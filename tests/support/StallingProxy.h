#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brelunt::test {

// A TCP forwarder on 127.0.0.1 in front of a server's port, whose forwarding can be stopped, in one
// direction or both, while every connection stays open: what a client sees when a server hangs or a
// network path drops without a reset. What is held stays in the sockets' buffers and goes on when
// forwarding resumes, even after its sender has closed the connection, as TCP delivers it once a
// path comes back.
class StallingProxy {
public:
  explicit StallingProxy(int targetPort);
  ~StallingProxy();
  StallingProxy(const StallingProxy&) = delete;
  StallingProxy& operator=(const StallingProxy&) = delete;

  int port() const { return port_; }
  // A Firebird connection string for the database at path on the server behind the proxy.
  std::string databaseName(const std::string& path) const;

  // Holds both directions, on the connections open now and on those made meanwhile (which are
  // accepted and then left without an answer).
  void stall();
  // Holds what clients send, on every connection; what servers send still reaches the clients.
  void holdRequests();
  // The same on the connections open now only; those made later forward both ways.
  void holdRequestsOfOpen();
  // Forwards what clients send again; on the connections open now, whatever the server sends from
  // here on is read and dropped, for good. Connections made later forward both ways.
  void loseAnswers();
  // Forwards everything again, what was held first.
  void resume();
  // On the connections made from now on, the server's first answer reaches the client and then
  // nothing more passes either way: a path that freezes in the middle of the handshake. The
  // connections open now stay as they are.
  void freezeNewAfterFirstAnswer();

  // The bytes that clients have sent and that wait, held, to be forwarded.
  std::size_t heldRequestBytes() const;
  // The connections accepted so far.
  int accepted() const;

private:
  // What a connection does with what each side sends.
  struct Mode {
    bool holdRequests = false;
    bool holdAnswers = false;
    bool freezeAfterFirstAnswer = false;
  };
  struct Pair {
    int client;
    int server;
    Mode mode;
    bool answersLost = false;
    // A side that hung up while held: left out of the poll until it is read again, which it
    // would otherwise report without end.
    bool clientHungUp = false;
    bool serverHungUp = false;
  };

  // The mode of the connections open now (none: unchanged) and of those made from now on.
  void setMode(std::optional<Mode> forOpen, Mode forNew, bool loseAnswersOfOpen = false);
  void run();
  void wake();
  void closePair(const Pair& pair);

  int targetPort_;
  int listener_ = -1;
  int port_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;

  // The mode and the connections, shared with the forwarding thread.
  mutable std::mutex mutex_;
  std::optional<Mode> forOpen_;  // not yet applied to the open connections
  Mode forNew_;
  bool loseAnswersOfOpen_ = false;  // loseAnswers() called, not yet applied to the open connections
  bool stopping_ = false;
  int accepted_ = 0;
  std::vector<Pair> pairs_;
};

}  // namespace brelunt::test
