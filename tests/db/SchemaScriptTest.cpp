/*
 * Tests SchemaScript against its two entry points. split cuts a script into statements at the
 * current terminator, ignoring terminators inside quoted texts, quoted names and comments, and
 * switching terminators at SET TERM. run executes the statements one by one, committing each. The
 * last test loads one row per table into a TestDatabase and checks that the schema accepts each
 * statement the export issues, exposing the field names the export reads.
 */
#include "db/SchemaScript.h"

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
using Statements = std::vector<std::string>;

// An empty or comment-only script yields nothing, and surrounding blanks and the terminator are
// trimmed off. The empty statement in ";;" is dropped, and '' inside a text is an escaped quote. A
// line comment is removed but keeps its newline, while a block comment stays inside the statement.
// SET TERM lines, in either case and with multi-character terminators, change the terminator and
// are not emitted themselves, so the ";" inside a procedure body survives.
TEST(SchemaScriptTest, SplitsAtTerminatorsOutsideTextsAndComments) {
  struct Case {
    std::string script;
    Statements statements;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"  \n-- only a comment;\n\n", {}},
      {"CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1) ;",
       {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
      {"INSERT INTO T VALUES ('a;b', 'it''s; fine');", {"INSERT INTO T VALUES ('a;b', 'it''s; fine')"}},
      {"SELECT \"odd;name\" FROM T; -- trailing; comment\nSELECT 2 FROM T",
       {"SELECT \"odd;name\" FROM T", "SELECT 2 FROM T"}},
      {"SELECT 1 /* a; b */ FROM T;;", {"SELECT 1 /* a; b */ FROM T"}},
      {"SELECT 1 -- it's a comment\nFROM T;", {"SELECT 1 \nFROM T"}},
      {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN UPDATE T SET X = 1; END^\nSET TERM ; ^\nSELECT 1 FROM T;",
       {"CREATE PROCEDURE P AS BEGIN UPDATE T SET X = 1; END", "SELECT 1 FROM T"}},
      {"set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ;!!", {"EXECUTE BLOCK AS BEGIN END"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SchemaScript::split(c.script), c.statements) << c.script;
}

// An unclosed quote or block comment throws instead of silently ending the script.
TEST(SchemaScriptTest, UnclosedTextOrCommentIsAnError) {
  EXPECT_THROW(SchemaScript::split("INSERT INTO T VALUES ('abc);"), std::runtime_error);
  EXPECT_THROW(SchemaScript::split("SELECT 1 /* FROM T;"), std::runtime_error);
}

TEST(SchemaScriptTest, RunsAndCommitsEachStatement) {
  TestDatabase db;
  // This script mixes plain statements with a procedure defined under SET TERM, and the
  // procedure's text holds Polish letters.
  SchemaScript::run(db.connection(),
                    "CREATE TABLE T (X INTEGER, S VARCHAR(20));\n"
                    "INSERT INTO T VALUES (1, 'a;b:c');\n"
                    "SET TERM ^ ;\n"
                    "CREATE PROCEDURE P (V INTEGER) AS BEGIN INSERT INTO T (X, S) VALUES (:V, 'zażółć'); END^\n"
                    "SET TERM ; ^\n"
                    "EXECUTE PROCEDURE P(2);");
  FbTransaction transaction(&db.connection());
  transaction.start();
  FbQuery query;
  query.setDatabase(&db.connection());
  query.setTransaction(&transaction);
  // Ordering by X puts the direct insert (X = 1) first and the procedure's insert (X = 2) second,
  // so both texts can be checked in turn.
  query.setSQL("SELECT X, S FROM T ORDER BY X");
  query.open();
  EXPECT_EQ(query.fieldAsText(1), "a;b:c");
  query.next();
  EXPECT_EQ(query.fieldAsText(1), "zażółć");
  transaction.commit();

  try {
    // NOWHERE does not exist, so run stops at the second statement with DbError code -204, naming
    // the table in its message. The first insert is already committed and the third never runs.
    SchemaScript::run(
        db.connection(),
        "INSERT INTO T VALUES (3, 'x');\nINSERT INTO NOWHERE VALUES (1);\nINSERT INTO T VALUES (4, 'y');");
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlCode(), -204);
    EXPECT_NE(std::string(e.what()).find("NOWHERE"), std::string::npos) << e.what();
  }
  // The same transaction object is started again after its earlier commit.
  transaction.start();
  query.setSQL("SELECT MAX(X) FROM T");
  query.open();
  // MAX(X) is 3 rather than 4 because the failed script committed its first insert but never
  // reached its third.
  EXPECT_EQ(query.fieldAsInteger(0), 3);  // the statement before the error stays committed
}

// Every statement of the export, with the markers and the application lists it uses.
TEST(SchemaScriptTest, TheSchemaCarriesEveryStatementOfTheExport) {
  TestDatabase db;
  // One row per table ensures every query below has a first row. Person 1 is the recipient with
  // all three postal codes, and person 2 the family member with the disability and the amount.
  db.exec(
      "INSERT INTO PARAMETR (PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK) VALUES (1, 0, 0, 1);"
      "INSERT INTO URZAD (KODLOKAL) VALUES ('SR12');"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (1, 1, '2024-01-10');"
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE, KOD, MIASTO, DOM, KODT, KODP) VALUES (1, 'Nowak', 'Anna', '00-001', "
      "'Warszawa', '1', '00-002', '00-003');"
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE) VALUES (2, 'Nowak', 'Jan');"
      "INSERT INTO DZIECKO (IDWNIOSEK, IDOSOBA, TYP, TYP2, INFO) VALUES (1, 2, 0, 0, '');"
      "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (1, 2, 1, '2020-01-01', "
      "'3000-01-01');"
      "INSERT INTO ZDARZENIE (IDZDARZENIE, IDWNIOSEK, TYP) VALUES (1, 1, 1);"
      "INSERT INTO HARM (IDHARM, IDLISTAP, IDWNIOSEK, IDZDARZENIE, WYPLATA, DATAM, DATAW) VALUES (1, 1, 1, 1, 1, "
      "'2024-02-01', '2024-02-10');"
      "INSERT INTO HARMX (IDHARM, IDOSOBA, KODS, KWOTA) VALUES (1, 2, 'ZR', 100.50);"
      "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'ZR', 'zasiłek rodzinny');");
  struct Case {
    std::string sql;
    std::vector<std::string> fields;  // read by name from the first row
  };
  // The export builds its IN lists as text; here the list is "1,2".
  const std::string ids = "1,2";
  const std::vector<Case> cases = {
      {"SELECT PUP FROM PARAMETR;", {"pup"}},
      {"SELECT * FROM URZAD;", {"kodlokal"}},
      {"SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR;", {"pupidharm", "pupidlistap", "puppoczatek"}},
      {"SELECT WNIOSEK.IDBENEF FROM WNIOSEK WHERE (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDHARM > "
       ":IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP > :IDLISTAP AND IDLISTAP != "
       "1000000)) GROUP BY WNIOSEK.IDBENEF;",
       {"idbenef"}},
      {"SELECT WNIOSEK.IDBENEF FROM WNIOSEK GROUP BY WNIOSEK.IDBENEF;", {"idbenef"}},
      {"SELECT * FROM WNIOSEK WHERE WNIOSEK.IDBENEF=:IDBENEF AND ((WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM "
       "WHERE IDHARM > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP > :IDLISTAP)));",
       {"idwniosek", "data"}},
      {"SELECT * FROM WNIOSEK WHERE IDBENEF=:IDBENEF;", {"idwniosek", "data"}},
      {"SELECT * FROM OSOBA WHERE IDOSOBA=:IDOSOBA;",
       {"idosoba", "nazwisko", "imie",    "imie2",   "pesel",  "nip",  "rodowe",   "ojciec", "matka",  "dataur",
        "mur",     "dowod",    "telefon", "plec",    "stan",   "lk",   "rachunek", "kasa",   "wojew",  "powiat",
        "gmina",   "poczta",   "kod",     "miasto",  "ulica",  "dom",  "lokal",    "kraj",   "wojewt", "powiatt",
        "gminat",  "pocztat",  "kodt",    "miastot", "ulicat", "domt", "lokalt",   "krajt",  "wojewp", "powiatp",
        "gminap",  "pocztap",  "kodp",    "miastop", "ulicap", "domp", "lokalp",   "krajp"}},
      {"SELECT IDNIEPELN FROM NIEPELN WHERE IDOSOBA=:IDOSOBA AND NIEPELNOD <= :OD AND NIEPELNDO >= :DO;",
       {"idniepeln"}},
      {"SELECT * FROM DZIECKO,OSOBA WHERE DZIECKO.IDOSOBA=OSOBA.IDOSOBA AND DZIECKO.IDWNIOSEK IN (" + ids +
           ") AND DZIECKO.IDOSOBA != :IDOSOBA;",
       {"idosoba", "nazwisko", "imie", "typ", "typ2", "info", "imie2", "rodowe", "dataur", "pesel"}},
      {"SELECT * FROM NIEPELN WHERE IDOSOBA=:IDOSOBA AND NIEPELNOD <= :OD AND NIEPELNDO >= :DO;",
       {"niepeln", "niepelnod", "niepelndo"}},
      {"SELECT * FROM HARM WHERE HARM.WYPLATA=1 AND HARM.IDWNIOSEK IN (" + ids +
           ") AND (HARM.IDHARM > :IDHARM OR HARM.IDLISTAP > :IDLISTAP) ORDER BY HARM.DATAM;",
       {"idharm", "idlistap", "datam", "dataw"}},
      {"SELECT * FROM HARM WHERE HARM.WYPLATA=1 AND HARM.IDWNIOSEK IN (" + ids + ") ORDER BY HARM.DATAM;",
       {"idharm", "idlistap", "datam", "dataw"}},
      {"SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARMX,OSOBA WHERE "
       "HARMX.IDOSOBA=OSOBA.IDOSOBA AND HARMX.IDHARM=:IDHARM GROUP BY HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,"
       "OSOBA.NAZWISKO;",
       {"ile", "idosoba", "kods", "imie", "nazwisko"}},
      {"SELECT * FROM ELEMENT WHERE IDSLOWNIK=5 AND KODS LIKE :KODS;", {"wartosc"}},
      {"SELECT * FROM ZDARZENIE WHERE ZDARZENIE.IDWNIOSEK IN (" + ids +
           ") AND ZDARZENIE.TYP < 20 AND ZDARZENIE.IDZDARZENIE IN (SELECT IDZDARZENIE FROM HARM WHERE (HARM.IDHARM > "
           ":IDHARM OR HARM.IDLISTAP > :IDLISTAP)) ORDER BY ZDARZENIE.IDZDARZENIE;",
       {"idzdarzenie", "typ"}},
      {"SELECT * FROM ZDARZENIE WHERE ZDARZENIE.IDWNIOSEK IN (" + ids +
           ") AND ZDARZENIE.TYP < 20 ORDER BY ZDARZENIE.IDZDARZENIE;",
       {"idzdarzenie", "typ"}},
      {"SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARMX,OSOBA,HARM WHERE "
       "HARMX.IDOSOBA=OSOBA.IDOSOBA AND HARMX.IDHARM=HARM.IDHARM AND HARM.IDZDARZENIE=:IDZDARZENIE GROUP BY "
       "HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO;",
       {"ile", "idosoba", "kods", "imie", "nazwisko"}},
      {"SELECT MIN(HARM.DATAM) AS DATAP FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND HARM.IDHARM IN (SELECT "
       "IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);",
       {"datap"}},
      {"SELECT MAX(HARM.DATAM) AS DATAK FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND HARM.IDHARM IN (SELECT "
       "IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);",
       {"datak"}},
      {"SELECT IDHARM FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND WYPLATA != 1;", {"idharm"}},
      {"SELECT HARM.IDHARM,HARM.IDLISTAP FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND HARM.IDHARM IN (SELECT "
       "IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);",
       {"idharm", "idlistap"}},
  };
  // A single transaction serves every query of the loop.
  FbTransaction transaction(&db.connection());
  FbQuery query;
  query.setDatabase(&db.connection());
  query.setTransaction(&transaction);
  transaction.start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    query.setSQL(c.sql);
    // Parameters as the export sets them: dates and codes as text, the rest as integers.
    for (int i = 0; i < query.paramCount(); ++i) {
      const std::string& name = query.paramName(i);
      if (name == "OD" || name == "DO") {
        query.setParamAsString(i, "2024-01-10");
      } else if (name == "KODS") {
        query.setParamAsString(i, "ZR");
      } else {
        // IDOSOBA is 1 for the OSOBA select, the only case listing more than 20 fields, so the
        // recipient's row is read. It is 2 in every other case.
        query.setParamAsInteger(i, name == "IDOSOBA" && c.fields.size() > 20 ? 1 : (name == "IDOSOBA" ? 2 : 0));
      }
    }
    query.open();
    // A non-negative index means the result set exposes a field with that lower-case name.
    for (const std::string& field : c.fields) EXPECT_GE(query.fieldIndex(field), 0) << field;
  }

  // The procedure must exist and accept three integer parameters. execSQL runs it without opening
  // a result set.
  query.setSQL("EXECUTE PROCEDURE UPDATE_PARAMETR_PUP(:A, :B, :C)");
  query.setParamAsInteger(0, 1);
  query.setParamAsInteger(1, 2);
  query.setParamAsInteger(2, 3);
  query.execSQL();
}

}  // namespace
}  // namespace brelunt
