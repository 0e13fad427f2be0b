/*
 * Tests FbQuery against a fresh TestDatabase. It covers how setSQL numbers parameter markers, how
 * parameters bind and convert, and how fields of every scalar type read as text, integer and
 * double. It also covers cursor movement, field lookup by name, text through the WIN1250
 * connection, and the reuse of prepared statements, both through the connection and through
 * FbStatementCache on its own. The fixture shares one FbTransaction and one FbQuery over the test
 * database's connection. restart commits and starts the transaction again, so a query sees the
 * rows that db.exec inserted just before. Errors are checked through DbError's error code, SQL
 * code and message.
 */
#include "data/firebird/FbQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbStatementCache.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::TestDatabase;

class FbQueryTest : public ::testing::Test {
protected:
  // The query is bound to the transaction before that transaction is started; only restart starts
  // it. A test that never calls restart therefore runs with no active transaction, which
  // OpenWithoutAnActiveTransactionIsAnError relies on.
  void SetUp() override {
    query.setDatabase(&db.connection());
    query.setTransaction(&transaction);
    transaction.setDefaultDatabase(&db.connection());
  }

  // A snapshot transaction sees what was committed before it started: start it after the inserts.
  void restart() {
    // On the first call there is nothing to commit yet, so only start runs.
    if (transaction.active()) transaction.commit();
    transaction.start();
  }

  // Runs the statement and returns the texts of the first field of every row.
  std::vector<std::string> column(const std::string& sql) {
    restart();
    query.setSQL(sql);
    query.open();
    std::vector<std::string> values;
    // The loop reads the current row before advancing, so three rows give three values and an
    // empty result gives none.
    for (; !query.eof(); query.next()) values.push_back(query.fieldAsText(0));
    return values;
  }

  TestDatabase db;
  FbTransaction transaction;
  FbQuery query;
};

// Markers are counted in order of appearance, and a repeated name counts each time. A colon inside
// a string literal, a doubled quote, a quoted identifier, a line or block comment, or a time
// literal such as '12:30' does not start a marker. Digits, underscores and $ belong to the name,
// as B_2$ shows.
TEST_F(FbQueryTest, MarkersAreNumberedInTextOrderOutsideLiteralsAndComments) {
  struct Case {
    std::string sql;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM HARM WHERE IDHARM > :IDHARM OR IDLISTAP > :IDLISTAP", {"IDHARM", "IDLISTAP"}},
      {"SELECT * FROM HARM WHERE IDLISTAP > :IDLISTAP OR IDHARM > :IDHARM", {"IDLISTAP", "IDHARM"}},
      {"SELECT ':NOPE' FROM HARM WHERE IDHARM = :A AND IDLISTAP = :A", {"A", "A"}},
      {"SELECT \"x:Y\" FROM T -- :C\n WHERE /* :D */ A = :B_2$", {"B_2$"}},
      {"SELECT 'it''s :X' FROM RDB$DATABASE WHERE 1 = :ONE", {"ONE"}},
      {"SELECT CAST('12:30' AS TIME) FROM RDB$DATABASE", {}},
  };
  for (const Case& c : cases) {
    query.setSQL(c.sql);
    // ASSERT rather than EXPECT: with a wrong count, the loop below would index past the end of
    // c.names.
    ASSERT_EQ(query.paramCount(), static_cast<int>(c.names.size())) << c.sql;
    for (int i = 0; i < query.paramCount(); ++i) EXPECT_EQ(query.paramName(i), c.names[i]) << c.sql;
  }
}

TEST_F(FbQueryTest, ParametersGoInMarkerOrderAndALiteralMarkerStaysText) {
  db.exec("INSERT INTO HARM (IDHARM, IDLISTAP) VALUES (1, 10); INSERT INTO HARM (IDHARM, IDLISTAP) VALUES (2, 20);");
  restart();
  query.setSQL("SELECT ':IDHARM' AS T, IDHARM FROM HARM WHERE IDHARM > :IDHARM AND IDLISTAP > :IDLISTAP");
  // Of the rows (1, 10) and (2, 20), only (2, 20) satisfies IDHARM > 1 and IDLISTAP > 5. The first
  // row is therefore 2, and the next step reaches the end.
  query.setParamAsInteger(0, 1);
  query.setParamAsInteger(1, 5);
  query.open();
  ASSERT_TRUE(query.hasCurrentRow());
  // The quoted ':IDHARM' comes back unchanged, so it was not taken for a parameter.
  EXPECT_EQ(query.fieldAsText(0), ":IDHARM");
  EXPECT_EQ(query.fieldAsInteger(1), 2);
  query.next();
  EXPECT_TRUE(query.eof());
}

