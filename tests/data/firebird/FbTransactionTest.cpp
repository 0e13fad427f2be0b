/*
 * Tests how FbTransaction starts and ends and how that governs the queries bound to it. The
 * fixture puts IDHARM 1, 2 and 3 into HARM before each test. The tests check refused state
 * changes, independent cursors in parallel transactions, queries closing with their transaction
 * while staying prepared, snapshot visibility, guests sharing a read-only host's snapshot, and
 * rollback on disconnect.
 */
#include "data/firebird/FbTransaction.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::TestDatabase;

class FbTransactionTest : public ::testing::Test {
protected:
  // These three rows are what the counts of 3 and record numbers below are checked against.
  void SetUp() override {
    db.exec(
        "INSERT INTO HARM (IDHARM) VALUES (1); INSERT INTO HARM (IDHARM) VALUES (2);"
        "INSERT INTO HARM (IDHARM) VALUES (3);");
  }

  TestDatabase db;
};

TEST_F(FbTransactionTest, StartNeedsAConnectionAndAnInactiveTransaction) {
  FbTransaction unbound;
  EXPECT_THROW(unbound.start(), DbError);
  // A default FbDatabase is not connected, so starting on it fails like having no database at all.
  FbDatabase closed;
  FbTransaction onClosed(&closed);
  EXPECT_THROW(onClosed.start(), DbError);

  FbTransaction transaction(&db.connection());
  transaction.start();
  EXPECT_TRUE(transaction.active());
  // A second start throws and leaves the running transaction active; after commit neither commit
  // nor rollback is allowed.
  EXPECT_THROW(transaction.start(), DbError);
  EXPECT_TRUE(transaction.active());
  transaction.commit();
  EXPECT_FALSE(transaction.active());
  EXPECT_THROW(transaction.commit(), DbError);
  EXPECT_THROW(transaction.rollback(), DbError);
}

TEST_F(FbTransactionTest, EightTransactionsWithOpenQueriesAtOnce) {
  constexpr int kCount = 8;
  std::array<std::unique_ptr<FbTransaction>, kCount> transactions;
  std::array<std::unique_ptr<FbQuery>, kCount> queries;
  for (int i = 0; i < kCount; ++i) {
    transactions[i] = std::make_unique<FbTransaction>(&db.connection());
    transactions[i]->start();
    queries[i] = std::make_unique<FbQuery>();
    queries[i]->setDatabase(&db.connection());
    queries[i]->setTransaction(transactions[i].get());
    queries[i]->setSQL("SELECT IDHARM FROM HARM WHERE IDHARM >= :FROM ORDER BY IDHARM");
    // i % 3 + 1 cycles the lower bound 1, 2, 3; e.g. query 4 starts at 2 and yields 2 and 3, query
    // 5 starts at 3 and yields only 3.
    queries[i]->setParamAsInteger(0, i % 3 + 1);
    queries[i]->open();
  }
  // Walk them in turns: each keeps its own position.
  std::array<std::vector<int>, kCount> seen;
  // One row per query per round until every cursor is at eof, so any cursor state shared between
  // transactions would mix up the sequences.
  for (bool any = true; any;) {
    any = false;
    for (int i = 0; i < kCount; ++i) {
      if (queries[i]->eof()) continue;
      seen[i].push_back(queries[i]->fieldAsInteger(0));
      queries[i]->next();
      any = true;
    }
  }
  for (int i = 0; i < kCount; ++i) {
    std::vector<int> expected;
    for (int v = i % 3 + 1; v <= 3; ++v) expected.push_back(v);
    EXPECT_EQ(seen[i], expected) << i;
  }
  // Ending one leaves the others open.
  transactions[0]->commit();
  // Query 1 (lower bound 2) has passed its last row and still reads 3, unaffected by query 0's
  // transaction ending.
  EXPECT_FALSE(queries[0]->active());
  EXPECT_TRUE(queries[1]->active());
  EXPECT_EQ(queries[1]->fieldAsInteger(0), 3);
}

TEST_F(FbTransactionTest, CommitAndRollbackCloseTheQueriesRunningInThem) {
  FbTransaction transaction(&db.connection());
  FbQuery query;
  query.setDatabase(&db.connection());
  query.setTransaction(&transaction);
  query.setSQL("SELECT IDHARM FROM HARM ORDER BY IDHARM");
  for (int round = 0; round < 2; ++round) {
    transaction.start();
    query.open();  // one row fetched, the cursor still open on the server
    ASSERT_EQ(query.fieldAsInteger(0), 1);
    // Round 0 commits and round 1 rolls back, so both ways of ending are shown to close the
    // cursor.
    if (round == 0) {
      transaction.commit();
    } else {
      transaction.rollback();
    }
    EXPECT_FALSE(query.active());
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.fieldIsNull(0));
    query.close();  // clean after the transaction closed the cursor
  }
  transaction.start();
  query.open();  // the statement stays prepared across transactions
  query.last();
  EXPECT_EQ(query.recNo(), 3);
}

