// A connect is bounded by its timeout whatever the network path does: also when the path freezes
// after the server's first answer, which the client library's own connect timeout does not cover.
#include "data/firebird/FbConnectGuard.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StallingProxy.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::expectPassesInChild;
using test::StallingProxy;
using test::TestDatabase;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFirebirdPort = 3050;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A connected pair of sockets, closed at the end.
struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~SocketPair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  // Whether a byte sent on one end arrives at the other.
  bool carries() const {
    const char byte = 'x';
    char got = 0;
    return ::send(fd[0], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 && ::recv(fd[1], &got, 1, 0) == 1 && got == 'x';
  }
};

// At its limit the guard shuts down the sockets opened since it began, those opened later while it
// lives included, and leaves alone the sockets that were there before it.
TEST(FbConnectGuard, AtItsLimitShutsDownTheSocketsOpenedSinceItBegan) {
  const SocketPair before;
  {
    const FbConnectGuard guard(200ms);
    const SocketPair during;
    EXPECT_TRUE(during.carries());
    EXPECT_FALSE(guard.gaveUp());
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(guard.gaveUp());
    EXPECT_FALSE(during.carries());
    const SocketPair later;
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(later.carries());
    EXPECT_TRUE(before.carries());
  }
  const SocketPair afterwards;
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(afterwards.carries());
  EXPECT_TRUE(before.carries());
}

TEST(FbConnectGuard, AGuardThatEndsInTimeShutsNothingDown) {
  const auto started = Clock::now();
  std::optional<SocketPair> during;
  {
    const FbConnectGuard guard(60s);
    during.emplace();
    EXPECT_FALSE(guard.gaveUp());
  }
  EXPECT_LT(secondsSince(started), 1.0);
  EXPECT_TRUE(during->carries());
}

// A connect through a path that stops answering, from the start or after the server's first answer:
// it gives up at the connect timeout with a network error; the client library goes on working, and
// the process ends normally afterwards.
struct FrozenPath {
  const char* name;
  bool afterFirstAnswer;
};

void connectGivesUpInTime(const FrozenPath& c) {
  TestDatabase db(TestDatabase::Mode::Server);
  db.disconnect();
  StallingProxy proxy(kFirebirdPort);
  if (c.afterFirstAnswer) {
    proxy.freezeNewAfterFirstAnswer();
  } else {
    proxy.stall();
  }
  for (int attempt = 1; attempt <= 2; ++attempt) {
    FbDatabase connection;
    connection.setDatabaseName(proxy.databaseName(db.path()));
    connection.setParams(db.connectionParams());
    connection.setConnectTimeout(2s);
    const auto start = Clock::now();
    try {
      connection.connect();
      ADD_FAILURE() << "connected through a frozen path";
    } catch (const DbError& e) {
      EXPECT_EQ(e.errorCode(), isc_network_error) << e.what();
    }
    const double took = secondsSince(start);
    EXPECT_GE(took, 1.9) << "attempt " << attempt;
    EXPECT_LT(took, 4.0) << "attempt " << attempt;
    EXPECT_FALSE(connection.connected());
  }
  EXPECT_EQ(proxy.accepted(), 2);
  db.connection();  // straight to the server
  db.disconnect();
  // Through the client library's own ending at exit, which must not wait for the attempts given up.
  std::fflush(nullptr);
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(FbConnectGuard, AConnectThroughAFrozenPathGivesUpAtItsTimeout) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "the test server is not configured";
  for (const FrozenPath c :
       {FrozenPath{"no answer at all", false}, FrozenPath{"frozen after the first answer", true}}) {
    SCOPED_TRACE(c.name);
    expectPassesInChild([c] { connectGivesUpInTime(c); }, std::chrono::seconds(30));
  }
}

}  // namespace
}  // namespace brelunt
