/*
 * Checks the PrzyznanyZasSw elements the granted-benefit writer builds. One element is written per
 * decision (ZDARZENIE) of the recipient's applications and per person and KODS group of that
 * decision's schedule rows (HARM with one HARMX amount each). SetUp seeds two persons, three
 * applications (12 belongs to recipient 3) and dictionary entries, stores position 0/0 and selects
 * transfer kind C. grantedBenefits selects the applications and returns the lines of one run. The
 * tests also read the running maxima Run.MaxIdHarm and Run.MaxIdListaP, which move as groups are
 * written, and one test runs a whole export through ExportHarness.
 */
#include "export/GrantedBenefitWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/TDataModuleTervol.h"
#include "tests/export/ExportHarness.h"
#include "tests/export/GroupWriterFixture.h"

namespace brelunt {
namespace {

using Lines = std::vector<std::string>;

// Expected names: the dictionary value of the group's KODS followed by the first name and surname
// of the group's person.
const char* const kAdam = "świadczenie wychowawcze (przyznany dla : Adam Kowalski)";
const char* const kZofia = "świadczenie wychowawcze (przyznany dla : Zofia Kowalska)";
const char* const kAdamFamily = "zasiłek rodzinny (przyznany dla : Adam Kowalski)";
const char* const kZofiaFamily = "zasiłek rodzinny (przyznany dla : Zofia Kowalska)";

class GrantedBenefitWriterTest : public test::GroupWriterFixture {
protected:
  // SW03 has a blank value and SW04 sits in dictionary 4, so groups with those codes are skipped.
  // storePosition(0, 0) makes every row count as new.
  void SetUp() override {
    GroupWriterFixture::SetUp();
    if (HasFatalFailure()) return;
    exec(
        "INSERT INTO OSOBA (IDOSOBA, IMIE, NAZWISKO) VALUES (1, 'Adam', 'Kowalski');"
        "INSERT INTO OSOBA (IDOSOBA, IMIE, NAZWISKO) VALUES (2, 'Zofia', 'Kowalska');"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (10, 1, '2024-01-10');"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (11, 1, '2024-02-10');"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (12, 3, '2024-02-10');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW01', 'świadczenie wychowawcze');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW02', 'zasiłek rodzinny');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW03', '  ');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (4, 'SW04', 'inny słownik');");
    storePosition(0, 0);
    form_->Run.Kind = TransferKind::C;
  }

  // typ is a literal, so "NULL" gives a decision without a type.
  void decision(std::int32_t id, std::int32_t idwniosek, const std::string& typ) {
    insert("ZDARZENIE", {{"IDZDARZENIE", std::to_string(id)}, {"IDWNIOSEK", std::to_string(idwniosek)}, {"TYP", typ}});
  }
  // A schedule row of a decision with one amount.
  void row(std::int32_t idharm, std::int32_t idzdarzenie, const char* datam, std::int32_t idosoba, const char* kods,
           const std::string& kwota, const std::string& wyplata = "1", const std::string& idlistap = "NULL") {
    // IDWNIOSEK is always 10. Only IDZDARZENIE ties a row to its decision, including decisions on
    // applications 11 and 12. wyplata defaults to paid and idlistap to NULL.
    insert("HARM", {{"IDHARM", std::to_string(idharm)},
                    {"IDLISTAP", idlistap},
                    {"IDWNIOSEK", "10"},
                    {"IDZDARZENIE", std::to_string(idzdarzenie)},
                    {"WYPLATA", wyplata},
                    {"DATAM", sql(datam)},
                    {"DATAW", "NULL"}});
    insert("HARMX", {{"IDHARM", std::to_string(idharm)},
                     {"IDOSOBA", std::to_string(idosoba)},
                     {"KODS", sql(kods)},
                     {"KWOTA", kwota}});
  }

  // Unlike the family-member tests, no person row is opened here; only the applications are
  // selected.
  Lines grantedBenefits(std::int32_t recipient = 1) {
    selectApplications(recipient);
    GrantedBenefitWriter(*form_).WriteGrantedBenefits();
    return takeLines();
  }

