/*
 * Checks that PaidBenefitWriter writes one PobranyZasSw element for each paid schedule row of
 * recipient 1's applications, and how it moves the running maxima MaxIdHarm and MaxIdListaP. SetUp
 * seeds two persons, applications 10 and 11 of recipient 1, and dictionary entries. row() and
 * amount() add HARM and HARMX rows. paidBenefits() selects the applications, runs the writer and
 * takes the written lines. benefit() builds the lines expected for one element, so each test
 * compares the whole output and then the maxima.
 */
#include "export/PaidBenefitWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "export/RunVariables.h"
#include "tests/export/GroupWriterFixture.h"

namespace brelunt {
namespace {

using Lines = std::vector<std::string>;

class PaidBenefitWriterTest : public test::GroupWriterFixture {
protected:
  void SetUp() override {
    GroupWriterFixture::SetUp();
    // If the base fixture already failed fatally, the inserts below are skipped rather than run
    // against a database that may not be ready.
    if (HasFatalFailure()) return;
    // Only dictionary 5 supplies benefit names: SW02 exists only in dictionary 4, so its elements
    // carry no name, and SW03's name is blank.
    exec(
        "INSERT INTO OSOBA (IDOSOBA, IMIE, NAZWISKO) VALUES (1, 'Adam', 'Kowalski');"
        "INSERT INTO OSOBA (IDOSOBA, IMIE, NAZWISKO) VALUES (2, 'Zofia', 'Kowalska');"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (10, 1, '2024-01-10');"
        "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF, DATA) VALUES (11, 1, '2024-02-10');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW01', 'świadczenie wychowawcze');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (4, 'SW02', 'inny słownik');"
        "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW03', '   ');");
    // Stored marks of zero together with a full transfer (kind C) mean no row is left out by
    // position; only the incremental test changes both.
    storePosition(0, 0);
    form_->Run.Kind = TransferKind::C;
  }

  // A schedule row of application 10 (paid unless told otherwise).
  void row(std::int32_t idharm, const std::string& idlistap, const char* datam = "2024-01-01",
           const char* dataw = "2024-01-20", const std::string& wyplata = "1", std::int32_t idwniosek = 10) {
    // IDLISTAP and WYPLATA go in as raw SQL text, so "NULL" stores a NULL. The dates pass through
    // sql(), and a nullptr date is expected to come out as 1900-01-01.
    insert("HARM", {{"IDHARM", std::to_string(idharm)},
                    {"IDLISTAP", idlistap},
                    {"IDWNIOSEK", std::to_string(idwniosek)},
                    {"IDZDARZENIE", "1"},
                    {"WYPLATA", wyplata},
                    {"DATAM", sql(datam)},
                    {"DATAW", sql(dataw)}});
  }
  // KWOTA is raw SQL text as well, so "NULL" and negative amounts can be stored; a nullptr code
  // gives a row without KODS.
  void amount(std::int32_t idharm, std::int32_t idosoba, const char* kods, const std::string& kwota) {
    insert("HARMX", {{"IDHARM", std::to_string(idharm)},
                     {"IDOSOBA", std::to_string(idosoba)},
                     {"KODS", sql(kods)},
                     {"KWOTA", kwota}});
  }

  // Selects recipient 1's applications before the writer runs, so application 12 in the order test
  // is never one of them.
  Lines paidBenefits() {
    selectApplications(1);
    PaidBenefitWriter(*form_).WritePaidBenefits();
    return takeLines();
  }

