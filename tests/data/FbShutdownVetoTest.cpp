#include "data/FbShutdownVeto.h"

#include <gtest/gtest.h>
#include <ibase.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <thread>

#include "data/FbDatabase.h"
#include "data/FbQuery.h"
#include "data/FbTransaction.h"
#include "data/QueryHelpers.h"
#include "tests/support/TestDatabase.h"
#include "util/TerminationSignal.h"

namespace brelunt {
namespace {

using test::TestDatabase;

// Runs the scenario in a child process of its own (a signal, once received, stays received) and
// gives its exit status: 0 when every check in it held.
int inChild(const std::function<bool()>& scenario) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    bool ok = false;
    try {
      ok = scenario();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// A connection that has been entered, SIGTERM delivered, time for the library's shutdown thread to
// act, then the connection is used again.
bool connectionSurvives(bool programHandlerFirst, int signal) {
  if (programHandlerFirst) TerminationSignal::install();
  TestDatabase db;
  FbDatabase& connection = db.connection();
  if (!programHandlerFirst) TerminationSignal::install();
  ::raise(signal);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  FbTransaction transaction(&connection);
  FbQuery query;
  query.setDatabase(&connection);
  query.setSQL("SELECT 42 AS ANSWER FROM RDB$DATABASE");
  transaction.start();  // OpenQuery would refuse to run once the signal is in
  query.setTransaction(&transaction);
  query.open();
  const bool answered = query.fieldAsInteger(0) == 42;
  query.close();
  transaction.commit();
  if (!answered) std::fprintf(stderr, "child: wrong answer\n");
  if (TerminationSignal::received() != signal) std::fprintf(stderr, "child: the program's handler did not run\n");
  return answered && TerminationSignal::received() == signal;
}

// The program's handler runs, and the library's own shutdown does not take the connection away,
// whether the library set up its signal handling before the program or after it.
TEST(FbShutdownVeto, TheProgramHandlesTerminationSignalsAndTheConnectionStays) {
  for (const bool programFirst : {true, false}) {
    for (const int signal : {SIGTERM, SIGINT}) {
      const int status = inChild([&] { return connectionSurvives(programFirst, signal); });
      EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << (programFirst ? " (program first)" : " (library first)");
      EXPECT_EQ(WEXITSTATUS(status), 0) << (programFirst ? "program first, signal " : "library first, signal ") << signal;
    }
  }
}

TEST(FbShutdownVeto, RefusesOnlyTheShutdownForASignal) {
  EXPECT_NE(FbShutdownVeto::confirm(fb_shutrsn_signal), 0);
  for (const int reason : {fb_shutrsn_exit_called, fb_shutrsn_app_stopped, fb_shutrsn_no_connection, 1})
    EXPECT_EQ(FbShutdownVeto::confirm(reason), 0) << reason;
}

// Once the signal is in, the helpers run no further statement.
TEST(FbShutdownVeto, StatementsStopOnceTheProgramIsAskedToEnd) {
  const int status = inChild([] {
    TerminationSignal::install();
    TestDatabase db;
    FbTransaction transaction(&db.connection());
    FbQuery query;
    query.setDatabase(&db.connection());
    QueryHelpers::SetQuerySQL(query, "SELECT 1 FROM RDB$DATABASE");
    QueryHelpers::OpenQuery(query, transaction);
    ::raise(SIGTERM);
    try {
      QueryHelpers::OpenQuery(query, transaction);
    } catch (const TerminationRequested&) {
      return TerminationSignal::exitCode() == 128 + SIGTERM;
    }
    return false;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace brelunt
