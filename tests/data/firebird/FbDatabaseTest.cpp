#include "data/firebird/FbDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::TestDatabase;

std::string firstValue(FbDatabase& database, const std::string& sql) {
  FbTransaction transaction(&database);
  transaction.start();
  FbQuery query;
  query.setDatabase(&database);
  query.setTransaction(&transaction);
  query.setSQL(sql);
  query.open();
  return query.fieldAsText(0);
}

TEST(FbDatabaseTest, ConnectsWithTheThreeParametersAndDisconnects) {
  TestDatabase db;
  db.disconnect();
  FbDatabase database;
  database.setDatabaseName(db.name());
  database.setParams({"user_name=SYSDBA", "password=anything", "lc_ctype=WIN1250"});
  EXPECT_FALSE(database.connected());
  database.connect();
  EXPECT_TRUE(database.connected());
  EXPECT_EQ(firstValue(database,
                       "SELECT TRIM(MON$CHARACTER_SET_ID) FROM MON$ATTACHMENTS "
                       "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            "51");  // WIN1250
  EXPECT_EQ(firstValue(database, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "WIN1250");
  database.disconnect();
  EXPECT_FALSE(database.connected());
  database.disconnect();  // nothing to do
}

TEST(FbDatabaseTest, BadParametersAndNamesAreDbErrors) {
  TestDatabase db;
  db.disconnect();
  const std::vector<std::vector<std::string>> badParams = {
      {"user_name=SYSDBA", "role_name=X"},
      {"user_name=SYSDBA", "password"},
  };
  for (const auto& params : badParams) {
    FbDatabase database;
    database.setDatabaseName(db.name());
    database.setParams(params);
    EXPECT_THROW(database.connect(), DbError) << params[1];
    EXPECT_FALSE(database.connected());
  }
  FbDatabase missing;
  missing.setDatabaseName(db.folder() + "/missing.fdb");
  missing.setParams(db.connectionParams());
  try {
    missing.connect();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.errorCode(), 335544344) << e.what();  // I/O error
    EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
  }
  FbDatabase empty;
  empty.setParams(db.connectionParams());
  EXPECT_THROW(empty.connect(), DbError);
}

TEST(FbDatabaseTest, ThroughTheServer) {
  if (!TestDatabase::serverAvailable()) {
    GTEST_SKIP() << "BRELUNT_TEST_SERVER and BRELUNT_TEST_FB_PASSWORD are not set (scripts/test.sh sets them)";
  }
  TestDatabase db(TestDatabase::Mode::Server);
  db.exec("INSERT INTO OSOBA (IDOSOBA, NAZWISKO) VALUES (1, 'Łęcka – Żółć');");
  db.disconnect();

  FbDatabase database;
  database.setDatabaseName(db.name());
  database.setParams(db.connectionParams());
  database.connect();
  EXPECT_EQ(firstValue(database, "SELECT NAZWISKO FROM OSOBA"), "Łęcka – Żółć");
  EXPECT_EQ(firstValue(database,
                       "SELECT TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS "
                       "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            "TCPv4");
  database.disconnect();

  FbDatabase wrong;
  wrong.setDatabaseName(db.name());
  wrong.setParams({"user_name=SYSDBA", "password=not-" + TestDatabase::serverPassword(), "lc_ctype=WIN1250"});
  try {
    wrong.connect();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.errorCode(), 335544472) << e.what();
    EXPECT_NE(std::string(e.what()).find("user name and password"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(wrong.connected());
}

}  // namespace
}  // namespace brelunt