// Every scalar type a database may use, read as text, as integer and as floating-point number.
TEST_F(FbQueryTest, ReadsEveryScalarType) {
  db.exec(
      "CREATE TABLE T (S SMALLINT, I INTEGER, B BIGINT, N NUMERIC(15,2), N4 NUMERIC(9,4), NS NUMERIC(4,1),"
      " DC DECIMAL(18,3), F FLOAT, DP DOUBLE PRECISION, C CHAR(5), V VARCHAR(10), VN VARCHAR(10), DT DATE,"
      " TM TIME, TS TIMESTAMP, TS2 TIMESTAMP, BL BLOB SUB_TYPE TEXT, BO BOOLEAN);"
      "INSERT INTO T VALUES (-7, 123456, 9000000000, -1234.50, -0.4, 2.5, -987654321012.345, 1.5, 0.1, 'ab',"
      " ' 42 ', '3.5e1', '2024-02-29', '13:05:09.1234', '2024-02-29 00:00:00', '0987-01-02 13:05:09',"
      " 'd\xc5\x82ugi tekst \xe2\x80\x93 koniec', TRUE);");
  constexpr long kConversion = 335544334;
  constexpr long kOverflow = 335544321;
  struct Case {
    const char* field;
    const char* text;
    long integerError;  // 0: the integer below
    std::int32_t integer;
    long doubleError;  // 0: the double below
    double real;
  };
  // Scaled numbers are truncated toward zero when read as integers: -1234.50 gives -1234, -0.4
  // gives 0 and 2.5 gives 2. FLOAT 1.5 gives 2 instead. BIGINT 9e9 and DECIMAL -987654321012.345
  // overflow the int32, yet read as doubles.
  const Case cases[] = {
      {"S", "-7", 0, -7, 0, -7},
      {"I", "123456", 0, 123456, 0, 123456},
      {"B", "9000000000", kOverflow, 0, 0, 9e9},
      {"N", "-1234.50", 0, -1234, 0, -1234.5},
      {"N4", "-0.4000", 0, 0, 0, -0.4},
      {"NS", "2.5", 0, 2, 0, 2.5},
      {"DC", "-987654321012.345", kOverflow, 0, 0, -987654321012.345},
      {"F", "1.5", 0, 2, 0, 1.5},
      {"DP", "0.1", 0, 0, 0, 0.1},
      {"C", "ab   ", kConversion, 0, kConversion, 0},
      {"V", " 42 ", 0, 42, 0, 42},
      {"VN", "3.5e1", kConversion, 0, 0, 35},
      {"DT", "2024-02-29", kConversion, 0, kConversion, 0},
      {"TM", "13:05:09", kConversion, 0, kConversion, 0},
      {"TS", "2024-02-29", kConversion, 0, kConversion, 0},
      {"TS2", "0987-01-02 13:05:09", kConversion, 0, kConversion, 0},
      {"BL", "d\xc5\x82ugi tekst \xe2\x80\x93 koniec", kConversion, 0, kConversion, 0},
      {"BO", "TRUE", 0, 1, 0, 1},
  };
  restart();
  query.setSQL("SELECT * FROM T");
  query.open();
  ASSERT_TRUE(query.hasCurrentRow());
  // Read as text, CHAR keeps its padding and TIME shows whole seconds only. A midnight TIMESTAMP
  // shows only its date. ' 42 ' becomes the integer 42 despite its spaces, and '3.5e1' converts to
  // a double but not to an integer. Dates, times and the blob convert to neither number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const int index = query.fieldIndex(c.field);
    ASSERT_GE(index, 0);
    // Every column was given a value, so none may read as null.
    EXPECT_FALSE(query.fieldIsNull(index));
    EXPECT_EQ(query.fieldAsText(index), c.text);
    if (c.integerError == 0) {
      EXPECT_EQ(query.fieldAsInteger(index), c.integer);
    } else {
      try {
        query.fieldAsInteger(index);
        ADD_FAILURE() << "no error";
      } catch (const DbError& e) {
        EXPECT_EQ(e.errorCode(), c.integerError) << e.what();
        // The SQL code follows the kind of failure: -413 for a conversion error, -802 for an
        // overflow.
        EXPECT_EQ(e.sqlCode(), c.integerError == kConversion ? -413 : -802);
      }
    }
    if (c.doubleError == 0) {
      EXPECT_DOUBLE_EQ(query.fieldAsDouble(index), c.real);
    } else {
      // For doubles only the throw is checked, not the error code.
      EXPECT_THROW(query.fieldAsDouble(index), DbError);
    }
  }
}

