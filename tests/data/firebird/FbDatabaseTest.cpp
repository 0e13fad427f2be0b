/*
 * Tests FbDatabase attachments, both on the embedded engine and, where a test server is
 * configured, through that server. It covers connecting with a user name, a password and a
 * connection character set, and the DbError raised by bad parameters, a missing file, an empty
 * name or a wrong password. It also covers logins whose user names and passwords go beyond ASCII.
 * Each test builds its own TestDatabase and calls its disconnect before a fresh FbDatabase
 * attaches by name. Results are read through firstValue. ServerUsers and utf8Literal set up the
 * logins for the last test and drop its users however that test ends.
 */
#include "data/firebird/FbDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::TestDatabase;

// Each call runs in a transaction of its own that is never committed; it ends with the
// FbTransaction's scope. The result is the text of the first field of the first row.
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

// The embedded engine accepts an arbitrary password here. The attachment's character set, the
// database's default character set and attachmentId must all agree with what the server reports.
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
  // This is the database's own default character set, which is separate from the connection's
  // character set checked just above.
  EXPECT_EQ(firstValue(database, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "WIN1250");
  EXPECT_EQ(std::to_string(database.attachmentId()),
            firstValue(database, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
  database.disconnect();
  EXPECT_FALSE(database.connected());
  // Once disconnected, attachmentId throws instead of returning the id of the attachment that is
  // gone.
  EXPECT_THROW(database.attachmentId(), DbError);
  database.disconnect();  // nothing to do
}

TEST(FbDatabaseTest, BadParametersAndNamesAreDbErrors) {
  TestDatabase db;
  db.disconnect();
  // In each list the second entry is the bad one, which is why params[1] goes into the failure
  // message.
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
    // The message must carry the file name, so the missing path can be told from the error alone.
    EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
  }
  // With no database name set at all, connect still has to fail through DbError.
  FbDatabase empty;
  empty.setParams(db.connectionParams());
  EXPECT_THROW(empty.connect(), DbError);
}

// Skipped unless TestDatabase::serverAvailable finds the test server settings. The inserted text
// holds letters and a dash outside ASCII, so reading it back checks the WIN1250 conversion on the
// remote path. MON$REMOTE_PROTOCOL confirms that the attachment really went over TCP.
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
  EXPECT_EQ(std::to_string(database.attachmentId()),
            firstValue(database, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
  database.disconnect();

  FbDatabase wrong;
  wrong.setDatabaseName(db.name());
  // Prefixing the real password makes it certain to differ from it. The login must fail with the
  // same code that the login cases below expect, and connected() must stay false.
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

// Users made on the test server for one test, dropped again however the test ends.
struct ServerUsers {
  // Held by reference: the TestDatabase must outlive this object, because the destructor runs DROP
  // USER through it. In the test, db is declared first, so it is destroyed last.
  TestDatabase& db;
  // Quoted names keep their quotes here, so DROP USER gets exactly the spelling that CREATE USER
  // got.
  std::vector<std::string> names;  // as CREATE USER was given them

  // The name is recorded only after CREATE USER succeeds, so the destructor never tries to drop a
  // user that was not made.
  void create(const std::string& name, const std::string& passwordLiteral) {
    db.exec("CREATE USER " + name + " PASSWORD " + passwordLiteral + ";");
    names.push_back(name);
  }

  // A failed drop is reported as a test failure instead of being rethrown, because an exception
  // leaving a destructor during unwinding would terminate the process.
  ~ServerUsers() {
    for (const std::string& name : names) {
      try {
        db.exec("DROP USER " + name + ";");
      } catch (const DbError& e) {
        ADD_FAILURE() << "the user " << name << " stays on the server: " << e.what();
      }
    }
  }
};

// A UTF-8 text as a string literal of character set UTF8, written in hex: the same password as
// 'Zażółć€' typed in a UTF-8 connection (isql-fb -ch UTF8), whatever character set this one uses.
std::string utf8Literal(const std::string& text) {
  // Each byte becomes two uppercase hex digits; the array has room for the two digits and the
  // terminator. Reading through unsigned char keeps bytes above 0x7F from turning negative. For
  // example, "Za" gives _UTF8 x'5A61'.
  std::string hex;
  for (const unsigned char c : text) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", c);
    hex += digits;
  }
  return "_UTF8 x'" + hex + "'";
}

// The server checks the UTF-8 form of a password, and takes a user name in any letters, whatever
// character set the connection uses for its data (WIN1250 here, as the program's).
TEST(FbDatabaseTest, PasswordsAndUserNamesInAnyLettersThroughTheServer) {
  if (!TestDatabase::serverAvailable()) {
    GTEST_SKIP() << "BRELUNT_TEST_SERVER and BRELUNT_TEST_FB_PASSWORD are not set (scripts/test.sh sets them)";
  }
  TestDatabase db(TestDatabase::Mode::Server);
  // The process id and the seconds modulo one million make the user names differ between
  // concurrent runs and between reruns.
  const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(std::time(nullptr) % 1000000);
  const std::string plainUser = "BRELUNT_PW_" + unique;
  const std::string polishUser = "Użytkownik_" + unique;
  const std::string password = "Zażółć€";
  ServerUsers users{db, {}};
  users.create(plainUser, utf8Literal(password));
  // The quoted name keeps its mixed case and its non-ASCII letters on the server. CURRENT_USER
  // then reports it without quotes, as the second case expects.
  users.create("\"" + polishUser + "\"", utf8Literal(password));
  db.disconnect();

  const struct Case {
    std::string user;
    std::string password;
    std::string currentUser;  // "" when the server refuses the login
  } cases[] = {
      {plainUser, password, plainUser},
      {"\"" + polishUser + "\"", password, polishUser},
      {plainUser, "Zazolc€", ""},
      {plainUser, "Za\xBF\xF3\xB3\xE6\x80", ""},  // the password in code page 1250
      {"\"" + polishUser + "\"", "Za\xBF\xF3\xB3\xE6\x80", ""},
  };
  // Only the UTF-8 password logs in, as the expected user. The same word with its letters
  // stripped, or in code page 1250, is refused with the login error code for either user.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + " / " + c.password);
    FbDatabase database;
    database.setDatabaseName(db.name());
    // Every case uses the WIN1250 connection character set, so only the user and password bytes
    // differ between cases.
    database.setParams({"user_name=" + c.user, "password=" + c.password, "lc_ctype=WIN1250"});
    try {
      database.connect();
      EXPECT_EQ(firstValue(database, "SELECT CURRENT_USER FROM RDB$DATABASE"), c.currentUser);
      database.disconnect();
    } catch (const DbError& e) {
      // An error is right only for a case that expects no user.
      EXPECT_EQ(c.currentUser, "") << e.what();
      EXPECT_EQ(e.errorCode(), 335544472) << e.what();
    }
    EXPECT_FALSE(database.connected());
  }
}

}  // namespace
}  // namespace brelunt
