#include "export/RecipientSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/TFormPup.h"
#include "tests/export/ExportHarness.h"

namespace brelunt {
namespace {

using test::ExportHarness;
using test::TempFolder;

std::vector<std::string> split(const std::string& ids) {
  std::vector<std::string> parts;
  std::stringstream in(ids);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

// The recipients with their ApplicationIds as the steps give them, checked on the way: the count,
// the start on the first row, and IBQuery3 left on the last application of the list.
std::map<int, std::string> select(ExportHarness& h, TransferKind kind, int* count) {
  std::map<int, std::string> result;
  h.withForm([&](TFormPup& form) {
    form.Run.Kind = kind;
    form.ReadExportPosition();
    RecipientSelection selection(form);
    selection.SelectRecipients();
    *count = form.Run.RecipientCount;
    while (!form.IBQuery2.eof()) {
      const int id = QueryHelpers::FieldAsInteger(form.IBQuery2, "idbenef");
      selection.SelectApplications();
      const std::string ids = form.Run.ApplicationIds;
      EXPECT_EQ(ids.find(' '), std::string::npos);
      if (!ids.empty()) {
        EXPECT_EQ(QueryHelpers::FieldAsString(form.IBQuery3, "idwniosek"), split(ids).back()) << ids;
      }
      EXPECT_TRUE(result.emplace(id, ids).second) << "recipient " << id << " twice";
      form.IBQuery2.next();
    }
  });
  return result;
}

std::set<std::string> asSet(const std::string& ids) {
  const std::vector<std::string> parts = split(ids);
  return {parts.begin(), parts.end()};
}

class RecipientSelectionTest : public ::testing::Test {
protected:
  // Stored marks: PUPIDHARM 100, PUPIDLISTAP 50.
  void SetUp() override {
    h.db.exec(
        "UPDATE PARAMETR SET PUPIDHARM = 100, PUPIDLISTAP = 50;"
        "INSERT INTO OSOBA (IDOSOBA, PLEC) WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL "
        "SELECT I + 1 FROM N WHERE I < 7) SELECT I, 1 FROM N;"
        // 1: a schedule row beyond the mark by its id.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (11, 1);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (101, 11, 0);"
        // 2: beyond the mark only by the payment list 1000000.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (21, 2);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (90, 21, 1000000);"
        // 3: beyond by the payment list 60; a second application beyond only by the list 1000000,
        //    a third one not beyond at all.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (31, 3);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (50, 31, 60);"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (32, 3);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (60, 32, 1000000);"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (33, 3);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (70, 33, 40);"
        // 4: an application without schedule rows.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (41, 4);"
        // 5: a schedule row exactly at the marks.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (51, 5);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (100, 51, 50);"
        // 6: three applications beyond the mark, one with NULL payment list.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (4, 6);"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (9, 6);"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (12, 6);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (204, 4, NULL);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (209, 9, 0);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (212, 12, 0);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (213, 12, 0);"
        // 7: one application.
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (17, 7);"
        "INSERT INTO HARM (IDHARM, IDWNIOSEK, IDLISTAP) VALUES (217, 17, 0);");
  }
  ExportHarness h;
};

TEST_F(RecipientSelectionTest, IncrementalTransferTakesWhatLiesBeyondTheStoredMarks) {
  int count = -1;
  const std::map<int, std::string> selected = select(h, TransferKind::P, &count);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(selected.size(), 4u);
  EXPECT_EQ(selected.at(1), "11");
  // The payment list 1000000 does not select a recipient, but counts for his applications.
  EXPECT_EQ(selected.count(2), 0u);
  EXPECT_EQ(asSet(selected.at(3)), (std::set<std::string>{"31", "32"}));
  EXPECT_EQ(selected.count(4), 0u);
  EXPECT_EQ(selected.count(5), 0u);
  EXPECT_EQ(asSet(selected.at(6)), (std::set<std::string>{"4", "9", "12"}));
  EXPECT_EQ(split(selected.at(6)).size(), 3u);  // one id per application, however many rows it has
  EXPECT_EQ(selected.at(7), "17");
}

TEST_F(RecipientSelectionTest, FullTransferTakesEveryRecipientWithEveryApplication) {
  int count = -1;
  const std::map<int, std::string> selected = select(h, TransferKind::C, &count);
  EXPECT_EQ(count, 7);
  ASSERT_EQ(selected.size(), 7u);
  EXPECT_EQ(selected.at(2), "21");
  EXPECT_EQ(asSet(selected.at(3)), (std::set<std::string>{"31", "32", "33"}));
  EXPECT_EQ(selected.at(4), "41");
  EXPECT_EQ(selected.at(5), "51");
}

TEST_F(RecipientSelectionTest, MarksAreTheStoredOnesAndNoRecipientMeansNoRow) {
  h.db.exec("UPDATE PARAMETR SET PUPIDHARM = 1000, PUPIDLISTAP = 2000000;");
  int count = -1;
  h.withForm([&](TFormPup& form) {
    form.ReadExportPosition();
    form.Run.MaxIdHarm = 0;  // the running maxima play no part in the selection
    form.Run.MaxIdListaP = 0;
    RecipientSelection(form).SelectRecipients();
    count = form.Run.RecipientCount;
    EXPECT_TRUE(form.IBQuery2.eof());
  });
  EXPECT_EQ(count, 0);
}

TEST_F(RecipientSelectionTest, AnIncrementalRunWritesTheSelectedRecipients) {
  h.run();
  const std::vector<std::string> files = h.dataFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string text = h.dataFile(files[0]);
  for (int id : {1, 3, 6, 7})
    EXPECT_NE(text.find("<IdWSystDziedzinowym>" + std::to_string(id) + "</IdWSystDziedzinowym>"), std::string::npos)
        << id;
  for (int id : {2, 4, 5})
    EXPECT_EQ(text.find("<IdWSystDziedzinowym>" + std::to_string(id) + "</IdWSystDziedzinowym>"), std::string::npos)
        << id;
  EXPECT_NE(text.find("<LiczbaObiektow>4</LiczbaObiektow>"), std::string::npos);
}

TEST(RecipientSelection, AGroupWithoutRecipientIdCountsOnceAndEndsTheExportAtItsFamilyMembers) {
  ExportHarness h;
  h.db.exec(
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, PLEC) VALUES (1, 'Kowalski', 1);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (1, 1);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (2, NULL);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (3, NULL);");
  int count = -1;
  const std::map<int, std::string> selected = select(h, TransferKind::C, &count);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected.at(0), "");  // read as 0: no application has the recipient id 0
  EXPECT_EQ(selected.at(1), "1");

  // The empty list of applications makes the family-members statement fail: one failure message,
  // and the export position stays.
  h.writeIni(h.fullTransfer());
  h.run();
  EXPECT_EQ(h.ui.messageTexts(), std::vector<std::string>{"Plik z danymi nie zosta\xC5\x82 poprawnie zapisany."});
  EXPECT_FALSE(TempFolder::exists(h.paramFileC()));
  EXPECT_EQ(h.position(), (test::ExportPosition{0, 0, 57}));
}

}  // namespace
}  // namespace brelunt