TEST_F(FbTransactionTest, ASnapshotSeesWhatWasCommittedBeforeItStarted) {
  FbTransaction reader(&db.connection());
  FbQuery query;
  query.setDatabase(&db.connection());
  query.setTransaction(&reader);
  query.setSQL("SELECT COUNT(*) FROM HARM");
  reader.start();
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 3);

  FbTransaction writer(&db.connection());
  writer.start();
  FbQuery insert;
  insert.setDatabase(&db.connection());
  insert.setTransaction(&writer);
  insert.setSQL("INSERT INTO HARM (IDHARM) VALUES (:ID)");
  insert.setParamAsInteger(0, 4);
  insert.execSQL();
  writer.commit();

  // The reader's snapshot predates the writer's commit of row 4, so it still counts 3; only a new
  // reader transaction sees 4.
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 3);
  reader.commit();
  reader.start();
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 4);

  writer.start();
  insert.setParamAsInteger(0, 5);
  insert.execSQL();
  // Row 5 is rolled back, so a fresh reader still counts 4.
  writer.rollback();
  reader.commit();
  reader.start();
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 4);
}

TEST_F(FbTransactionTest, GuestsShareTheHostsReadOnlySnapshotUntilItEnds) {
  FbTransaction host(&db.connection());
  host.setAccess(FbTransaction::Access::ReadOnly);
  FbTransaction outer(&db.connection());  // keeps its cursor open while the inner one reopens
  FbTransaction inner(&db.connection());
  outer.setHost(&host);
  inner.setHost(&host);
  EXPECT_THROW(inner.start(), DbError);  // the host is not active yet
  host.start();

  FbQuery rows;
  rows.setDatabase(&db.connection());
  rows.setTransaction(&outer);
  rows.setSQL("SELECT IDHARM FROM HARM ORDER BY IDHARM");
  outer.start();
  rows.open();
  FbQuery count;
  count.setDatabase(&db.connection());
  count.setTransaction(&inner);
  count.setSQL("SELECT COUNT(*) FROM HARM");
  inner.start();
  count.open();
  EXPECT_EQ(count.fieldAsInteger(0), 3);

  FbTransaction writer(&db.connection());
  writer.start();
  FbQuery insert;
  insert.setDatabase(&db.connection());
  insert.setTransaction(&writer);
  insert.setSQL("INSERT INTO HARM (IDHARM) VALUES (4)");
  insert.execSQL();
  writer.commit();

  // Commit and start again, as each opening does: the guest stays in the host's snapshot, and the
  // other guest's cursor stays open.
  inner.commit();
  EXPECT_FALSE(inner.active());
  EXPECT_FALSE(count.active());
  EXPECT_TRUE(host.active());
  // Restarted after a committed insert, the guest still counts 3 because it reads the host's
  // snapshot.
  inner.start();
  count.open();
  EXPECT_EQ(count.fieldAsInteger(0), 3);
  ASSERT_TRUE(rows.active());
  rows.last();
  EXPECT_EQ(rows.recNo(), 3);

  // A read-only snapshot writes nothing.
  FbQuery write;
  write.setDatabase(&db.connection());
  write.setTransaction(&inner);
  write.setSQL("INSERT INTO HARM (IDHARM) VALUES (5)");
  // Inner shares the host's read-only snapshot, so the insert throws.
  EXPECT_THROW(write.execSQL(), DbError);

  host.commit();  // its guests end with it
  EXPECT_FALSE(outer.active());
  EXPECT_FALSE(inner.active());
  EXPECT_FALSE(rows.active());
  EXPECT_FALSE(count.active());

  inner.setHost(nullptr);  // a transaction of its own again: it sees what was committed
  inner.start();
  count.open();
  EXPECT_EQ(count.fieldAsInteger(0), 4);
}

TEST_F(FbTransactionTest, DisconnectRollsBackActiveTransactions) {
  FbDatabase database;
  database.setDatabaseName(db.name());
  database.setParams(db.connectionParams());
  db.disconnect();
  database.connect();
  FbTransaction transaction(&database);
  transaction.start();
  FbQuery query;
  query.setDatabase(&database);
  query.setTransaction(&transaction);
  query.setSQL("DELETE FROM HARM");
  query.execSQL();
  query.setSQL("SELECT IDHARM FROM HARM");
  query.open();
  EXPECT_TRUE(query.eof());
  database.disconnect();
  // Disconnecting ends the transaction without commit, so after reconnecting all three deleted
  // rows are back.
  EXPECT_FALSE(transaction.active());
  EXPECT_FALSE(query.active());

  database.connect();  // the query prepares again on the new attachment
  transaction.start();
  query.open();
  query.last();
  EXPECT_EQ(query.recNo(), 3);
}

}  // namespace
}  // namespace brelunt