  // Typ and CzyKwota are the same fixed values in every expected element.
  static Lines granted(const char* name, const char* from, const char* to, const char* kind, const char* code,
                       const char* amount) {
    return {tabs(3) + "<PrzyznanyZasSw>",
            element(4, "NazwaSwiadczenia", name),
            element(4, "DataPocz", from),
            element(4, "DataKon", to),
            element(4, "KodRodzajuDecyzjiSwiadczenia", kind),
            element(4, "Typ", "SW"),
            element(4, "KodSwiadczenia", code),
            element(4, "CzyKwota", "kwota"),
            element(4, "KwotaProcent", amount),
            tabs(3) + "</PrzyznanyZasSw>"};
  }
};

TEST_F(GrantedBenefitWriterTest, AWholeElementOverTheGroupsSchedule) {
  decision(1, 10, "3");
  row(1, 1, "2023-01-01", 2, "SW01", "100");
  row(2, 1, "2023-07-15", 2, "SW01", "100", "0");
  row(3, 1, "2024-02-01", 2, "SW01", "100.25");
  EXPECT_EQ(grantedBenefits(), granted(kZofia, "2023-01-01", "2024-02-29", "wstrzymane", "SW01", "300.25"));
}

// The cases show that 3, 7 and 18 give "wstrzymane", 5 and 19 give "przywrócone" and 16 gives
// "zmienione". Other codes give "w realizacji" when any row of the decision has a non-null WYPLATA
// other than 1, and "zrealizowane" otherwise. NULL, 20 and 21 write nothing.
TEST_F(GrantedBenefitWriterTest, DecisionKindTexts) {
  struct Case {
    const char* typ;
    const char* secondRowPaid;  // WYPLATA of a second schedule row of another person and code
    const char* text;
  } cases[] = {
      {"3", "0", "wstrzymane"},    {"7", "1", "wstrzymane"},      {"18", "0", "wstrzymane"},
      {"5", "0", "przywrócone"},   {"19", "1", "przywrócone"},    {"16", "0", "zmienione"},
      {"1", "0", "w realizacji"},  {"1", "1", "zrealizowane"},    {"1", "NULL", "zrealizowane"},
      {"0", "0", "w realizacji"},  {"0", "NULL", "zrealizowane"}, {"-1", "2", "w realizacji"},
      {"-1", "1", "zrealizowane"}, {"2", "0", "w realizacji"},    {"17", "1", "zrealizowane"},
      {"NULL", "0", nullptr},      {"20", "0", nullptr},          {"21", "1", nullptr},
  };
  // Only ZDARZENIE is cleared between cases. HARM keys 100 + id and 200 + id stay unique, and old
  // rows point at deleted decisions. SW09 has no dictionary entry, so the second row adds no
  // element of its own and only affects the decision's kind.
  std::int32_t id = 0;
  for (const Case& c : cases) {
    ++id;
    decision(id, 10, c.typ);
    // The group's own row is paid; the unpaid test looks at the whole decision.
    row(100 + id, id, "2024-01-01", 1, "SW01", "10");
    row(200 + id, id, "2024-01-01", 2, "SW09", "10", c.secondRowPaid);
    const Lines expected =
        c.text == nullptr ? Lines{} : granted(kAdam, "2024-01-01", "2024-01-31", c.text, "SW01", "10.00");
    EXPECT_EQ(grantedBenefits(), expected) << c.typ << " " << c.secondRowPaid;
    exec("DELETE FROM ZDARZENIE;");
  }
}

TEST_F(GrantedBenefitWriterTest, TheSumDecidesAndIsWrittenWithoutSign) {
  decision(1, 10, "1");
  // Person 1's SW01 group sums to 0 and is skipped. SW02 sums to -250.5 and is written as 250.50.
  row(1, 1, "2024-01-01", 1, "SW01", "100");  // sums to 0 with the next row: skipped
  row(2, 1, "2024-02-01", 1, "SW01", "-100", "1", "5000");
  row(3, 1, "2024-01-01", 1, "SW02", "-250.5", "1", "30");
  row(4, 1, "2024-01-01", 2, "SW01", "0.40", "1", "40");
  row(5, 1, "2024-01-01", 2, "SW03", "500", "1", "50");  // blank dictionary name: skipped
  row(6, 1, "2024-01-01", 2, "SW04", "500", "1", "60");  // no entry in dictionary 5: skipped
  const Lines expected = join({
      granted(kAdamFamily, "2024-01-01", "2024-01-31", "zrealizowane", "SW02", "250.50"),
      granted(kZofia, "2024-01-01", "2024-01-31", "zrealizowane", "SW01", "0.40"),
  });
  EXPECT_EQ(grantedBenefits(), expected);
  // Only the written groups moved the position.
  EXPECT_EQ(form_->Run.MaxIdHarm, 4);
  EXPECT_EQ(form_->Run.MaxIdListaP, 40);
}

// A NULL DATAM acts as 1900-01-01 for both ends, and 1 + 2 is written as 3.00.
TEST_F(GrantedBenefitWriterTest, ScheduleWithoutDates) {
  decision(1, 10, "16");
  row(1, 1, nullptr, 1, "SW01", "1");
  row(2, 1, nullptr, 1, "SW01", "2");
  EXPECT_EQ(grantedBenefits(), granted(kAdam, "1900-01-01", "1900-01-31", "zmienione", "SW01", "3.00"));
}

// Decisions come in ascending IDZDARZENIE (3 before 7) across applications 10 and 11. Within
// decision 3 the groups run by person, then by code. Decision 5 belongs to recipient 3's
// application, so it is left out although its row exists.
TEST_F(GrantedBenefitWriterTest, DecisionsInAscendingOrderAcrossApplications) {
  decision(7, 11, "5");
  decision(3, 10, "7");
  decision(5, 12, "3");  // another recipient's application
  row(1, 7, "2024-01-01", 1, "SW01", "100");
  row(2, 3, "2024-01-01", 1, "SW01", "200");
  row(3, 3, "2024-01-01", 2, "SW01", "300");
  row(4, 3, "2024-01-01", 1, "SW02", "400");
  row(5, 5, "2024-01-01", 1, "SW01", "500");
  const Lines expected = join({
      granted(kAdam, "2024-01-01", "2024-01-31", "wstrzymane", "SW01", "200.00"),
      granted(kAdamFamily, "2024-01-01", "2024-01-31", "wstrzymane", "SW02", "400.00"),
      granted(kZofia, "2024-01-01", "2024-01-31", "wstrzymane", "SW01", "300.00"),
      granted(kAdam, "2024-01-01", "2024-01-31", "przywrócone", "SW01", "100.00"),
  });
  EXPECT_EQ(grantedBenefits(), expected);
}

TEST_F(GrantedBenefitWriterTest, NoDecisionWritesNothing) {
  decision(1, 10, "20");
  row(1, 1, "2024-01-01", 1, "SW01", "100");
  EXPECT_EQ(grantedBenefits(), Lines{});
  // A decision that writes nothing leaves the position at its stored 0.
  EXPECT_EQ(form_->Run.MaxIdHarm, 0);
}

TEST_F(GrantedBenefitWriterTest, IncrementalTransferTakesDecisionsWithARowBeyondTheStoredPosition) {
  // Kind P compares rows with the stored marks 500 and 80. A row is new when its IDHARM exceeds
  // 500 or its list exceeds 80, and the tests count list 1000000 as new.
  storePosition(500, 80);
  form_->Run.Kind = TransferKind::P;
  decision(1, 10, "1");  // only old rows
  row(100, 1, "2024-01-01", 1, "SW01", "10", "1", "10");
  row(200, 1, "2024-02-01", 1, "SW01", "10", "1", "80");
  decision(2, 10, "1");  // one old row, one new: the sum and the months cover both
  row(300, 2, "2023-05-01", 1, "SW01", "100", "1", "30");
  row(600, 2, "2023-06-01", 1, "SW01", "50", "0", "NULL");
  decision(3, 11, "1");  // its only new row is on the payment list 1000000
  row(400, 3, "2024-03-01", 2, "SW02", "7", "1", "1000000");
  decision(4, 11, "1");  // a new row by its payment list alone
  row(450, 4, "2024-04-01", 2, "SW01", "8", "1", "90");
  // Decision 1's rows (100 and 200, lists 10 and 80) are all old, so it is skipped. Decision 2 is
  // written whole: 100 + 50 = 150 over May to June, and its unpaid row gives "w realizacji".
  // Decision 3 is chosen through list 1000000 and decision 4 through list 90.
  const Lines expected = join({
      granted(kAdam, "2023-05-01", "2023-06-30", "w realizacji", "SW01", "150.00"),
      granted(kZofiaFamily, "2024-03-01", "2024-03-31", "zrealizowane", "SW02", "7.00"),
      granted(kZofia, "2024-04-01", "2024-04-30", "zrealizowane", "SW01", "8.00"),
  });
  EXPECT_EQ(grantedBenefits(), expected);
  // Decision 2 moves the position by its first row (300), which lies below the mark; decision 3's
  // list 1000000 never counts; decision 4 raises the list.
  EXPECT_EQ(form_->Run.MaxIdHarm, 500);
  EXPECT_EQ(form_->Run.MaxIdListaP, 90);

  // The marks are the stored values, not the running maxima.
  form_->Run.MaxIdHarm = 100000;
  form_->Run.MaxIdListaP = 100000;
  EXPECT_EQ(grantedBenefits(), expected);
}

// Rows 10 and 30 of one group. Only the first row returned sets the position.
TEST_F(GrantedBenefitWriterTest, ThePositionMovesByTheFirstPositionRowOnly) {
  decision(1, 10, "1");
  row(10, 1, "2024-01-01", 1, "SW01", "10", "1", "1000000");
  row(30, 1, "2024-02-01", 1, "SW01", "10", "1", "50");
  // The position statement sets no order: find which row the database gives first.
  FbQuery& probe = form_->IBQuery7;
  // Repeats the statement the writer uses for the position. Parameters 0, 1 and 2 are IDZDARZENIE,
  // IDOSOBA and KODS.
  TDataModuleTervol::SetQuerySQL(probe,
                                 "SELECT HARM.IDHARM,HARM.IDLISTAP FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND "
                                 "HARM.IDHARM IN (SELECT IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);");
  TDataModuleTervol::SetQueryParamAsInteger(probe, 0, 1);
  TDataModuleTervol::SetQueryParamAsInteger(probe, 1, 1);
  TDataModuleTervol::SetQueryParamAsString(probe, 2, "SW01");
  TDataModuleTervol::OpenQuery(probe, form_->IBTransaction7);
  // ASSERT stops the test if the database returns row 30 first, since the expectations below would
  // then not hold.
  ASSERT_EQ(TDataModuleTervol::FieldAsInteger(probe, "idharm"), 10) << "the rows come in another order";

  EXPECT_EQ(grantedBenefits(), granted(kAdam, "2024-01-01", "2024-02-29", "zrealizowane", "SW01", "20.00"));
  EXPECT_EQ(form_->Run.MaxIdHarm, 10);   // not 30
  EXPECT_EQ(form_->Run.MaxIdListaP, 0);  // 1000000 never counts, and 50 is not looked at
}

// A full export of one person with a family link, a decision with row 5, and a row 6 without a
// decision on list 1000000. It must write a single data file whose person-level lines place the
// three groups between Adres and FormaPlatnosci, and that xmllint accepts.
TEST(GroupsInAWholeExport, StandInTheirPlaceAndAdvanceTheStoredPosition) {
  test::ExportHarness h;
  h.db.exec(
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, PLEC, MIASTOP, KODP, DOMP) VALUES (1, 'Kowalski', 1, 'Bibice', '32-087', '1');"
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE) VALUES (2, 'Kowalska', 'Zofia');"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (10, 1, '2024-01-10');"
      "INSERT INTO DZIECKO (IDWNIOSEK, IDOSOBA, TYP, TYP2) VALUES (10, 2, 0, 0);"
      "INSERT INTO ZDARZENIE (IDZDARZENIE, IDWNIOSEK, TYP) VALUES (1, 10, 1);"
      "INSERT INTO HARM (IDHARM, IDLISTAP, IDWNIOSEK, IDZDARZENIE, WYPLATA, DATAM, DATAW) "
      "VALUES (5, 7, 10, 1, 1, '2024-01-01', '2024-01-20');"
      "INSERT INTO HARM (IDHARM, IDLISTAP, IDWNIOSEK, IDZDARZENIE, WYPLATA, DATAM, DATAW) "
      "VALUES (6, 1000000, 10, NULL, 1, '2024-02-01', '2024-02-20');"
      "INSERT INTO HARMX (IDHARM, IDOSOBA, KODS, KWOTA) VALUES (5, 2, 'SW01', 500);"
      "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW01', 'świadczenie wychowawcze');");
  h.writeIni(h.fullTransfer());
  h.run();
  ASSERT_EQ(h.dataFiles(), std::vector<std::string>{"OPS12C0-57000001.xml"});