TEST_F(FbQueryTest, NullsAndMissingRowsReadAsNull) {
  db.exec("INSERT INTO OSOBA (IDOSOBA) VALUES (1);");
  restart();
  query.setSQL("SELECT IDOSOBA, NAZWISKO, DATAUR, PLEC FROM OSOBA WHERE IDOSOBA = :ID");
  query.setParamAsInteger(0, 1);
  query.open();
  ASSERT_TRUE(query.hasCurrentRow());
  // Fields 1 to 3 were never set by the insert, so each null reads as an empty text, 0 and 0.0
  // instead of throwing.
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(query.fieldIsNull(i));
    EXPECT_EQ(query.fieldAsText(i), "");
    EXPECT_EQ(query.fieldAsInteger(i), 0);
    EXPECT_EQ(query.fieldAsDouble(i), 0.0);
  }
  // Reopening with a key that matches no row gives eof at once, no current row and recNo 0. Fields
  // then read as null rather than failing.
  query.setParamAsInteger(0, 2);
  query.open();
  EXPECT_TRUE(query.eof());
  EXPECT_FALSE(query.hasCurrentRow());
  EXPECT_EQ(query.recNo(), 0);
  EXPECT_TRUE(query.fieldIsNull(0));
  EXPECT_EQ(query.fieldAsInteger(0), 0);
  query.close();
  EXPECT_FALSE(query.active());
  EXPECT_TRUE(query.fieldIsNull(0));  // the statement stays prepared, its fields known
  // The lookup ignores case and still works after close.
  EXPECT_EQ(query.fieldIndex("nazwisko"), 1);
}

TEST_F(FbQueryTest, CursorKeepsTheLastRowAtTheEndAndGoesBackToTheFirst) {
  db.exec(
      "INSERT INTO HARM (IDHARM) VALUES (1); INSERT INTO HARM (IDHARM) VALUES (2);"
      "INSERT INTO HARM (IDHARM) VALUES (3);");
  restart();
  query.setSQL("SELECT IDHARM FROM HARM ORDER BY IDHARM");
  query.open();
  EXPECT_FALSE(query.eof());
  EXPECT_EQ(query.recNo(), 1);
  // recNo counts rows from 1, so last on three rows gives 3.
  query.last();
  EXPECT_EQ(query.recNo(), 3);
  EXPECT_FALSE(query.eof());
  EXPECT_EQ(query.fieldAsInteger(0), 3);
  query.first();
  EXPECT_EQ(query.recNo(), 1);
  EXPECT_EQ(query.fieldAsInteger(0), 1);
  std::vector<int> seen;
  for (; !query.eof(); query.next()) seen.push_back(query.fieldAsInteger(0));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(query.hasCurrentRow());  // the end mark leaves the last row current
  EXPECT_EQ(query.recNo(), 3);
  EXPECT_EQ(query.fieldAsInteger(0), 3);
  query.next();  // again at the end: nothing changes, nothing is fetched
  EXPECT_TRUE(query.eof());
  EXPECT_EQ(query.fieldAsInteger(0), 3);
}

