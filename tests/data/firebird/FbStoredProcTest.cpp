/*
 * Tests FbStoredProc against a test database: work done by a procedure becomes visible to other
 * transactions only after commit, both locally and through a server, and bad names or parameter
 * indexes raise DbError. parametrRows reads the table in a separate transaction, and runProcedure
 * binds a procedure to a database and transaction, sets its parameters, starts the transaction and
 * executes.
 */
#include "data/firebird/FbStoredProc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::TestDatabase;

// The PARAMETR rows as "harm,listap,poczatek" texts, read in a transaction of their own.
std::vector<std::string> parametrRows(FbDatabase& database) {
  // A transaction of its own, so rows changed but not yet committed by runProcedure's transaction
  // do not show here.
  FbTransaction transaction(&database);
  transaction.start();
  FbQuery query;
  query.setDatabase(&database);
  query.setTransaction(&transaction);
  query.setSQL("SELECT PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK FROM PARAMETR ORDER BY PUP");
  query.open();
  std::vector<std::string> rows;
  for (; !query.eof(); query.next()) {
    // A NULL field reads as empty text, so the row with nothing set gives ",,".
    rows.push_back(query.fieldAsText(0) + "," + query.fieldAsText(1) + "," + query.fieldAsText(2));
  }
  return rows;
}

void runProcedure(TestDatabase& db) {
  db.exec("INSERT INTO PARAMETR (PUP, PUPIDHARM) VALUES (1, 5); INSERT INTO PARAMETR (PUP) VALUES (2);");
  FbDatabase& database = db.connection();
  FbTransaction transaction(&database);
  FbStoredProc proc;
  proc.setDatabase(&database);
  proc.setTransaction(&transaction);
  proc.setStoredProcName("UPDATE_PARAMETR_PUP");
  // Zero-based positions; after commit every row holds the three values, giving "700,-3,59".
  proc.setParamAsInteger(0, 700);
  proc.setParamAsInteger(1, -3);
  proc.setParamAsInteger(2, 59);
  transaction.start();
  proc.prepare();
  proc.execProc();
  EXPECT_EQ(parametrRows(database), (std::vector<std::string>{"5,,", ",,"}));  // not yet committed
  transaction.commit();
  EXPECT_EQ(parametrRows(database), (std::vector<std::string>{"700,-3,59", "700,-3,59"}));

  // Parameters keep their values from one execution to the next; one left unset goes as NULL.
  FbStoredProc other;
  other.setDatabase(&database);
  other.setTransaction(&transaction);
  // The lower-case name still finds UPDATE_PARAMETR_PUP, and execProc runs without an explicit
  // prepare.
  other.setStoredProcName("update_parametr_pup");
  other.setParamAsInteger(1, 8);
  transaction.start();
  other.execProc();
  transaction.commit();
  EXPECT_EQ(parametrRows(database), (std::vector<std::string>{",8,", ",8,"}));
}

TEST(FbStoredProcTest, WorkIsCommittedAndSeenByAnotherTransaction) {
  TestDatabase db;
  runProcedure(db);
}

TEST(FbStoredProcTest, WorkIsCommittedThroughTheServer) {
  if (!TestDatabase::serverAvailable()) {
    GTEST_SKIP() << "BRELUNT_TEST_SERVER and BRELUNT_TEST_FB_PASSWORD are not set (scripts/test.sh sets them)";
  }
  TestDatabase db(TestDatabase::Mode::Server);
  runProcedure(db);
}

TEST(FbStoredProcTest, UnknownProcedureAndSurplusParametersAreErrors) {
  TestDatabase db;
  FbTransaction transaction(&db.connection());
  transaction.start();
  FbStoredProc proc;
  proc.setDatabase(&db.connection());
  proc.setTransaction(&transaction);
  proc.setStoredProcName("NO_SUCH_PROC");
  try {
    proc.prepare();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("NO_SUCH_PROC"), std::string::npos) << e.what();
  }
  proc.setStoredProcName("UPDATE_PARAMETR_PUP");
  // Index 3 is accepted when set and fails only on execution, while a negative index fails at
  // once.
  proc.setParamAsInteger(3, 1);
  EXPECT_THROW(proc.execProc(), DbError);
  EXPECT_THROW(proc.setParamAsInteger(-1, 1), DbError);
}

}  // namespace
}  // namespace brelunt