  // The person's own lines and the start and end lines of its groups, in the order of the file.
  Lines personLevel;
  for (const std::string& line : test::linesOf(h.dataFile("OPS12C0-57000001.xml")))
    if (line.rfind("\t\t\t", 0) == 0 && line[3] != '\t') personLevel.push_back(line.substr(3));
  const Lines expected{"<KodSystemu>SR/12</KodSystemu>",
                       "<IdWSystDziedzinowym>1</IdWSystDziedzinowym>",
                       "<Nazwisko>Kowalski</Nazwisko>",
                       "<Plec>M</Plec>",
                       "<Niepelnosprawnosc>N</Niepelnosprawnosc>",
                       "<Adres>",
                       "</Adres>",
                       "<CzlonekRodziny>",
                       "</CzlonekRodziny>",
                       "<PobranyZasSw>",
                       "</PobranyZasSw>",
                       "<PrzyznanyZasSw>",
                       "</PrzyznanyZasSw>",
                       "<FormaPlatnosci>przelew bankowy</FormaPlatnosci>"};
  EXPECT_EQ(personLevel, expected);
  EXPECT_EQ(test::xmllintErrors(h.dataFolder() + "OPS12C0-57000001.xml"), "");
  // Row 6 (paid, list 1000000) raises IDHARM only; row 5 gives the list.
  EXPECT_EQ(h.position(), (test::ExportPosition{6, 7, 3}));
}

}  // namespace
}  // namespace brelunt
