/*
 * Tests the query helpers against a test database. Each fixture test gets a fresh TestDatabase,
 * one transaction on its connection and one query that SetUp binds to that connection; it sets SQL
 * and opens through the helpers before reading fields. The field readers are checked on NULL, an
 * empty result, an unknown field, padding and control characters, rounding and the 32-bit range,
 * along with the error codes they carry. OpenQuery is checked for re-running an open query with
 * the parameters set since, and for refusing to run once a termination signal is in;
 * ExecStoredProc is checked for committing.
 */
#include "data/QueryHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbStoredProc.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDatabase.h"
#include "util/TerminationSignal.h"

namespace brelunt {
namespace {

using test::expectPassesInChild;
using test::TestDatabase;
using Q = QueryHelpers;

// Members are built in declaration order, so db must stay above transaction: the transaction is
// built from db's connection.
class QueryHelpersTest : public ::testing::Test {
protected:
  // Only the database is bound here; OpenQuery attaches the transaction, as the check after the
  // first OpenQuery in the re-run test shows.
  void SetUp() override { query.setDatabase(&db.connection()); }

  // Calling this again on the open query runs the new SQL in place of the previous result.
  void open(const std::string& sql) {
    Q::SetQuerySQL(query, sql);
    Q::OpenQuery(query, transaction);
  }