TEST_F(FbQueryTest, FieldsAreFoundByAliasThenColumnNameWithoutRegardToCase) {
  db.exec(
      "INSERT INTO OSOBA (IDOSOBA, IMIE) VALUES (5, 'Jan'); INSERT INTO DZIECKO (IDWNIOSEK, IDOSOBA, TYP)"
      " VALUES (9, 5, 1);");
  restart();
  query.setSQL(
      "SELECT SUM(KWOTA) AS ILE, IMIE AS NAME, IMIE, DZIECKO.* , OSOBA.IDOSOBA FROM DZIECKO, OSOBA "
      "LEFT JOIN HARMX ON HARMX.IDOSOBA = OSOBA.IDOSOBA WHERE DZIECKO.IDOSOBA = OSOBA.IDOSOBA "
      "GROUP BY IMIE, DZIECKO.IDWNIOSEK, DZIECKO.IDOSOBA, DZIECKO.TYP, DZIECKO.TYP2, DZIECKO.INFO, "
      "OSOBA.IDOSOBA");
  // Field layout: 0 is ILE, 1 is NAME (column IMIE), 2 is IMIE, and DZIECKO.* fills 3 onward
  // (IDWNIOSEK, IDOSOBA, TYP and so on). OSOBA.IDOSOBA comes last.
  query.open();
  EXPECT_EQ(query.fieldIndex("ile"), 0);
  EXPECT_EQ(query.fieldIndex("Name"), 1);
  EXPECT_EQ(query.fieldIndex("imie"), 2);     // the alias of field 2 comes before the column name of field 1
  EXPECT_EQ(query.fieldIndex("IDOSOBA"), 4);  // the first of two fields of that name
  EXPECT_EQ(query.fieldIndex("typ"), 5);
  // KWOTA appears only inside SUM, so no field answers to that name.
  EXPECT_EQ(query.fieldIndex("kwota"), -1);
  EXPECT_EQ(query.fieldAsText(1), "Jan");
}

TEST_F(FbQueryTest, PolishLettersRoundTripThroughTheWin1250Connection) {
  const std::string text = "Zażółć gęślą jaźń – ŹŻŁĄ";
  restart();
  query.setSQL("INSERT INTO OSOBA (IDOSOBA, NAZWISKO) VALUES (1, :N)");
  query.setParamAsString(0, text);
  query.execSQL();
  // The literal 'ą' puts non-ASCII text into the statement itself, so the SQL text is converted as
  // well as the parameter.
  query.setSQL("SELECT NAZWISKO, OCTET_LENGTH(NAZWISKO) AS BYTES FROM OSOBA WHERE NAZWISKO = :N AND 'ą' = 'ą'");
  query.setParamAsString(0, text);
  query.open();
  ASSERT_TRUE(query.hasCurrentRow());
  EXPECT_EQ(query.fieldAsText(0), text);
  EXPECT_EQ(query.fieldAsInteger(1), 24);  // one byte a character in code page 1250
}

// Characters with no code page 1250 form throw DbError in both places: a parameter at
// setParamAsString, and statement text already at setSQL.
TEST_F(FbQueryTest, TextThatCodePage1250CannotHoldIsAnError) {
  query.setSQL("SELECT 1 FROM RDB$DATABASE WHERE 'a' = :A");
  EXPECT_THROW(query.setParamAsString(0, "日本"), DbError);
  EXPECT_THROW(query.setSQL("SELECT '日本' FROM RDB$DATABASE"), DbError);
}

TEST_F(FbQueryTest, TextParameterConvertsToTheColumnType) {
  db.exec("INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELNOD, NIEPELNDO) VALUES (1, 7, '2024-01-01', '2024-12-31');");
  restart();
  query.setSQL("SELECT IDNIEPELN FROM NIEPELN WHERE IDOSOBA=:IDOSOBA AND NIEPELNOD <= :OD AND NIEPELNDO >= :DO;");
  query.setParamAsInteger(0, 7);
  // The texts are converted to the DATE columns. 2024-12-31 lies inside the row's range, so one
  // row matches.
  query.setParamAsString(1, "2024-12-31");
  query.setParamAsString(2, "2024-12-31");
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 1);
  // 2025-01-01 lies after NIEPELNDO, so no row matches.
  query.setParamAsString(1, "2025-01-01");
  query.setParamAsString(2, "2025-01-01");
  query.open();  // runs again with the parameters set since
  EXPECT_TRUE(query.eof());
  // An unconvertible text is accepted when it is set; the failure comes only at open, from the
  // server.
  query.setParamAsString(1, "not a date");
  try {
    query.open();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.errorCode(), 335544569) << e.what();  // isc_dsql_error, then the conversion error
    EXPECT_NE(std::string(e.what()).find("conversion error from string \"not a date\""), std::string::npos) << e.what();
  }
  // An integer goes to a text column, a text to an integer column.
  query.setSQL("SELECT COUNT(*) FROM NIEPELN WHERE IDOSOBA = :ID AND CAST(IDNIEPELN AS VARCHAR(5)) = :T");
  // The types are crossed here: the text '7' goes to the integer column, and the integer 1 is
  // compared to the VARCHAR cast.
  query.setParamAsString(0, "7");
  query.setParamAsInteger(1, 1);
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 1);
}

