// The export reads the database as it was at one moment, while clerks go on committing: rows that
// arrive during a run are left to the next run, and none is lost between the two.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbTransaction.h"
#include "db/SchemaScript.h"
#include "tests/export/ExportHarness.h"

namespace brelunt {
namespace {

using test::ExportHarness;
using test::ExportPosition;
using test::TempFolder;
using test::TestDatabase;

// The ids of the persons in the data files of the last run.
std::set<int> writtenPersons(const ExportHarness& h) {
  static const std::regex id("\t\t\t<IdWSystDziedzinowym>(\\d+)</IdWSystDziedzinowym>\r\n");
  std::set<int> ids;
  for (const std::string& name : h.dataFiles()) {
    const std::string text = h.dataFile(name);
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) ids.insert(std::stoi((*it)[1]));
  }
  return ids;
}

void clearDataFolder(const ExportHarness& h) {
  for (const std::string& name : h.dataFiles()) std::filesystem::remove(h.dataFolder() + name);
}

// 300 recipients with one paid schedule row each (IDHARM = the person's id) and recipient 301
// without any. While the 10th person is written, another connection commits three paid rows: for
// person 5 (written already), for person 301 (not selected) and for person 200 (selected, not
// written yet). The run stores the marks of what it read; the next incremental run takes the three.
void rowsCommittedMidRunGoToTheNextRun(TestDatabase::Mode mode) {
  ExportHarness h(mode);
  h.addRecipients(1, 301);
  h.db.exec(
      "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP, WYPLATA, DATAM) "
      "SELECT IDWNIOSEK, IDWNIOSEK, 0, 1, '2026-01-01' FROM WNIOSEK WHERE IDWNIOSEK <= 300;");
  h.writeIni(h.configured("MaksymalnaLiczbaObiektow=1000\n"));

  bool committed = false;
  h.ui.onProgress = [&](const ProgressRequest& request) {
    if (request.position != 10) return;
    FbDatabase clerk;
    clerk.setDatabaseName(h.db.name());
    clerk.setParams(h.db.connectionParams());
    clerk.connect();
    SchemaScript::run(
        clerk,
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP, WYPLATA, DATAM) VALUES (5001, 5, 0, 1, '2026-02-01');"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP, WYPLATA, DATAM) VALUES (5002, 301, 0, 1, '2026-02-01');"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP, WYPLATA, DATAM) VALUES (5003, 200, 0, 1, '2026-02-01');");
    clerk.disconnect();
    committed = true;
  };
  h.run();
  ASSERT_TRUE(committed);
  EXPECT_TRUE(h.ui.messageTexts().empty());
  const std::set<int> first = writtenPersons(h);
  EXPECT_EQ(first.size(), 300u);
  EXPECT_EQ(first.count(301), 0u);
  EXPECT_EQ(h.position(), (ExportPosition{300, 0, 302}));

  h.ui.onProgress = nullptr;
  h.ui.shown.clear();
  clearDataFolder(h);
  h.run();
  EXPECT_TRUE(h.ui.messageTexts().empty());
  EXPECT_EQ(writtenPersons(h), (std::set<int>{5, 200, 301}));
  EXPECT_EQ(h.position(), (ExportPosition{5003, 0, 5}));
}

TEST(ExportSnapshotTest, RowsCommittedMidRunGoToTheNextRunEmbedded) {
  rowsCommittedMidRunGoToTheNextRun(TestDatabase::Mode::Embedded);
}

TEST(ExportSnapshotTest, RowsCommittedMidRunGoToTheNextRunThroughTheServer) {
  if (!TestDatabase::serverAvailable()) GTEST_SKIP() << "no test server";
  rowsCommittedMidRunGoToTheNextRun(TestDatabase::Mode::Server);
}

}  // namespace
}  // namespace brelunt
