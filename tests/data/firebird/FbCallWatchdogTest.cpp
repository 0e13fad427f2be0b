// Calls that do not return: a server behind a proxy that stops forwarding (the connection stays open,
// as when a server hangs or a network path drops without a reset), and a statement on the embedded
// engine that would run for hours. Each case runs in a child process of its own, since signals and
// dead connections stay there.
#include "data/firebird/FbCallWatchdog.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/StallingProxy.h"
#include "tests/support/TestDatabase.h"
#include "util/TerminationSignal.h"

namespace brelunt {
namespace {

using test::expectPassesInChild;
using test::StallingProxy;
using test::TestDatabase;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFirebirdPort = 3050;
// Billions of rows: runs far longer than any test waits.
const char* const kEndlessCount = "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$TYPES D";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string firstValue(FbDatabase& database, FbTransaction& transaction, const std::string& sql) {
  FbQuery query;
  query.setDatabase(&database);
  query.setTransaction(&transaction);
  query.setSQL(sql);
  query.open();
  return query.fieldAsText(0);
}

struct StuckCall {
  const char* name;
  bool server;              // through a proxy that stops forwarding; otherwise the endless count on the embedded engine
  bool signal;              // SIGTERM 300 ms into the call; otherwise the limit (1.5 s) ends it
  bool deadline;            // the limit is 60 s, and a deadline 1.5 s after the call's start ends it
  long code;                // of the DbError the call throws
  bool lost;                // whether the connection is lost afterwards
  double earliest, latest;  // seconds from the start of the call to its end
};

const StuckCall kStuckCalls[] = {
    {"server stops answering, limit", true, false, false, isc_network_error, true, 1.4, 6},
    {"server stops answering, deadline", true, false, true, isc_network_error, true, 1.4, 6},
    {"server stops answering, SIGTERM", true, true, false, isc_cancelled, true, 2.2, 6},
    {"endless statement, limit", false, false, false, isc_network_error, true, 1.4, 6},
    {"endless statement, deadline", false, false, true, isc_network_error, true, 1.4, 6},
    // The engine cancels the statement itself; the connection goes on.
    {"endless statement, SIGTERM", false, true, false, isc_cancelled, false, 0.2, 2},
};

void stuckCallEnds(const StuckCall& c) {
  TerminationSignal::install();
  TestDatabase db(c.server ? TestDatabase::Mode::Server : TestDatabase::Mode::Embedded);
  db.disconnect();
  StallingProxy proxy(kFirebirdPort);
  FbDatabase connection;
  connection.setDatabaseName(c.server ? proxy.databaseName(db.path()) : db.path());
  connection.setParams(db.connectionParams());
  connection.connect();
  if (!c.signal && !c.deadline) connection.setCallLimit(1500ms);
  FbTransaction transaction(&connection);
  transaction.start();
  ASSERT_EQ(firstValue(connection, transaction, "SELECT 1 FROM RDB$DATABASE"), "1");

  if (c.server) proxy.stall();
  std::thread signaller;
  if (c.signal) {
    signaller = std::thread([] {
      std::this_thread::sleep_for(300ms);
      ::kill(::getpid(), SIGTERM);
    });
  }
  const auto start = Clock::now();
  if (c.deadline) connection.setCallDeadline(start + 1500ms);
  try {
    firstValue(connection, transaction, c.server ? "SELECT 2 FROM RDB$DATABASE" : kEndlessCount);
    ADD_FAILURE() << "the call returned a result";
  } catch (const DbError& e) {
    EXPECT_EQ(e.errorCode(), c.code) << e.what();
  }
  const double took = secondsSince(start);
  if (signaller.joinable()) signaller.join();
  EXPECT_GE(took, c.earliest);
  EXPECT_LE(took, c.latest);
  EXPECT_EQ(connection.lost(), c.lost);

  // Nothing afterwards waits: a lost connection is only released; a live one goes on.
  const auto cleanup = Clock::now();
  if (c.lost) {
    EXPECT_THROW(firstValue(connection, transaction, "SELECT 3 FROM RDB$DATABASE"), DbError);
  } else {
    EXPECT_EQ(firstValue(connection, transaction, "SELECT 3 FROM RDB$DATABASE"), "3");
  }
  transaction.rollback();
  connection.disconnect();
  EXPECT_LT(secondsSince(cleanup), 2.0);
}

TEST(FbCallWatchdog, ACallThatDoesNotReturnIsCutAtTheLimitOrSoonAfterASignal) {
  for (const StuckCall& c : kStuckCalls) {
    SCOPED_TRACE(c.name);
    if (c.server && !TestDatabase::serverAvailable()) continue;
    expectPassesInChild([&c] { stuckCallEnds(c); }, std::chrono::seconds(60));
  }
}

// The limit is for one call: a call that waits a while for a lock, and many calls that together take
// longer than the limit, go through.
TEST(FbCallWatchdog, CallsWithinTheLimitAreNotCut) {
  TestDatabase db;
  FbDatabase& holder = db.connection();
  FbDatabase connection;
  connection.setDatabaseName(db.path());
  connection.setParams(db.connectionParams());
  connection.connect();
  connection.setCallLimit(3s);

  FbTransaction held(&holder);
  held.start();
  FbQuery hold;
  hold.setDatabase(&holder);
  hold.setTransaction(&held);
  hold.setSQL("UPDATE PARAMETR SET PUPPOCZATEK = 1");
  hold.execSQL();
  std::thread release([&held] {
    std::this_thread::sleep_for(1s);
    held.commit();
  });
  FbTransaction waiting(&connection);
  waiting.start();
  FbQuery update;
  update.setDatabase(&connection);
  update.setTransaction(&waiting);
  update.setSQL("UPDATE PARAMETR SET PUPPOCZATEK = PUPPOCZATEK + 1");
  const auto start = Clock::now();
  // Waits for the other transaction's row lock, then goes on: read committed would see its value; a
  // snapshot started before its commit fails with an update conflict. Either way, not cut.
  try {
    update.execSQL();
  } catch (const DbError& e) {
    EXPECT_EQ(e.errorCode(), isc_deadlock) << e.what();
  }
  release.join();
  EXPECT_GE(secondsSince(start), 0.9);
  EXPECT_FALSE(connection.lost());
  waiting.rollback();

  const auto series = Clock::now();
  for (int i = 0; secondsSince(series) < 4.0; ++i) {
    FbTransaction transaction(&connection);
    transaction.start();
    EXPECT_EQ(firstValue(connection, transaction, "SELECT " + std::to_string(i) + " FROM RDB$DATABASE"),
              std::to_string(i));
    transaction.commit();
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_FALSE(connection.lost());
}

}  // namespace
}  // namespace brelunt