TEST_F(FbQueryTest, AnUnsetParameterIsNull) {
  restart();
  query.setSQL(
      "SELECT COUNT(*) AS N, MAX(CASE WHEN CAST(:P AS INTEGER) IS NULL THEN 1 ELSE 0 END) AS ISNULL "
      "FROM RDB$DATABASE");
  // P was never set, so it arrives as null and the CASE yields 1.
  query.open();
  EXPECT_EQ(query.fieldAsInteger(1), 1);
  query.setParamAsInteger(0, 3);
  query.open();
  EXPECT_EQ(query.fieldAsInteger(1), 0);
  // setParamNull brings a parameter back to null after a value was bound.
  query.setParamNull(0);
  query.open();
  EXPECT_EQ(query.fieldAsInteger(1), 1);
}

TEST_F(FbQueryTest, TheSameStatementAgainStaysPreparedWithItsParametersUnset) {
  const std::string sql = "SELECT CAST(:P AS INTEGER) AS V FROM RDB$DATABASE";
  restart();
  query.setSQL(sql);
  query.setParamAsInteger(0, 7);
  query.open();
  EXPECT_EQ(query.fieldAsInteger(0), 7);

  // Setting the same text again keeps the statement prepared but clears the bound values, so P
  // reads as null.
  query.setSQL(sql);
  EXPECT_TRUE(query.prepared());
  EXPECT_FALSE(query.active());
  query.open();
  EXPECT_TRUE(query.fieldIsNull(0));

  // The text is compared exactly: one trailing space makes it a different statement, not yet
  // prepared.
  query.setSQL(sql + " ");
  EXPECT_FALSE(query.prepared());
}

TEST_F(FbQueryTest, TheConnectionKeepsStatementsPreparedForTheNextQueryOfTheirText) {
  const std::string a = "SELECT CAST(:P AS INTEGER) AS V FROM RDB$DATABASE";
  const std::string b = "SELECT 2 AS V FROM RDB$DATABASE";
  restart();
  query.setSQL(a);
  query.setParamAsInteger(0, 7);
  query.open();

  // A second query of the same text while the first holds its statement open: one of its own.
  FbQuery other;
  other.setDatabase(&db.connection());
  other.setTransaction(&transaction);
  other.setSQL(a);
  // other gets a statement of its own, so the two open results stay apart and read 7 and 8.
  EXPECT_FALSE(other.prepared());
  other.setParamAsInteger(0, 8);
  other.open();
  EXPECT_EQ(query.fieldAsInteger(0), 7);
  EXPECT_EQ(other.fieldAsInteger(0), 8);

  // Moving on to another text hands the statement back; the next query of that text gets it
  // prepared, with its own parameters.
  query.setSQL(b);
  other.setSQL(b);
  // other is given the statement that query handed back for text a, already prepared and with one
  // marker.
  other.setSQL(a);
  EXPECT_TRUE(other.prepared());
  EXPECT_EQ(other.paramCount(), 1);
  other.setParamAsInteger(0, 9);
  other.open();
  EXPECT_EQ(other.fieldAsInteger(0), 9);

  // Statements do not outlive their attachment.
  FbDatabase database;
  database.setDatabaseName(db.name());
  database.setParams(db.connectionParams());
  database.connect();
  FbQuery own;
  own.setDatabase(&database);
  own.setSQL(b);
  own.prepare();
  // Leaving text b and coming back to it gets the prepared statement again.
  own.setSQL(a);
  own.setSQL(b);
  EXPECT_TRUE(own.prepared());
  own.setSQL(a);
  // The attachment closes while own holds the statement for a. After reconnecting, b is no longer
  // prepared, so nothing kept survived the disconnect.
  database.disconnect();
  database.connect();
  own.setSQL(b);
  EXPECT_FALSE(own.prepared());
  own.prepare();
  EXPECT_TRUE(own.prepared());
}

