/*
 * Checks the demo-data generator against scratch Firebird databases. The suite fixture fills one
 * shared database once, with 30 recipients and seed 42. Its tests then query it through the rows
 * and count helpers: table counts against the returned tallies, references between tables, code
 * ranges, at least one row for each listed case, and single-byte storage of Polish letters. The
 * fixture's tests only read, so their order does not matter. The standalone tests each build their
 * own database to check seed determinism, stored settings, and the rejection of a malformed day.
 */
#include "db/DemoData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "tests/support/TestDatabase.h"
#include "util/CodePage1250.h"
#include "util/Utf8.h"

namespace brelunt {
namespace {

using test::TestDatabase;

// Later checks compare dates against the literals DATE '2025-06-15' and DATE '2025-06-01', the
// first of this month, so changing this day means changing those literals too.
const char* const kToday = "2025-06-15";
// The shared fill uses this count, and RowsReferToEachOther expects exactly this many distinct
// application owners. The case test expects every listed case to appear with this count and seed
// 42.
const int kRecipients = 30;

// These are the tables every non-empty fill is expected to populate. The count test iterates over
// them, and the seed test uses them to dump whole tables for comparison.
const char* const kTables[] = {"PARAMETR", "URZAD",     "WNIOSEK", "OSOBA", "DZIECKO",
                               "NIEPELN",  "ZDARZENIE", "HARM",    "HARMX", "ELEMENT"};

// Tests that need other values start from these settings and override single fields, as the last
// two tests do.
DemoDataSettings settings(std::uint64_t seed) {
  DemoDataSettings s;
  s.seed = seed;
  s.today = kToday;
  s.recipientsPerTransaction = 7;  // several commits even in a small database
  return s;
}

// Rows of a statement, each as its fields' texts joined by "|" (NULL as "<null>").
std::vector<std::string> rows(FbDatabase& db, const std::string& sql) {
  // Each call opens its own transaction and commits it before returning, so it sees everything
  // committed earlier and leaves nothing open between helper calls.
  FbTransaction transaction(&db);
  transaction.start();
  FbQuery query;
  query.setDatabase(&db);
  query.setTransaction(&transaction);
  query.setSQL(sql);
  query.open();
  std::vector<std::string> out;
  for (query.first(); !query.eof(); query.next()) {
    std::string row;
    for (int i = 0; i < query.fieldCount(); ++i) {
      if (i > 0) row += "|";
      // For example, the PARAMETR query of the default fill yields the single row "1|0|0|0".
      row += query.fieldIsNull(i) ? "<null>" : query.fieldAsText(i);
    }
    out.push_back(row);
  }
  query.close();
  transaction.commit();
  return out;
}

// This helper is meant for single-column aggregates such as COUNT(*), because std::stoll reads
// only the leading number of the joined row text.
long long count(FbDatabase& db, const std::string& sql) {
  const std::vector<std::string> result = rows(db, sql);
  // Throwing makes a statement that returns no rows, or several, fail the test visibly instead of
  // reading a missing element.
  if (result.size() != 1) throw std::runtime_error("not one row: " + sql);
  return std::stoll(result[0]);
}

// The database and its fill are built once per suite and shared by every TEST_F test. counts_
// keeps the tallies that fill returned, so they can be compared with the tables.
class DemoDataTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    db_ = new TestDatabase();
    // Seed 42 fixes the generated content that all the fixture's tests inspect.
    counts_ = DemoData(db_->connection(), settings(42)).fill(kRecipients);
  }
  // The pointer is reset after deletion, so a later setup of the suite starts from nullptr.
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  static FbDatabase& db() { return db_->connection(); }

  static TestDatabase* db_;
  static DemoDataCounts counts_;
};

TestDatabase* DemoDataTest::db_ = nullptr;
DemoDataCounts DemoDataTest::counts_;

