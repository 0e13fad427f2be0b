/*
 * Runs one full export over persons built to exercise each rule of PersonWriter, then compares
 * each person's Osoba element line by line. persons() parses the data file into a map from
 * IdWSystDziedzinowym to the element's inner lines. PersonCase rows give the OSOBA columns, any
 * extra statements and the expected lines. Every row of ValueTables::maritalStatus() is also
 * exported and checked for its own sex. One application points to a recipient without a person
 * row.
 */
#include "export/PersonWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "export/ValueTables.h"
#include "tests/export/ExportHarness.h"

namespace brelunt {
namespace {

using test::ExportHarness;

// Builds one element on a single line with no indentation, matching the body lines after persons()
// strips their three TABs.
std::string e(const std::string& element, const std::string& value) {
  return "<" + element + ">" + value + "</" + element + ">";
}

// The Osoba elements of a data file by their IdWSystDziedzinowym: the lines between the opening
// and the closing line, without their three TABs, without KodSystemu and IdWSystDziedzinowym.
std::map<std::string, std::vector<std::string>> persons(const std::string& file) {
  std::map<std::string, std::vector<std::string>> result;
  std::vector<std::string> body;
  std::string id;
  bool inside = false;
  for (const std::string& line : test::linesOf(file)) {
    // Openings and closings are matched exactly at two TABs, so an Osoba at any other depth is not
    // collected.
    if (line == "\t\t<Osoba>") {
      inside = true;
      body.clear();
      id.clear();
    } else if (line == "\t\t</Osoba>") {
      inside = false;
      // A second element with the same id fails the test before it replaces the first.
      EXPECT_EQ(result.count(id), 0u) << "person " << id << " twice";
      result[id] = body;
    } else if (inside) {
      EXPECT_EQ(line.substr(0, 3), "\t\t\t") << line;
      const std::string item = line.substr(3);
      if (item.rfind("<IdWSystDziedzinowym>", 0) == 0) {
        // 21 is the length of "<IdWSystDziedzinowym>"; the id runs from there up to the next '<'.
        id = item.substr(21, item.find('<', 21) - 21);
      } else if (item != "<KodSystemu>SR/12</KodSystemu>") {
        body.push_back(item);
      }
    }
  }
  return result;
}

// Each case puts the person id into both WNIOSEK columns, so the person is the recipient of one
// application.
struct PersonCase {
  int id;
  std::string columns;  // of OSOBA besides IDOSOBA
  std::string values;
  std::string more;  // further statements, e.g. disability decisions
  std::vector<std::string> lines;
};

// Expected lines follow the written order: names and identity, then Plec, StanCywilny,
// Niepelnosprawnosc and, for some persons, NrKonta, and last FormaPlatnosci when one is written.
// PLEC 1 gives M, and anything else shown (2, 0, NULL) gives K. KASA 1, -1 and 3 give cash, 2
// gives a postal order, and 0 or NULL give a bank transfer.
TEST(PersonWriterTest, IdentityAccountAndPaymentByTheRules) {
  const std::string K = e("Plec", "K"), M = e("Plec", "M"), N = e("Niepelnosprawnosc", "N"),
                    T = e("Niepelnosprawnosc", "T"), bank = e("FormaPlatnosci", "przelew bankowy"),
                    cash = e("FormaPlatnosci", "w kasie");
  // Cases 2 and 3 show that an 11-zero PESEL and 1900-01-01 birth dates are omitted while a
  // 10-zero PESEL is kept. A DOWOD adds the document kind and the trimmed number.
  const PersonCase cases[] = {
      {1,
       "NAZWISKO, IMIE, PLEC, STAN, KASA",
       "'Kowalska', 'Anna', 2, 4, 1",
       "",
       {e("Nazwisko", "Kowalska"), e("ImiePierwsze", "Anna"), K, e("StanCywilny", "zamężna"), N, cash}},
      // Empty, blank-only and placeholder values write nothing; inner blanks stay.
      {2,
       "NAZWISKO, IMIE, IMIE2, PESEL, NIP, RODOWE, OJCIEC, MATKA, DATAUR, MUR, DOWOD, TELEFON, PLEC",
       "'Nowak', '   ', '', '00000000000', '  ', NULL, '', ' ', '1900-01-01', 'Nowa  Wieś', '  ', '', 1",
       "",
       {e("Nazwisko", "Nowak"), e("MiejsceUrodzenia", "Nowa  Wieś"), M, N, bank}},
      {3,
       "IMIE2, PESEL, NIP, RODOWE, OJCIEC, MATKA, DATAUR, DOWOD, TELEFON, PLEC, STAN",
       "'Maria', '0000000000', '1234567890', 'Zięba', 'Jan', 'Ewa', '1985-03-07', ' AB 123 ', '601 200', 1, 1",
       "",
       {e("ImieDrugie", "Maria"), e("Pesel", "0000000000"), e("Nip", "1234567890"), e("NazwiskoRodowe", "Zięba"),
        e("ImieOjca", "Jan"), e("ImieMatki", "Ewa"), e("DataUrodzenia", "1985-03-07"),
        e("RodzajDokumentuTozsamosci", "dowód osobisty"), e("NumerDokumentuTozsamosci", "AB 123"),
        e("NrTelefonu", "601 200"), M, N, bank}},
      // A decision from today (the harness's 2024-06-15) to today; the account loses its blanks, not
      // its hyphen.
      {4,
       "PESEL, PLEC, STAN, LK, RACHUNEK, KASA",
       "'0', 1, 11, '9', ' 1 2-3 ', NULL",
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (41, 4, 1, '2024-06-15', '2024-06-15');",
       {e("Pesel", "0"), M, e("StanCywilny", "separowany"), T, e("NrKonta", "912-3"), bank}},
      // Decisions that ended yesterday, start tomorrow, or have a NULL bound; no account without lk.
      {5,
       "PLEC, STAN, LK, RACHUNEK, KASA",
       "NULL, 11, '', '123', 2",
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (51, 5, 1, '2024-06-05', '2024-06-14');"
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (52, 5, 1, '2024-06-16', '2024-06-25');"
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (53, 5, 1, NULL, '2024-06-25');"
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (54, 5, 1, '2024-06-05', NULL);",
       {K, e("StanCywilny", "separowana"), N, e("FormaPlatnosci", "przekaz pocztowy")}},
      // Two decisions in force: one flag. A man with a woman's code: no marital status.
      {6,
       "PLEC, STAN, LK, KASA",
       "1, 4, '9', 3",
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (61, 6, 1, '2024-06-14', '2024-06-16');"
       "INSERT INTO NIEPELN (IDNIEPELN, IDOSOBA, NIEPELN, NIEPELNOD, NIEPELNDO) VALUES (62, 6, 2, '2024-06-15', '3000-01-01');",
       {M, T, cash}},
      {7, "PLEC, STAN, KASA", "0, 0, -1", "", {K, N, cash}},
      {8, "PLEC, STAN, KASA", "2, 2, 0", "", {K, N, bank}},
      {9, "PLEC, STAN", "NULL, 1", "", {K, e("StanCywilny", "panna"), N, bank}},
      {10, "PLEC, STAN", "2, 12", "", {K, N, bank}},
      {11, "PLEC, STAN", "1, -3", "", {M, N, bank}},
  };

  ExportHarness h;
  for (const PersonCase& c : cases) {
    const std::string id = std::to_string(c.id);
    h.db.exec("INSERT INTO OSOBA (IDOSOBA, " + c.columns + ") VALUES (" + id + ", " + c.values + ");" +
              "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (" + id + ", " + id + ");" + c.more);
  }
  // Every row of the marital-status table, for its own sex.
  int next = 100;
  std::map<std::string, std::string> marital;
  for (const auto& row : ValueTables::maritalStatus()) {
    const std::string id = std::to_string(next++);
    // A row for men gets PLEC 1 and any other row PLEC 2, so each status text is checked only
    // against the sex it was written for.
    h.db.exec("INSERT INTO OSOBA (IDOSOBA, PLEC, STAN) VALUES (" + id + ", " + (row.man ? "1" : "2") + ", " +
              std::to_string(row.stan) + ");" + "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (" + id + ", " + id +
              ");");
    marital[id] = row.text;
  }
  // A recipient without a person row.
  h.db.exec("INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (999, 999);");

  // The full transfer exports every recipient regardless of the stored position.
  h.writeIni(h.fullTransfer("0"));
  h.run();
  EXPECT_TRUE(h.ui.shown.empty() || h.ui.messageTexts().empty());
  const std::vector<std::string> files = h.dataFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto written = persons(h.dataFile(files[0]));

  for (const PersonCase& c : cases) {
    const auto found = written.find(std::to_string(c.id));
    ASSERT_NE(found, written.end()) << c.id;
    EXPECT_EQ(found->second, c.lines) << "person " << c.id;
  }
  for (const auto& [id, text] : marital) {
    const auto found = written.find(id);
    ASSERT_NE(found, written.end()) << id;
    ASSERT_GE(found->second.size(), 2u);
    EXPECT_EQ(found->second[1], e("StanCywilny", text)) << id;
  }
  // The recipient without an OSOBA row appears under id 0 with the default lines: K, N and a bank
  // transfer.
  const auto missing = written.find("0");
  ASSERT_NE(missing, written.end());
  EXPECT_EQ(missing->second, (std::vector<std::string>{K, N, bank}));
  // Eleven cases, one per marital-status row and the person without a row; anything more would be
  // an unexpected element.
  EXPECT_EQ(written.size(), std::size(cases) + marital.size() + 1);
}

}  // namespace
}  // namespace brelunt
