#include "data/firebird/FbShutdownVeto.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDatabase.h"
#include "util/TerminationSignal.h"

namespace brelunt {
namespace {

using test::expectPassesInChild;
using test::TestDatabase;

// A connection that has been entered, SIGTERM delivered, time for the library's shutdown thread to
// act, then the connection is used again.
void connectionSurvives(bool programHandlerFirst, int signal) {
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
  EXPECT_EQ(query.fieldAsInteger(0), 42);
  query.close();
  transaction.commit();
  EXPECT_EQ(TerminationSignal::received(), signal) << "the program's handler did not run";
}

// The program's handler runs, and the library's own shutdown does not take the connection away,
// whether the library set up its signal handling before the program or after it.
TEST(FbShutdownVeto, TheProgramHandlesTerminationSignalsAndTheConnectionStays) {
  for (const bool programFirst : {true, false}) {
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(programFirst ? "program first" : "library first") + ", signal " +
                   std::to_string(signal));
      expectPassesInChild([&] { connectionSurvives(programFirst, signal); }, std::chrono::seconds(60));
    }
  }
}

TEST(FbShutdownVeto, RefusesOnlyTheShutdownForASignal) {
  EXPECT_NE(FbShutdownVeto::confirm(fb_shutrsn_signal), 0);
  for (const int reason : {fb_shutrsn_exit_called, fb_shutrsn_app_stopped, fb_shutrsn_no_connection, 1})
    EXPECT_EQ(FbShutdownVeto::confirm(reason), 0) << reason;
}

}  // namespace
}  // namespace brelunt