// Each table must hold rows, and each counted table must match its field in counts_. With settings
// left at their defaults, PARAMETR is expected to hold PUP 1 and zero positions, and URZAD the
// code SR2611.
TEST_F(DemoDataTest, EveryTableHoldsRowsAndTheCountsMatch) {
  for (const char* table : kTables) {
    EXPECT_GT(count(db(), std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM OSOBA"), counts_.persons);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM WNIOSEK"), counts_.applications);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM DZIECKO"), counts_.links);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM NIEPELN"), counts_.disabilities);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM ZDARZENIE"), counts_.decisions);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM HARM"), counts_.scheduleRows);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM HARMX"), counts_.amounts);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM ELEMENT"), counts_.dictionary);

  EXPECT_EQ(rows(db(), "SELECT PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK FROM PARAMETR"),
            std::vector<std::string>{"1|0|0|0"});
  EXPECT_EQ(rows(db(), "SELECT TRIM(KODLOKAL) FROM URZAD"), std::vector<std::string>{"SR2611"});
}

// Each query counts rows whose reference has no target, so every result must be zero. HARM rows
// must match a decision of the same application, not just any decision.
TEST_F(DemoDataTest, RowsReferToEachOther) {
  EXPECT_EQ(count(db(), "SELECT COUNT(DISTINCT IDBENEF) FROM WNIOSEK"), kRecipients);
  const char* const orphans[] = {
      "SELECT COUNT(*) FROM WNIOSEK W WHERE IDBENEF IS NULL "
      "OR NOT EXISTS (SELECT 1 FROM OSOBA O WHERE O.IDOSOBA = W.IDBENEF)",
      "SELECT COUNT(*) FROM DZIECKO D WHERE NOT EXISTS (SELECT 1 FROM OSOBA O WHERE O.IDOSOBA = D.IDOSOBA) "
      "OR NOT EXISTS (SELECT 1 FROM WNIOSEK W WHERE W.IDWNIOSEK = D.IDWNIOSEK)",
      "SELECT COUNT(*) FROM NIEPELN N WHERE NOT EXISTS (SELECT 1 FROM OSOBA O WHERE O.IDOSOBA = N.IDOSOBA)",
      "SELECT COUNT(*) FROM ZDARZENIE Z WHERE NOT EXISTS (SELECT 1 FROM WNIOSEK W WHERE W.IDWNIOSEK = Z.IDWNIOSEK)",
      "SELECT COUNT(*) FROM HARM H WHERE NOT EXISTS (SELECT 1 FROM ZDARZENIE Z WHERE Z.IDZDARZENIE = H.IDZDARZENIE "
      "AND Z.IDWNIOSEK = H.IDWNIOSEK)",
      "SELECT COUNT(*) FROM HARMX X WHERE NOT EXISTS (SELECT 1 FROM HARM H WHERE H.IDHARM = X.IDHARM) "
      "OR NOT EXISTS (SELECT 1 FROM OSOBA O WHERE O.IDOSOBA = X.IDOSOBA)",
      // Every application lists its recipient's family, and every recipient has a granting decision.
      "SELECT COUNT(*) FROM WNIOSEK W WHERE NOT EXISTS (SELECT 1 FROM DZIECKO D WHERE D.IDWNIOSEK = W.IDWNIOSEK) "
      "OR NOT EXISTS (SELECT 1 FROM ZDARZENIE Z WHERE Z.IDWNIOSEK = W.IDWNIOSEK AND Z.TYP = 1)",
  };
  for (const char* sql : orphans) EXPECT_EQ(count(db(), sql), 0) << sql;
}

