// The export runs a few statements in a form whose plan cannot go wrong on a database whose index
// statistics are stale. Each must give the rows of the statement it stands for, in the same order:
// both are run here side by side on a demo database, for every recipient, application and decision
// it holds, and for export positions at the start, in the middle and at the end of its schedule.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "db/DemoData.h"
#include "tests/support/TestDatabase.h"

namespace brelunt {
namespace {

using test::TestDatabase;

using Rows = std::vector<std::vector<std::string>>;
using Binder = std::function<void(FbQuery&)>;

// One demo database is shared by the whole suite, and each test gets its own transaction on it.
class StatementRewriteTest : public ::testing::Test {
protected:
  // A fixed seed and today make the data the same on every run, and stale statistics recreate the
  // condition the rewritten statements are meant to withstand.
  static void SetUpTestSuite() {
    db_ = new TestDatabase();
    DemoDataSettings settings;
    settings.seed = 7;
    settings.today = "2024-06-15";
    settings.staleStatistics = true;
    DemoData(db_->connection(), settings).fill(60);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // The transaction is started before any query, since rows() binds every query to it.
  void SetUp() override {
    transaction_.setDefaultDatabase(&db_->connection());
    transaction_.start();
  }

  // Parameters are bound before open(). Every field is read as text and NULL as "<null>", so NULL
  // and an empty string differ. Row order is kept, so comparing two results checks their order as
  // well.
  Rows rows(const std::string& sql, const Binder& bind) {
    FbQuery query;
    query.setDatabase(&db_->connection());
    query.setTransaction(&transaction_);
    query.setSQL(sql);
    bind(query);
    query.open();
    Rows result;
    for (; !query.eof(); query.next()) {
      std::vector<std::string> row;
      for (int i = 0; i < query.fieldCount(); ++i)
        row.push_back(query.fieldIsNull(i) ? "<null>" : query.fieldAsText(i));
      result.push_back(row);
    }
    return result;
  }

  // Runs with no parameters and parses only the first column of each row.
  std::vector<int> integers(const std::string& sql) {
    std::vector<int> values;
    for (const auto& row : rows(sql, [](FbQuery&) {})) values.push_back(std::stoi(row.at(0)));
    return values;
  }

  // The application ids of each recipient, joined as the export joins them.
  std::vector<std::string> applicationLists() {
    std::vector<std::string> lists;
    for (int recipient : integers("SELECT DISTINCT IDBENEF FROM WNIOSEK ORDER BY 1")) {
      std::string ids;
      for (int id : integers("SELECT IDWNIOSEK FROM WNIOSEK WHERE IDBENEF=" + std::to_string(recipient))) {
        if (!ids.empty()) ids += ',';
        ids += std::to_string(id);
      }
      lists.push_back(ids);
    }
    return lists;
  }

  // Export positions: before the schedule, in its middle, and at its end.
  std::vector<std::pair<int, int>> positions() {
    // The list 1000000 is ignored, so the middle and end positions come from real payment lists.
    // For example, maxima 901 and 45 give {0,0}, {450,22} and {901,45}.
    const Rows max = rows("SELECT MAX(IDHARM), MAX(IDLISTAP) FROM HARM WHERE IDLISTAP <> 1000000", [](FbQuery&) {});
    const int harm = std::stoi(max.at(0).at(0));
    const int list = std::stoi(max.at(0).at(1));
    return {{0, 0}, {harm / 2, list / 2}, {harm, list}};
  }

  static TestDatabase* db_;
  FbTransaction transaction_;
};

TestDatabase* StatementRewriteTest::db_ = nullptr;

// Values are bound by position in the order the parameters appear in the SQL; for the application
// statement {id, harm, list} fill :IDBENEF, :IDHARM and :IDLISTAP.
Binder integersAt(std::vector<int> values) {
  return [values](FbQuery& query) {
    for (std::size_t i = 0; i < values.size(); ++i) query.setParamAsInteger(static_cast<int>(i), values[i]);
  };
}

// The rewrites add +0 to the compared column, which turns it into an expression so the optimizer
// cannot use that column's index. The recipient statement excludes the list 1000000, but the
// application statement does not.
TEST_F(StatementRewriteTest, SelectionGivesTheSameRecipientsAndApplications) {
  const std::string recipients =
      "SELECT WNIOSEK.IDBENEF FROM WNIOSEK WHERE (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE "
      "IDHARM > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP > :IDLISTAP AND "
      "IDLISTAP != 1000000)) GROUP BY WNIOSEK.IDBENEF;";
  const std::string recipientsRewritten =
      "SELECT WNIOSEK.IDBENEF FROM WNIOSEK WHERE (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE "
      "IDHARM+0 > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP+0 > :IDLISTAP AND "
      "IDLISTAP != 1000000)) GROUP BY WNIOSEK.IDBENEF;";
  const std::string applications =
      "SELECT * FROM WNIOSEK WHERE WNIOSEK.IDBENEF=:IDBENEF AND ((WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM "
      "HARM WHERE IDHARM > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP > "
      ":IDLISTAP)));";
  const std::string applicationsRewritten =
      "SELECT * FROM WNIOSEK WHERE WNIOSEK.IDBENEF=:IDBENEF AND ((WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM "
      "HARM WHERE IDHARM+0 > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP+0 > "
      ":IDLISTAP)));";
  int nonEmpty = 0;
  for (const auto& [harm, list] : positions()) {
    SCOPED_TRACE(std::to_string(harm) + " " + std::to_string(list));
    const Rows expected = rows(recipients, integersAt({harm, list}));
    EXPECT_EQ(rows(recipientsRewritten, integersAt({harm, list})), expected);
    for (const auto& recipient : expected) {
      const int id = std::stoi(recipient.at(0));
      const Rows wanted = rows(applications, integersAt({id, harm, list}));
      // Counts recipient and position pairs that have applications, so the final check fails if
      // the comparisons only ever matched empty results.
      nonEmpty += !wanted.empty();
      EXPECT_EQ(rows(applicationsRewritten, integersAt({id, harm, list})), wanted) << id;
    }
  }
  EXPECT_GT(nonEmpty, 60);  // the data holds what the comparison needs
}

TEST_F(StatementRewriteTest, PaidRowsAndDecisionsComeAlikeAndInTheSameOrder) {
  // The application ids are spliced into the IN list as text, and both forms sort by DATAM, so the
  // rewrite may only change the comparisons.
  const std::string paid = "SELECT * FROM HARM WHERE HARM.WYPLATA=1 AND HARM.IDWNIOSEK IN (";
  const std::string paidTail = ") AND (HARM.IDHARM > :IDHARM OR HARM.IDLISTAP > :IDLISTAP) ORDER BY HARM.DATAM;";
  const std::string paidTailRewritten =
      ") AND (HARM.IDHARM+0 > :IDHARM OR HARM.IDLISTAP+0 > :IDLISTAP) ORDER BY HARM.DATAM;";
  const std::string decisions = "SELECT * FROM ZDARZENIE WHERE ZDARZENIE.IDWNIOSEK IN (";
  const std::string decisionsTailP =
      ") AND ZDARZENIE.TYP < 20 AND ZDARZENIE.IDZDARZENIE IN (SELECT IDZDARZENIE FROM HARM WHERE "
      "(HARM.IDHARM > :IDHARM OR HARM.IDLISTAP > :IDLISTAP)) ORDER BY ZDARZENIE.IDZDARZENIE;";
  const std::string decisionsTailPRewritten =
      ") AND ZDARZENIE.TYP < 20 AND ZDARZENIE.IDZDARZENIE IN (SELECT IDZDARZENIE FROM HARM WHERE "
      "(HARM.IDHARM+0 > :IDHARM OR HARM.IDLISTAP+0 > :IDLISTAP)) ORDER BY ZDARZENIE.IDZDARZENIE+0;";
  const std::string decisionsTailC = ") AND ZDARZENIE.TYP < 20 ORDER BY ZDARZENIE.IDZDARZENIE;";
  const std::string decisionsTailCRewritten = ") AND ZDARZENIE.TYP < 20 ORDER BY ZDARZENIE.IDZDARZENIE+0;";
  int several = 0;
  for (const std::string& ids : applicationLists()) {
    SCOPED_TRACE(ids);
    const Rows all = rows(decisions + ids + decisionsTailC, [](FbQuery&) {});
    // Only lists with more than one decision actually test ordering; at least eleven are required.
    several += all.size() > 1;
    EXPECT_EQ(rows(decisions + ids + decisionsTailCRewritten, [](FbQuery&) {}), all);
    for (const auto& [harm, list] : positions()) {
      EXPECT_EQ(rows(paid + ids + paidTailRewritten, integersAt({harm, list})),
                rows(paid + ids + paidTail, integersAt({harm, list})));
      EXPECT_EQ(rows(decisions + ids + decisionsTailPRewritten, integersAt({harm, list})),
                rows(decisions + ids + decisionsTailP, integersAt({harm, list})));
    }
  }
  EXPECT_GT(several, 10);
}

// The rewrite starts from HARM with left joins and keeps only rows whose OSOBA match exists, which
// must give the same groups as the inner joins, in the same order.
TEST_F(StatementRewriteTest, GrantedGroupsAreTheSameGroupsInTheSameOrder) {
  const std::string groups =
      "SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARMX,OSOBA,HARM "
      "WHERE HARMX.IDOSOBA=OSOBA.IDOSOBA AND HARMX.IDHARM=HARM.IDHARM AND HARM.IDZDARZENIE=:IDZDARZENIE "
      "GROUP BY HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO;";
  const std::string groupsRewritten =
      "SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARM "
      "LEFT JOIN HARMX ON HARMX.IDHARM=HARM.IDHARM LEFT JOIN OSOBA ON HARMX.IDOSOBA=OSOBA.IDOSOBA "
      "WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND OSOBA.IDOSOBA IS NOT NULL "
      "GROUP BY HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO;";
  // A schedule row without amounts, and an amount booked for a person who is not in OSOBA.
  db_->exec(
      "INSERT INTO HARM (IDHARM, IDZDARZENIE, WYPLATA) VALUES (900001, 1, 0);"
      "INSERT INTO HARMX (IDHARM, IDOSOBA, KODS, KWOTA) VALUES (900001, 999999, 'ZR', 10);");
  // Committing and starting again makes the following reads begin after the two inserts.
  transaction_.commit();
  transaction_.start();
  int several = 0;
  // Every decision is compared, and decisions with more than one group are counted so that the
  // group order is really exercised.
  for (int decision : integers("SELECT IDZDARZENIE FROM ZDARZENIE ORDER BY 1")) {
    const Rows expected = rows(groups, integersAt({decision}));
    several += expected.size() > 1;
    EXPECT_EQ(rows(groupsRewritten, integersAt({decision})), expected) << decision;
  }
  EXPECT_GT(several, 10);
}

}  // namespace
}  // namespace brelunt