  // Net and gross both carry the same amount. The name element appears only when a name is given,
  // and Typ SW always closes the element.
  static Lines benefit(const char* code, const char* from, const char* to, const char* amount, const char* paidOn,
                       const char* name) {
    Lines lines{tabs(3) + "<PobranyZasSw>",       element(4, "Rodzaj", code),       element(4, "DataPocz", from),
                element(4, "DataKonc", to),       element(4, "KwotaNetto", amount), element(4, "KwotaBrutto", amount),
                element(4, "DataWyplaty", paidOn)};
    if (name != nullptr) lines.push_back(element(4, "NazwaSwiadczenia", name));
    lines.push_back(element(4, "Typ", "SW"));
    lines.push_back(tabs(3) + "</PobranyZasSw>");
    return lines;
  }
};

// 250.00 + 250.5 sum to 500.50. DataKonc is the last day of DATAM's month, 2012-02-29 in that leap
// year, and DataWyplaty is DATAW. The name joins the dictionary value with the group's person,
// here person 2.
TEST_F(PaidBenefitWriterTest, AWholeElement) {
  row(1, "7", "2012-02-10", "2012-02-25");
  amount(1, 2, "SW01", "250.00");
  amount(1, 2, "SW01", "250.5");
  EXPECT_EQ(paidBenefits(), benefit("SW01", "2012-02-10", "2012-02-29", "500.50", "2012-02-25",
                                    "świadczenie wychowawcze (przyznany dla : Zofia Kowalska)"));
}

// The rounded sum decides whether anything is written, but the written amount is the exact sum
// with two decimals. Halves go to the even whole number: 0.50 becomes 0 and nothing is written,
// 1.50 becomes 2, and 2.50 becomes 2, so both are written.
TEST_F(PaidBenefitWriterTest, TheFirstGroupsRoundedSumDecides) {
  struct Case {
    const char* name;
    std::vector<const char*> amounts;  // of person 1, code SW01
    const char* written;               // the amount text; nullptr: no element
  } cases[] = {
      {"0.50 rounds to 0", {"0.50"}, nullptr},
      {"0.51", {"0.51"}, "0.51"},
      {"1.50 rounds to 2", {"1.00", "0.50"}, "1.50"},
      {"2.50 rounds to 2", {"2.50"}, "2.50"},
      {"1234.5", {"1234.5"}, "1234.50"},
      {"sums to 0", {"100", "-100"}, nullptr},
      {"negative", {"-20.00"}, nullptr},
      {"NULL sum", {"NULL"}, nullptr},
  };
  // Each case uses a new, higher IDHARM, so the MaxIdHarm check can tell whether this case's row
  // was visited; HARMX rows of earlier ids stay but are never reached.
  std::int32_t idharm = 100;
  for (const Case& c : cases) {
    ++idharm;
    row(idharm, "NULL");
    for (const char* kwota : c.amounts) amount(idharm, 1, "SW01", kwota);
    const Lines expected = c.written == nullptr ? Lines{}
                                                : benefit("SW01", "2024-01-01", "2024-01-31", c.written, "2024-01-20",
                                                          "świadczenie wychowawcze (przyznany dla : Adam Kowalski)");
    EXPECT_EQ(paidBenefits(), expected) << c.name;
    // Emptying HARM keeps every case down to its own single row.
    exec("DELETE FROM HARM;");
    // The maximum advances even when the row's sum writes nothing, as in the 0.50, zero, negative
    // and NULL cases.
    EXPECT_EQ(form_->Run.MaxIdHarm, idharm) << c.name << ": every row visited advances the position";
  }
}

// Row 1's first group is person 1's -20, so nothing is written even though person 2 has 100. Row 2
// writes person 1's 100.00 and not person 2's 50.00. Row 3 has no amounts, yet it still raises
// MaxIdHarm to 3.
TEST_F(PaidBenefitWriterTest, OnlyTheFirstGroupOfARowIsWritten) {
  // The groups come grouped by person: person 1's -20 comes before person 2's 100.
  row(1, "NULL");
  amount(1, 1, "SW01", "-20");
  amount(1, 2, "SW01", "100");
  row(2, "NULL", "2024-02-01", "2024-02-20");
  amount(2, 1, "SW01", "100.00");
  amount(2, 2, "SW01", "50.00");
  row(3, "NULL", "2024-03-01", "2024-03-20");  // no amounts at all
  EXPECT_EQ(paidBenefits(), benefit("SW01", "2024-02-01", "2024-02-29", "100.00", "2024-02-20",
                                    "świadczenie wychowawcze (przyznany dla : Adam Kowalski)"));
  EXPECT_EQ(form_->Run.MaxIdHarm, 3);
}

// The output follows DATAM across applications, so January (IDHARM 2) comes before March (IDHARM
// 1). WYPLATA 0 or NULL rows and application 12's row are left out.
TEST_F(PaidBenefitWriterTest, RowsInScheduleMonthOrderAcrossApplicationsOnlyPaidOnes) {
  row(1, "NULL", "2024-03-01", "2024-03-20", "1", 11);
  row(2, "NULL", "2024-01-01", "2024-01-20", "1", 10);
  row(3, "NULL", "2024-02-01", "2024-02-20", "0", 10);     // not paid
  row(4, "NULL", "2024-02-01", "2024-02-20", "NULL", 10);  // not paid
  row(5, "NULL", "2024-02-01", "2024-02-20", "1", 12);     // another application
  for (std::int32_t idharm = 1; idharm <= 5; ++idharm) amount(idharm, 1, "SW02", "10");
  const char* const name = nullptr;  // SW02 has no entry in dictionary 5
  Lines expected = benefit("SW02", "2024-01-01", "2024-01-31", "10.00", "2024-01-20", name);
  const Lines march = benefit("SW02", "2024-03-01", "2024-03-31", "10.00", "2024-03-20", name);
  expected.insert(expected.end(), march.begin(), march.end());
  EXPECT_EQ(paidBenefits(), expected);
  // Only rows 1 and 2 were visited, so the maximum is 2, not 5.
  EXPECT_EQ(form_->Run.MaxIdHarm, 2);  // the rows not visited do not count
}

// A NULL first name leaves an empty string, hence two spaces before the surname. NULL dates become
// 1900-01-01, 1900-01-31 and a 1900-01-01 payment date. A blank or NULL dictionary name, or a
// missing code, gives no name element, and a missing code gives an empty Rodzaj.
TEST_F(PaidBenefitWriterTest, MissingValues) {
  exec(
      "INSERT INTO OSOBA (IDOSOBA, IMIE, NAZWISKO) VALUES (3, NULL, 'Bezimienny');"
      "INSERT INTO ELEMENT (IDSLOWNIK, KODS, WARTOSC) VALUES (5, 'SW04', NULL);");
  row(1, "NULL", nullptr, nullptr);
  amount(1, 3, "SW01", "12.5");
  row(2, "NULL", "2024-02-01", "2024-02-20");
  amount(2, 1, "SW03", "12.5");  // blank name in the dictionary
  row(3, "NULL", "2024-03-01", "2024-03-20");
  amount(3, 1, "SW04", "12.5");  // NULL name
  row(4, "NULL", "2024-04-01", "2024-04-20");
  amount(4, 1, nullptr, "12.5");  // no code
  Lines expected = benefit("SW01", "1900-01-01", "1900-01-31", "12.50", "1900-01-01",
                           "świadczenie wychowawcze (przyznany dla :  Bezimienny)");
  for (const auto& [code, month, last, paidOn] :
       std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
           {"SW03", "2024-02-01", "2024-02-29", "2024-02-20"},
           {"SW04", "2024-03-01", "2024-03-31", "2024-03-20"},
           {"", "2024-04-01", "2024-04-30", "2024-04-20"}}) {
    const Lines more = benefit(code, month, last, "12.50", paidOn, nullptr);
    expected.insert(expected.end(), more.begin(), more.end());
  }
  EXPECT_EQ(paidBenefits(), expected);
}

// Row 5's 0.10 rounds to 0 and rows 3 and 4 have no amounts, so nothing is written. All three rows
// raise MaxIdHarm to 5, but only list 40 counts for MaxIdListaP: 1000000 and NULL do not.
TEST_F(PaidBenefitWriterTest, PaymentList1000000NeverRaisesTheListMaximum) {
  row(5, "1000000");
  row(3, "40");
  row(4, "NULL");
  amount(5, 1, "SW01", "0.10");
  EXPECT_EQ(paidBenefits(), Lines{});
  EXPECT_EQ(form_->Run.MaxIdHarm, 5);
  EXPECT_EQ(form_->Run.MaxIdListaP, 40);
}

// With marks 500 and 80, a row is taken when IDHARM > 500 or IDLISTAP > 80, and here the list
// 1000000 counts as beyond. List exactly 80, id exactly 500, or a NULL list with a low id are not
// taken.
TEST_F(PaidBenefitWriterTest, IncrementalTransferTakesRowsBeyondTheStoredPosition) {
  storePosition(500, 80);
  form_->Run.Kind = TransferKind::P;
  // The running maxima are not the marks of the filter.
  form_->Run.MaxIdHarm = 1000;
  form_->Run.MaxIdListaP = 1000;
  struct Case {
    std::int32_t idharm;
    const char* idlistap;
    bool taken;
    const char* datam;
    const char* lastDay;
  } cases[] = {
      {400, "90", true, "2023-01-05", "2023-01-31"},    {401, "1000000", true, "2023-02-05", "2023-02-28"},
      {402, "70", false, "2023-03-05", "2023-03-31"},   {403, "80", false, "2023-04-05", "2023-04-30"},
      {404, "NULL", false, "2023-05-05", "2023-05-31"}, {500, "10", false, "2023-06-05", "2023-06-30"},
      {501, "NULL", true, "2023-07-05", "2023-07-31"},
  };
  Lines expected;
  for (const Case& c : cases) {
    // Every row has the same payment date and an increasing DATAM, so the expected order is the
    // order of the cases.
    row(c.idharm, c.idlistap, c.datam, "2024-01-20");
    amount(c.idharm, 1, "SW02", "1");
    if (c.taken) {
      const Lines one = benefit("SW02", c.datam, c.lastDay, "1.00", "2024-01-20", nullptr);
      expected.insert(expected.end(), one.begin(), one.end());
    }
  }
  EXPECT_EQ(paidBenefits(), expected);
  EXPECT_EQ(form_->Run.MaxIdHarm, 1000);
  EXPECT_EQ(form_->Run.MaxIdListaP, 1000);
}

// With paid benefits switched off, nothing is written and both maxima stay 0. The empty
// application list would make a statement fail, so a passing run shows that none was executed.
TEST_F(PaidBenefitWriterTest, SwitchedOffWritesNothingAndLeavesThePosition) {
  row(7, "9");
  amount(7, 1, "SW01", "100");
  form_->Run.WithPaidBenefits = false;
  form_->Run.ApplicationIds = "";  // not even a statement runs: an empty list would fail
  PaidBenefitWriter(*form_).WritePaidBenefits();
  EXPECT_EQ(takeLines(), Lines{});
  EXPECT_EQ(form_->Run.MaxIdHarm, 0);
  EXPECT_EQ(form_->Run.MaxIdListaP, 0);
}

}  // namespace
}  // namespace brelunt