// Each query counts rows outside their allowed values, so every result must be zero. WYPLATA 1
// must coincide with DATAM on or before the first of today's month, a positive IDLISTAP and a
// payment day; WYPLATA 0 must coincide with later months and none of those.
TEST_F(DemoDataTest, CodesLieWithinTheirRanges) {
  const char* const outside[] = {
      "SELECT COUNT(*) FROM OSOBA WHERE PLEC IS NULL OR PLEC NOT IN (1, 2)",
      "SELECT COUNT(*) FROM OSOBA WHERE KASA NOT IN (0, 1, 2, 3)",
      "SELECT COUNT(*) FROM OSOBA WHERE STAN NOT BETWEEN 0 AND 12",
      "SELECT COUNT(*) FROM OSOBA WHERE CHAR_LENGTH(TRIM(PESEL)) NOT IN (0, 11)",
      "SELECT COUNT(*) FROM OSOBA WHERE KOD IS NOT NULL AND CHAR_LENGTH(TRIM(KOD)) NOT IN (0, 5, 6, 7)",
      "SELECT COUNT(*) FROM DZIECKO WHERE TYP IS NULL OR TYP NOT IN (0, 1, 2, 3, 4)",
      "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 3 AND TYP2 NOT BETWEEN 301 AND 321",
      "SELECT COUNT(*) FROM NIEPELN WHERE NIEPELN NOT BETWEEN 1 AND 5",
      "SELECT COUNT(*) FROM NIEPELN WHERE NIEPELNOD IS NULL OR NIEPELNDO IS NULL OR NIEPELNOD > NIEPELNDO",
      "SELECT COUNT(*) FROM ZDARZENIE WHERE TYP IS NULL OR TYP NOT IN (1, 3, 5, 16, 18, 19, 20, 22, 31)",
      "SELECT COUNT(*) FROM HARM WHERE WYPLATA IS NULL OR WYPLATA NOT IN (0, 1)",
      "SELECT COUNT(*) FROM HARM WHERE EXTRACT(DAY FROM DATAM) <> 1",
      // Paid up to this month, with a payment list and a payment day; later months not yet.
      "SELECT COUNT(*) FROM HARM WHERE WYPLATA = 1 AND (DATAM > DATE '2025-06-01' OR DATAW IS NULL OR IDLISTAP IS NULL "
      "OR IDLISTAP <= 0)",
      "SELECT COUNT(*) FROM HARM WHERE WYPLATA = 0 AND (DATAM <= DATE '2025-06-01' OR DATAW IS NOT NULL "
      "OR IDLISTAP > 0)",
      "SELECT COUNT(*) FROM HARMX WHERE KODS <> 'FA' AND NOT EXISTS "
      "(SELECT 1 FROM ELEMENT E WHERE E.IDSLOWNIK = 5 AND E.KODS = HARMX.KODS)",
      "SELECT COUNT(*) FROM HARMX WHERE KWOTA IS NULL OR KWOTA = 0",
  };
  // This counts pairs of schedule rows of one decision where the later month has the smaller
  // IDHARM. Any such pair means identifiers do not rise with the months.
  for (const char* sql : outside) EXPECT_EQ(count(db(), sql), 0) << sql;

  // Schedule identifiers rise with the schedule rows of each decision.
  EXPECT_EQ(count(db(),
                  "SELECT COUNT(*) FROM HARM A JOIN HARM B ON A.IDZDARZENIE = B.IDZDARZENIE "
                  "AND A.DATAM < B.DATAM AND A.IDHARM > B.IDHARM"),
            0);
}