  TestDatabase db;
  FbTransaction transaction{&db.connection()};
  FbQuery query;
};

// Every column but the key is NULL, and SUM over a single row whose KWOTA is NULL is NULL too.
// Each reader gives its own default: "", "1900-01-01", 0 and 0.0.
TEST_F(QueryHelpersTest, NullReadsAsTheReadersDefault) {
  db.exec("INSERT INTO OSOBA (IDOSOBA) VALUES (1); INSERT INTO HARMX (IDHARM) VALUES (1);");
  open("SELECT O.*, (SELECT SUM(KWOTA) FROM HARMX) AS ILE FROM OSOBA O");
  for (const char* field : {"nazwisko", "pesel", "nip", "lk", "dataur", "plec", "ile"}) {
    EXPECT_EQ(Q::FieldAsString(query, field), "") << field;
    EXPECT_EQ(Q::FieldAsDateString(query, field), "1900-01-01") << field;
    EXPECT_EQ(Q::FieldAsInteger(query, field), 0) << field;
    EXPECT_EQ(Q::FieldAsFloat(query, field), 0.0) << field;
  }
}

// URZAD is empty, so the query is at eof. A known field in any letter case still reads as NULL,
// while an unknown name throws.
TEST_F(QueryHelpersTest, AnEmptyResultReadsAsNullAndAnUnknownFieldIsAnError) {
  open("SELECT * FROM URZAD;");
  EXPECT_TRUE(query.eof());
  EXPECT_EQ(Q::FieldAsString(query, "kodlokal"), "");
  EXPECT_EQ(Q::FieldAsDateString(query, "KODLOKAL"), "1900-01-01");
  EXPECT_EQ(Q::FieldAsInteger(query, "idurzad"), 0);
  EXPECT_EQ(Q::FieldAsFloat(query, "IdUrzad"), 0.0);
  // The switch calls one reader per pass. ADD_FAILURE is reached only when that reader did not
  // throw, so each reader is checked on its own.
  for (int reader = 0; reader < 4; ++reader) {
    try {
      switch (reader) {
        case 0:
          Q::FieldAsString(query, "kodlokalx");
          break;
        case 1:
          Q::FieldAsDateString(query, "kodlokalx");
          break;
        case 2:
          Q::FieldAsInteger(query, "kodlokalx");
          break;
        default:
          Q::FieldAsFloat(query, "kodlokalx");
          break;
      }
      ADD_FAILURE() << "reader " << reader;
    } catch (const DbError& e) {
      EXPECT_EQ(e.sqlCode(), -206);
      EXPECT_EQ(e.errorCode(), 335544578);
      EXPECT_NE(std::string(e.what()).find("kodlokalx"), std::string::npos) << e.what();
    }
  }
}

// Blanks and control characters (codes 1 to 32 here) go from both ends; blanks inside the text
// stay, as in "a  b".
TEST_F(QueryHelpersTest, FieldAsStringTrimsBlanksAndControlCharactersAtBothEnds) {
  struct Case {
    const char* stored;  // SQL expression
    const char* read;
  };
  const Case cases[] = {
      {"'  Kowalski  '", "Kowalski"},
      {"ASCII_CHAR(9) || 'Nowak' || ASCII_CHAR(13) || ASCII_CHAR(10)", "Nowak"},
      {"ASCII_CHAR(1) || ASCII_CHAR(31) || ' a  b ' || ASCII_CHAR(32)", "a  b"},
      {"'   '", ""},
      {"''", ""},
      {"'x' || ASCII_CHAR(160)", "x\xc2\xa0"},  // a no-break space (code 160) is not trimmed
      {"'Łódź '", "Łódź"},
  };
  // Rows get ids 1, 2, 3 in case order. The counter is reset below so that each parameter picks
  // its own case's row.
  int id = 0;
  for (const Case& c : cases) {
    db.exec("INSERT INTO OSOBA (IDOSOBA, NAZWISKO) VALUES (" + std::to_string(++id) + ", " + c.stored + ");");
  }
  Q::SetQuerySQL(query, "SELECT NAZWISKO FROM OSOBA WHERE IDOSOBA = :IDOSOBA");
  id = 0;
  for (const Case& c : cases) {
    // Parameter 0 is :IDOSOBA; the query is reopened with the new value for each case.
    Q::SetQueryParamAsInteger(query, 0, ++id);
    Q::OpenQuery(query, transaction);
    EXPECT_EQ(Q::FieldAsString(query, "nazwisko"), c.read) << c.stored;
  }
}

// LK holds CHAR data padded to its width, which FieldAsString trims. Numbers become their decimal
// text and dates become yyyy-mm-dd, even for a year below 1000.
TEST_F(QueryHelpersTest, CharPaddingNumbersAndDatesAsText) {
  db.exec(
      "INSERT INTO OSOBA (IDOSOBA, LK, NIP, PLEC, DATAUR) VALUES (-12, '9', '123', -1, '0999-03-04');"
      "INSERT INTO URZAD (KODLOKAL) VALUES ('SR12');");
  open("SELECT * FROM OSOBA;");
  EXPECT_EQ(query.fieldAsText(query.fieldIndex("lk")), "9   ");  // the reader underneath keeps the padding
  EXPECT_EQ(Q::FieldAsString(query, "lk"), "9");
  EXPECT_EQ(Q::FieldAsString(query, "nip"), "123");
  EXPECT_EQ(Q::FieldAsString(query, "idosoba"), "-12");
  EXPECT_EQ(Q::FieldAsString(query, "plec"), "-1");
  EXPECT_EQ(Q::FieldAsString(query, "dataur"), "0999-03-04");
  EXPECT_EQ(Q::FieldAsDateString(query, "dataur"), "0999-03-04");
  open("SELECT * FROM URZAD;");
  EXPECT_EQ(Q::FieldAsString(query, "kodlokal"), "SR12");
}

// Sums of NUMERIC(15,2) amounts, as such and as DOUBLE PRECISION, rounded half to even.
TEST_F(QueryHelpersTest, FieldAsIntegerRoundsHalfToEven) {
  // A half goes to the even neighbour: 0.5→0, 1.5→2, 2.5→2, 3.5→4, -0.5→0, -1.5→-2, -2.5→-2.
  // Anything else goes to the nearest integer: 0.51→1, -250.51→-251.
  struct Case {
    const char* amounts;  // comma-separated, summed
    std::int32_t rounded;
    double sum;
  };
  const Case cases[] = {
      {"0.40", 0, 0.4},    {"0.25,0.25", 0, 0.5},    {"0.51", 1, 0.51},          {"1.00,0.50", 2, 1.5},
      {"2.50", 2, 2.5},    {"3.50", 4, 3.5},         {"-2.50", -2, -2.5},        {"-0.50", 0, -0.5},
      {"-1.50", -2, -1.5}, {"100.00,-100.00", 0, 0}, {"1234.49", 1234, 1234.49}, {"-250.51", -251, -250.51},
  };
  std::string script;
  int id = 0;
  for (const Case& c : cases) {
    ++id;
    std::string amounts = c.amounts;
    // find gives npos after the last comma, and min turns that into size. For "1.00,0.50": comma 4
    // gives "1.00" and start 5; then comma 9 gives "0.50" and start 10, which is past size 9 and
    // ends the loop.
    for (std::size_t start = 0; start <= amounts.size();) {
      const std::size_t comma = std::min(amounts.find(',', start), amounts.size());
      script += "INSERT INTO HARMX (IDHARM, KWOTA) VALUES (" + std::to_string(id) + ", " +
                amounts.substr(start, comma - start) + ");";
      start = comma + 1;
    }
  }
  db.exec(script);
  // Each sum is read once as the exact NUMERIC and once as DOUBLE PRECISION, so rounding is
  // checked on both.
  for (const char* sql : {"SELECT SUM(KWOTA) AS ILE FROM HARMX WHERE IDHARM = :IDHARM",
                          "SELECT CAST(SUM(KWOTA) AS DOUBLE PRECISION) AS ILE FROM HARMX WHERE IDHARM = :IDHARM"}) {
    Q::SetQuerySQL(query, sql);
    id = 0;
    for (const Case& c : cases) {
      Q::SetQueryParamAsInteger(query, 0, ++id);
      Q::OpenQuery(query, transaction);
      EXPECT_EQ(Q::FieldAsInteger(query, "ile"), c.rounded) << sql << " " << c.amounts;
      EXPECT_DOUBLE_EQ(Q::FieldAsFloat(query, "ILE"), c.sum) << sql << " " << c.amounts;
    }
  }
}

// The range is -2147483648..2147483647. 2147483647.50 rounds half to even to 2147483648 and
// overflows, while -2147483648.50 rounds to -2147483648 and fits. Text is parsed with its
// surrounding blanks dropped.
TEST_F(QueryHelpersTest, FieldAsIntegerOutsideThe32BitRangeIsAnOverflow) {
  struct Case {
    const char* expression;
    bool overflows;
    std::int32_t value;
  };
  const Case cases[] = {
      {"CAST(2147483647 AS BIGINT)", false, 2147483647},
      {"CAST(2147483648 AS BIGINT)", true, 0},
      {"CAST(-2147483648 AS BIGINT)", false, -2147483647 - 1},
      {"CAST(-2147483649 AS BIGINT)", true, 0},
      {"CAST(2147483647.49 AS NUMERIC(15,2))", false, 2147483647},
      {"CAST(2147483647.50 AS NUMERIC(15,2))", true, 0},
      {"CAST(-2147483648.50 AS NUMERIC(15,2))", false, -2147483647 - 1},
      {"CAST(-2147483648.51 AS NUMERIC(15,2))", true, 0},
      {"CAST(9999999999999.99 AS NUMERIC(15,2))", true, 0},
      {"CAST(1e10 AS DOUBLE PRECISION)", true, 0},
      {"CAST(-2147483648.4 AS DOUBLE PRECISION)", false, -2147483647 - 1},
      {"CAST('2147483648' AS VARCHAR(20))", true, 0},
      {"CAST(' -17 ' AS VARCHAR(20))", false, -17},
  };
  for (const Case& c : cases) {
    open(std::string("SELECT ") + c.expression + " AS V FROM RDB$DATABASE");
    if (!c.overflows) {
      EXPECT_EQ(Q::FieldAsInteger(query, "v"), c.value) << c.expression;
      continue;
    }
    // An overflow gives no value at all; only the DbError and its codes are checked.
    try {
      Q::FieldAsInteger(query, "v");
      ADD_FAILURE() << c.expression;
    } catch (const DbError& e) {
      EXPECT_EQ(e.errorCode(), 335544321) << c.expression;
      EXPECT_EQ(e.sqlCode(), -802) << c.expression;
    }
  }
}

// Empty text and "abc" are conversion errors for FieldAsFloat. "12.5" reads as a float, but
// FieldAsInteger refuses it just as it refuses "abc".
TEST_F(QueryHelpersTest, TextThatIsNoNumberIsAConversionError) {
  open("SELECT 'abc' AS T, '12.5' AS F, '' AS E FROM RDB$DATABASE");
  for (const char* field : {"t", "e"}) {
    try {
      Q::FieldAsFloat(query, field);
      ADD_FAILURE() << field;
    } catch (const DbError& e) {
      EXPECT_EQ(e.errorCode(), 335544334);
      EXPECT_EQ(e.sqlCode(), -413);
    }
  }
  EXPECT_DOUBLE_EQ(Q::FieldAsFloat(query, "f"), 12.5);
  EXPECT_THROW(Q::FieldAsInteger(query, "f"), DbError);
  EXPECT_THROW(Q::FieldAsInteger(query, "t"), DbError);
}

// Reopening commits and starts a new transaction, so the count sees the row committed elsewhere
// (1→2). Parameter 15 leaves only IDLISTAP 20 (count 1). The string "5" is accepted for the
// integer parameter and counts both rows.
TEST_F(QueryHelpersTest, OpenQueryCommitsAndReRunsWithTheParametersSetSince) {
  db.exec("INSERT INTO HARM (IDHARM, IDLISTAP) VALUES (1, 10);");
  Q::SetQuerySQL(query, "SELECT COUNT(*) AS N FROM HARM WHERE IDLISTAP >= :IDLISTAP");
  Q::SetQueryParamAsInteger(query, 0, 10);
  Q::OpenQuery(query, transaction);
  EXPECT_EQ(Q::FieldAsInteger(query, "n"), 1);
  EXPECT_EQ(query.transaction(), &transaction);

  db.exec("INSERT INTO HARM (IDHARM, IDLISTAP) VALUES (2, 20);");  // committed by another transaction
  Q::OpenQuery(query, transaction);                                // open already: runs again in a new transaction
  EXPECT_EQ(Q::FieldAsInteger(query, "n"), 2);
  Q::SetQueryParamAsInteger(query, 0, 15);
  Q::OpenQuery(query, transaction);
  EXPECT_EQ(Q::FieldAsInteger(query, "n"), 1);
  Q::SetQueryParamAsString(query, 0, "5");
  Q::OpenQuery(query, transaction);
  EXPECT_EQ(Q::FieldAsInteger(query, "n"), 2);
}

// Grouping gives three rows; last() makes recNo 3, and first() goes back to the start before the
// rows are read in order.
TEST_F(QueryHelpersTest, RecipientCountFromLastThenBackToFirst) {
  db.exec(
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (1, 30); INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES"
      " (2, 10); INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (3, 30); INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF)"
      " VALUES (4, 20);");
  open("SELECT WNIOSEK.IDBENEF FROM WNIOSEK GROUP BY WNIOSEK.IDBENEF;");
  query.last();
  EXPECT_EQ(query.recNo(), 3);
  query.first();
  std::vector<int> recipients;
  for (; !query.eof(); query.next()) recipients.push_back(Q::FieldAsInteger(query, "idbenef"));
  EXPECT_EQ(recipients, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(Q::FieldAsInteger(query, "idbenef"), 30);  // the last row stays current at the end

  // With no groups, last() leaves recNo at 0 and first() is already at eof.
  open("SELECT WNIOSEK.IDBENEF FROM WNIOSEK WHERE IDBENEF < 0 GROUP BY WNIOSEK.IDBENEF;");
  query.last();
  EXPECT_EQ(query.recNo(), 0);
  query.first();
  EXPECT_TRUE(query.eof());
}

// The procedure's transaction is active before the call, and ExecStoredProc commits it and leaves
// it inactive. A separate query then reads the three values from PARAMETR.
TEST_F(QueryHelpersTest, ExecStoredProcCommitsItsWork) {
  db.exec("INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (1, 1, 2, 3);");
  FbTransaction procTransaction(&db.connection());
  procTransaction.start();  // active from start-up on, as the data module keeps it
  FbStoredProc proc;
  proc.setDatabase(&db.connection());
  proc.setTransaction(&procTransaction);
  proc.setStoredProcName("UPDATE_PARAMETR_PUP");
  Q::SetProcParamAsInteger(proc, 0, 500);
  Q::SetProcParamAsInteger(proc, 1, 80);
  Q::SetProcParamAsInteger(proc, 2, 59);
  Q::ExecStoredProc(proc);
  EXPECT_FALSE(procTransaction.active());

  open("SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR;");
  EXPECT_EQ(Q::FieldAsInteger(query, "pupidharm"), 500);
  EXPECT_EQ(Q::FieldAsInteger(query, "pupidlistap"), 80);
  EXPECT_EQ(Q::FieldAsInteger(query, "puppoczatek"), 59);
}

// Once the signal is in, the helpers run no further statement.
TEST(QueryHelpersTermination, StatementsStopOnceTheProgramIsAskedToEnd) {
  // Runs in a child process with a 60-second limit, since a received signal stays received. After
  // raise, OpenQuery throws TerminationRequested and the exit code is 128 + 15 = 143.
  expectPassesInChild(
      [] {
        TerminationSignal::install();
        TestDatabase db;
        FbTransaction transaction(&db.connection());
        FbQuery query;
        query.setDatabase(&db.connection());
        QueryHelpers::SetQuerySQL(query, "SELECT 1 FROM RDB$DATABASE");
        QueryHelpers::OpenQuery(query, transaction);
        ::raise(SIGTERM);
        EXPECT_THROW(QueryHelpers::OpenQuery(query, transaction), TerminationRequested);
        EXPECT_EQ(TerminationSignal::exitCode(), 128 + SIGTERM);
      },
      std::chrono::seconds(60));
}

}  // namespace
}  // namespace brelunt