TEST(FbStatementCacheTest, KeepsTheMostRecentlyReturnedStatementsUpToItsCapacity) {
  FbStatementCache cache(2);
  for (const char* sql : {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE", "SELECT 3 FROM RDB$DATABASE"}) {
    // take hands the statement to the caller and give returns it. Three texts into a capacity of
    // two leave only the last two.
    std::unique_ptr<FbStatement> statement = cache.take(sql);
    cache.give(std::move(statement));
  }
  EXPECT_EQ(cache.size(), 2u);
  const FbStatement* kept = nullptr;
  {
    // take removes a kept statement from the cache, so its size drops from 2 to 1 until give
    // returns it.
    std::unique_ptr<FbStatement> third = cache.take("SELECT 3 FROM RDB$DATABASE");
    EXPECT_EQ(cache.size(), 1u);
    kept = third.get();
    cache.give(std::move(third));
  }
  // The very same object comes back, so a kept statement is reused, not made again.
  EXPECT_EQ(cache.take("SELECT 3 FROM RDB$DATABASE").get(), kept);
  std::unique_ptr<FbStatement> first = cache.take("SELECT 1 FROM RDB$DATABASE");  // evicted: made anew
  EXPECT_EQ(first->sql(), "SELECT 1 FROM RDB$DATABASE");
  EXPECT_EQ(cache.size(), 1u);  // only the second is left
  std::unique_ptr<FbStatement> marked = cache.take("SELECT :A, :B FROM RDB$DATABASE");
  // A newly made statement already knows its marker names from its text.
  EXPECT_EQ(marked->paramNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(FbQueryTest, EmptyInListFailsAtPrepareWithSqlCode104) {
  restart();
  query.setSQL(
      "SELECT * FROM ZDARZENIE WHERE ZDARZENIE.IDWNIOSEK IN () AND ZDARZENIE.TYP < 20 ORDER BY ZDARZENIE.IDZDARZENIE;");
  try {
    // The error comes at prepare, before anything runs: IN () does not parse.
    query.prepare();
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlCode(), -104) << e.what();
    EXPECT_EQ(e.errorCode(), 335544569) << e.what();  // isc_dsql_error, then "Token unknown"
    EXPECT_NE(std::string(e.what()).find("Token unknown"), std::string::npos) << e.what();
  }
}

TEST_F(FbQueryTest, SyntaxAndNameErrorsCarrySqlCodeAndText) {
  restart();
  struct Case {
    const char* sql;
    int sqlCode;
    const char* text;
  };
  const Case cases[] = {
      {"SELEC 1 FROM RDB$DATABASE", -104, "Token unknown"},
      {"SELECT NOSUCHCOLUMN FROM OSOBA", -206, "NOSUCHCOLUMN"},
      {"SELECT * FROM NOSUCHTABLE", -204, "NOSUCHTABLE"},
  };
  // The same query object is reused after each failure. Setting new text must recover it, and it
  // never stays active.
  for (const Case& c : cases) {
    query.setSQL(c.sql);
    try {
      query.open();
      ADD_FAILURE() << c.sql;
    } catch (const DbError& e) {
      EXPECT_EQ(e.sqlCode(), c.sqlCode) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
    EXPECT_FALSE(query.active());
  }
}

TEST_F(FbQueryTest, OpenWithoutAnActiveTransactionIsAnError) {
  query.setSQL("SELECT 1 AS ONE FROM RDB$DATABASE");
  query.prepare();  // preparing needs no transaction
  EXPECT_EQ(query.fieldIndex("one"), 0);
  // The fixture's transaction was never started, so open, next and binding a parameter all throw
  // DbError, while field names are already known from prepare.
  EXPECT_THROW(query.open(), DbError);
  EXPECT_THROW(query.next(), DbError);
  EXPECT_THROW(query.setParamAsInteger(0, 1), DbError);
}

TEST_F(FbQueryTest, TheDefaultCharacterSetIsWin1250) {
  restart();
  query.setSQL("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE");
  query.open();
  // The name comes back padded with spaces, so only its first seven characters are compared.
  EXPECT_EQ(query.fieldAsText(0).substr(0, 7), "WIN1250");
  query.close();
}

}  // namespace
}  // namespace brelunt