// Each case is a kind of row that some element or branch of the export needs.
TEST_F(DemoDataTest, SmallDatabaseHoldsEveryCaseTheExportDistinguishes) {
  // The map is keyed by case name, so a failing expectation reports which case is absent. The
  // marital-status case matches recipients whose status is NULL, 0 or 12, or belongs to the set
  // the first two cases list for the other sex.
  const std::map<std::string, std::string> cases = {
      {"man with a man's marital status", "SELECT COUNT(*) FROM OSOBA WHERE PLEC = 1 AND STAN IN (2, 3, 5, 8, 9, 11)"},
      {"woman with a woman's marital status",
       "SELECT COUNT(*) FROM OSOBA WHERE PLEC = 2 AND STAN IN (1, 4, 6, 7, 10, 11)"},
      {"marital status the table lacks",
       "SELECT COUNT(*) FROM WNIOSEK W JOIN OSOBA O ON O.IDOSOBA = W.IDBENEF WHERE O.STAN IS NULL "
       "OR O.STAN IN (0, 12) OR O.PLEC = 1 AND O.STAN IN (1, 4, 6, 7, 10) OR O.PLEC = 2 AND O.STAN IN (2, 3, 5, 8, 9)"},
      {"PESEL of eleven zeros", "SELECT COUNT(*) FROM OSOBA WHERE PESEL = '00000000000'"},
      {"PESEL missing", "SELECT COUNT(*) FROM OSOBA WHERE PESEL IS NULL OR TRIM(PESEL) = ''"},
      {"birth date missing", "SELECT COUNT(*) FROM OSOBA WHERE DATAUR IS NULL"},
      {"identity card", "SELECT COUNT(*) FROM OSOBA WHERE DOWOD IS NOT NULL"},
      {"tax id", "SELECT COUNT(*) FROM OSOBA WHERE NIP IS NOT NULL"},
      {"second name", "SELECT COUNT(*) FROM OSOBA WHERE TRIM(IMIE2) <> ''"},
      {"maiden name", "SELECT COUNT(*) FROM OSOBA WHERE RODOWE IS NOT NULL"},
      {"account with blanks", "SELECT COUNT(*) FROM OSOBA WHERE TRIM(LK) <> '' AND RACHUNEK LIKE '% %'"},
      {"account without check digits", "SELECT COUNT(*) FROM OSOBA WHERE TRIM(LK) = '' AND RACHUNEK IS NOT NULL"},
      {"payment by bank", "SELECT COUNT(*) FROM OSOBA WHERE KASA = 0"},
      {"payment at the desk", "SELECT COUNT(*) FROM OSOBA WHERE KASA = 1"},
      {"payment by post", "SELECT COUNT(*) FROM OSOBA WHERE KASA = 2"},
      {"registered address", "SELECT COUNT(*) FROM OSOBA WHERE CHAR_LENGTH(TRIM(KOD)) = 6 AND TRIM(DOM) <> ''"},
      {"registered address incomplete",
       "SELECT COUNT(*) FROM WNIOSEK W JOIN OSOBA O ON O.IDOSOBA = W.IDBENEF WHERE O.MIASTO IS NULL "
       "OR CHAR_LENGTH(TRIM(O.KOD)) <> 6 OR TRIM(O.DOM) = ''"},
      {"temporary address", "SELECT COUNT(*) FROM OSOBA WHERE MIASTOT IS NOT NULL"},
      {"residence address", "SELECT COUNT(*) FROM OSOBA WHERE MIASTOP IS NOT NULL"},
      {"address without street", "SELECT COUNT(*) FROM OSOBA WHERE MIASTO IS NOT NULL AND ULICA IS NULL"},
      {"flat number", "SELECT COUNT(*) FROM OSOBA WHERE LOKAL IS NOT NULL"},
      {"country missing",
       "SELECT COUNT(*) FROM OSOBA WHERE MIASTO IS NOT NULL AND KRAJ IS NULL OR "
       "MIASTOT IS NOT NULL AND KRAJT IS NULL OR MIASTOP IS NOT NULL AND KRAJP IS NULL"},
      {"several applications",
       "SELECT COUNT(*) FROM (SELECT IDBENEF FROM WNIOSEK GROUP BY IDBENEF HAVING COUNT(*) > 1)"},
      {"child", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 0 AND INFO IS NULL AND TYP2 <> 2"},
      {"child under legal care", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 0 AND INFO IS NULL AND TYP2 = 2"},
      {"child with a note", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 0 AND INFO IS NOT NULL"},
      {"spouse", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 1"},
      {"spouse with a note", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 1 AND INFO IS NOT NULL"},
      {"other relative", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 3"},
      {"member of another kind", "SELECT COUNT(*) FROM DZIECKO WHERE TYP = 2"},
      {"recipient on his own application",
       "SELECT COUNT(*) FROM DZIECKO D JOIN WNIOSEK W ON W.IDWNIOSEK = D.IDWNIOSEK WHERE D.IDOSOBA = W.IDBENEF"},
      {"recipient's disability in force",
       "SELECT COUNT(*) FROM NIEPELN N JOIN WNIOSEK W ON W.IDBENEF = N.IDOSOBA "
       "WHERE N.NIEPELNOD <= DATE '2025-06-15' AND N.NIEPELNDO >= DATE '2025-06-15'"},
      {"disability ended", "SELECT COUNT(*) FROM NIEPELN WHERE NIEPELNDO < DATE '2025-06-15'"},
      {"disability open", "SELECT COUNT(*) FROM NIEPELN WHERE NIEPELNDO = DATE '3000-01-01'"},
      {"member's disability", "SELECT COUNT(*) FROM NIEPELN N WHERE N.IDOSOBA NOT IN (SELECT IDBENEF FROM WNIOSEK)"},
      {"granting decision", "SELECT COUNT(*) FROM ZDARZENIE WHERE TYP = 1"},
      {"stopped", "SELECT COUNT(*) FROM ZDARZENIE WHERE TYP IN (3, 18)"},
      {"restored", "SELECT COUNT(*) FROM ZDARZENIE WHERE TYP IN (5, 19)"},
      {"changed", "SELECT COUNT(*) FROM ZDARZENIE WHERE TYP = 16"},
      {"bookkeeping kind", "SELECT COUNT(*) FROM ZDARZENIE WHERE TYP >= 20"},
      {"paid", "SELECT COUNT(*) FROM HARM WHERE WYPLATA = 1"},
      {"not yet paid", "SELECT COUNT(*) FROM HARM WHERE WYPLATA = 0"},
      {"payment list 1000000", "SELECT COUNT(*) FROM HARM WHERE IDLISTAP = 1000000"},
      {"amount for a family member",
       "SELECT COUNT(*) FROM HARMX X WHERE X.IDOSOBA NOT IN (SELECT IDBENEF FROM WNIOSEK)"},
      {"negative amount", "SELECT COUNT(*) FROM HARMX WHERE KWOTA < 0"},
      {"code without a name", "SELECT COUNT(*) FROM HARMX WHERE KODS = 'FA'"},
      {"entry of another dictionary", "SELECT COUNT(*) FROM ELEMENT WHERE IDSLOWNIK <> 5"},
  };
  // Each case must occur at least once in the shared fill.
  for (const auto& [name, sql] : cases) EXPECT_GT(count(db(), sql), 0) << name;

  // 'FA' appears among the HARMX codes but not in dictionary 5, while ZR, DZ and DO appear there
  // exactly once. A lookup by code therefore finds either one name or none.
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM ELEMENT WHERE IDSLOWNIK = 5 AND KODS = 'FA'"), 0);
  for (const char* code : {"ZR", "DZ", "DO"}) {
    EXPECT_EQ(count(db(), std::string("SELECT COUNT(*) FROM ELEMENT WHERE IDSLOWNIK = 5 AND KODS = '") + code + "'"), 1)
        << code;
  }
}

// Equal octet and character lengths of every surname mean each character occupies one byte in the
// database.
TEST_F(DemoDataTest, PolishLettersAreStoredInCodePage1250AndReadBackAsUtf8) {
  // One byte a character in the database.
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM OSOBA WHERE OCTET_LENGTH(NAZWISKO) <> CHAR_LENGTH(NAZWISKO)"), 0);
  // The dictionary name is 25 bytes and 25 characters long, and its first byte is 156.
  EXPECT_EQ(rows(db(),
                 "SELECT OCTET_LENGTH(WARTOSC), CHAR_LENGTH(WARTOSC), ASCII_VAL(WARTOSC), WARTOSC "
                 "FROM ELEMENT WHERE IDSLOWNIK = 5 AND KODS = 'SP'"),
            std::vector<std::string>{"25|25|156|świadczenie pielęgnacyjne"});  // ś is 0x9C in code page 1250

  // The surnames come back as UTF-8, some of them with Polish letters, and as long as stored.
  const std::vector<std::string> names = rows(db(), "SELECT NAZWISKO, OCTET_LENGTH(NAZWISKO) FROM OSOBA");
  // polish counts surnames whose UTF-8 form is longer than their stored form. For example, a
  // six-letter surname with one Polish letter is stored in 6 bytes and read back in 7.
  int polish = 0;
  for (const std::string& row : names) {
    // Each row is "surname|octet length", split at the first "|". This assumes no surname contains
    // "|".
    const std::string name = row.substr(0, row.find('|'));
    const std::size_t stored = std::stoul(row.substr(row.find('|') + 1));
    // Since each stored character is one byte, the surname's character count in UTF-8 must equal
    // the stored octet count. Converting to code page 1250 and back must also reproduce the
    // surname.
    EXPECT_EQ(Utf8::length(name), stored) << name;
    EXPECT_EQ(CodePage1250::toUtf8(CodePage1250::fromUtf8(name)), name);
    if (name.size() > stored) ++polish;
  }
  EXPECT_GT(polish, 0);
}

// Each dump builds a fresh database with 12 recipients and sorts each table's rows, so the order
// the server returns them in does not matter. The same seed must reproduce every table, and seed 6
// must change at least OSOBA and HARM.
TEST(DemoData, SameSeedGivesTheSameRowsAndAnotherSeedOthers) {
  auto dump = [](std::uint64_t seed) {
    TestDatabase db;
    DemoData(db.connection(), settings(seed)).fill(12);
    std::map<std::string, std::vector<std::string>> tables;
    for (const char* table : kTables) {
      std::vector<std::string> r = rows(db.connection(), std::string("SELECT * FROM ") + table);
      std::sort(r.begin(), r.end());
      tables[table] = r;
    }
    return tables;
  };
  const auto first = dump(5);
  const auto again = dump(5);
  const auto other = dump(6);
  for (const char* table : kTables) EXPECT_EQ(first.at(table), again.at(table)) << table;
  EXPECT_NE(first.at("OSOBA"), other.at("OSOBA"));
  EXPECT_NE(first.at("HARM"), other.at("HARM"));
}

// With exchangeEnabled false, PUP is expected to be 0 instead of the default fill's 1. fill(0)
// still writes PARAMETR, URZAD and the dictionary, but no persons or applications.
TEST(DemoData, StoresTheGivenExportPositionAndOfficeCode) {
  TestDatabase db;
  DemoDataSettings s = settings(1);
  s.officeCode = "SR0042";
  s.exchangeEnabled = false;
  s.pupIdHarm = 17;
  s.pupIdListaP = 230;
  s.pupPoczatek = 5;
  const DemoDataCounts counts = DemoData(db.connection(), s).fill(0);
  EXPECT_EQ(counts.persons, 0);
  EXPECT_EQ(rows(db.connection(), "SELECT PUP, PUPIDHARM, PUPIDLISTAP, PUPPOCZATEK FROM PARAMETR"),
            std::vector<std::string>{"0|17|230|5"});
  EXPECT_EQ(rows(db.connection(), "SELECT TRIM(KODLOKAL) FROM URZAD"), std::vector<std::string>{"SR0042"});
  EXPECT_EQ(count(db.connection(), "SELECT COUNT(*) FROM WNIOSEK"), 0);
  EXPECT_GT(count(db.connection(), "SELECT COUNT(*) FROM ELEMENT"), 0);
}

// The day must be written as in kToday. "15.06.2025" makes fill throw std::invalid_argument, and
// PARAMETR stays empty, so nothing from the failed fill remains committed.
TEST(DemoData, RejectsAnUnreadableDay) {
  TestDatabase db;
  DemoDataSettings s = settings(1);
  s.today = "15.06.2025";
  EXPECT_THROW(DemoData(db.connection(), s).fill(1), std::invalid_argument);
  EXPECT_EQ(count(db.connection(), "SELECT COUNT(*) FROM PARAMETR"), 0);
}

}  // namespace
}  // namespace brelunt
