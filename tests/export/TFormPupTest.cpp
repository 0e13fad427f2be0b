/*
 * Tests TFormPup's export end to end through ExportHarness, which provides a database, a settings
 * file, a UI that records every dialog and message, and the stored position. Each test seeds
 * persons and applications, writes settings, runs the export, then compares the exact bytes of the
 * data and parameter files, the dialogs shown, the settings file and the position. lines, metryka
 * and kDataFileStart build expected file text with CRLF endings. Smaller tests call
 * ReadOfficeCode, ReadExportSettings or ConvertMaxObjects on the form that withForm provides and
 * check the form's fields directly.
 */
#include "export/TFormPup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/IniFile.h"
#include "data/firebird/DbError.h"
#include "tests/export/ExportHarness.h"
#include "util/ConversionError.h"

namespace brelunt {
namespace {

using test::countOf;
using test::crlf;
using test::ExportHarness;
using test::ExportPosition;
using test::TempFolder;

// The one message text a failing run shows.
const char* const kFailed = "Plik z danymi nie został poprawnie zapisany.";

// Appends CRLF to every item, the last one included, so lines({"a", "b"}) gives "a\r\nb\r\n".
std::string lines(std::initializer_list<std::string> items) {
  std::string text;
  for (const std::string& line : items) text += line + "\r\n";
  return text;
}

// The closing part of a data file of a run at the harness's moment, ExportHarness::kNow.
std::string metryka(const std::string& kind, int count, int fileNumber) {
  // Every range mark is 0/0 and no object is rejected; only the kind, the person count and the
  // file number vary. The file number is 0 in incremental runs.
  return lines({"\t</Dane>", "\t<Metryka>", "\t\t<KodSystemu>SR/12</KodSystemu>",
                "\t\t<CzasOdczytuObiektow>2024-06-15 10:30:00</CzasOdczytuObiektow>",
                "\t\t<RodzajPrzesylu>" + kind + "</RodzajPrzesylu>", "\t\t<PoczatekDanych NrCyklu=\"0\" Numer=\"0\"/>",
                "\t\t<KoniecDanych NrCyklu=\"0\" Numer=\"0\"/>", "\t\t<OstPozLogaZmian NrCyklu=\"0\" Numer=\"0\"/>",
                "\t\t<LiczbaObiektow>" + std::to_string(count) + "</LiczbaObiektow>",
                "\t\t<LiczbaOdrzuconychObiektow>0</LiczbaOdrzuconychObiektow>",
                "\t\t<NrKolPrzCalosciowego>" + std::to_string(fileNumber) + "</NrKolPrzCalosciowego>", "\t</Metryka>",
                "\t<LogOdczytu>", "\t</LogOdczytu>", "</Obiekty>"});
}

// Declares UTF-8 with standalone="no" and opens the root and data elements; nothing precedes the
// declaration.
const std::string kDataFileStart =
    lines({R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)", "<Obiekty>", "\t<Dane>"});

// ---------------------------------------------------------------------------------------------
// Files

TEST(TFormPupTest, SmallFullRunThenEmptyIncrementalRunWriteExactlyTheseFiles) {
  ExportHarness h;
  // Three persons, each with one application row; with at most two per file they split into 2 and
  // 1.
  h.db.exec(
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE, IMIE2, PESEL, NIP, RODOWE, OJCIEC, MATKA, DATAUR, MUR, DOWOD, "
      "TELEFON, PLEC, STAN, LK, RACHUNEK, KASA) VALUES (1, 'Żółkiewska', 'Anna', 'Maria', '85030712345', "
      "'123-456-78-90', 'Nowak', 'Jan', 'Ewa', '1985-03-07', 'Łódź', 'ABC123456', '601 200 300', 2, 4, '12', "
      "'3456 7890', 0);"
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE, PLEC, STAN, KASA) VALUES (2, 'Kowalski', 'Piotr', 1, 3, 1);"
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE, PLEC, STAN, KASA) VALUES (3, 'Wiśniewski', 'Jan', 1, 2, 2);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (11, 1);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (12, 2);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (13, 3);");
  // The data folder without its closing separator names the same folder.
  std::string folder = h.dataFolder();
  // Dane is written without its closing separator, and the parameter file's KartotekaObiekty shows
  // it that way too.
  folder.pop_back();
  h.writeIni("[Plik]\nZasilanieCalosciowe=Tak\nMaksymalnaLiczbaObiektow=2\nparor_p=" + h.paramFileP() +
             "\nparor_c=" + h.paramFileC() + "\n[Katalog]\nDane=" + folder + "\n");

  h.run();

  // Nothing is shown, because every path is configured and nothing fails.
  EXPECT_TRUE(h.ui.shown.empty());
  ASSERT_EQ(h.dataFiles(), (std::vector<std::string>{"OPS12C0-57000001.xml", "OPS12C0-57000002.xml"}));
  // Person 1 has every field and person 2 only the required ones; empty fields produce no element.
  // NrKonta is LK followed by RACHUNEK without its spaces: '12' and '3456 7890' give 1234567890.
  const std::string first = kDataFileStart +
                            lines({"\t\t<Osoba>",
                                   "\t\t\t<KodSystemu>SR/12</KodSystemu>",
                                   "\t\t\t<IdWSystDziedzinowym>1</IdWSystDziedzinowym>",
                                   "\t\t\t<Nazwisko>\xC5\xBB\xC3\xB3\xC5\x82kiewska</Nazwisko>",
                                   "\t\t\t<ImiePierwsze>Anna</ImiePierwsze>",
                                   "\t\t\t<ImieDrugie>Maria</ImieDrugie>",
                                   "\t\t\t<Pesel>85030712345</Pesel>",
                                   "\t\t\t<Nip>123-456-78-90</Nip>",
                                   "\t\t\t<NazwiskoRodowe>Nowak</NazwiskoRodowe>",
                                   "\t\t\t<ImieOjca>Jan</ImieOjca>",
                                   "\t\t\t<ImieMatki>Ewa</ImieMatki>",
                                   "\t\t\t<DataUrodzenia>1985-03-07</DataUrodzenia>",
                                   "\t\t\t<MiejsceUrodzenia>Łódź</MiejsceUrodzenia>",
                                   "\t\t\t<RodzajDokumentuTozsamosci>dow\xC3\xB3"
                                   "d osobisty</RodzajDokumentuTozsamosci>",
                                   "\t\t\t<NumerDokumentuTozsamosci>ABC123456</NumerDokumentuTozsamosci>",
                                   "\t\t\t<NrTelefonu>601 200 300</NrTelefonu>",
                                   "\t\t\t<Plec>K</Plec>",
                                   "\t\t\t<StanCywilny>zam\xC4\x99\xC5\xBCna</StanCywilny>",
                                   "\t\t\t<Niepelnosprawnosc>N</Niepelnosprawnosc>",
                                   "\t\t\t<NrKonta>1234567890</NrKonta>",
                                   "\t\t\t<FormaPlatnosci>przelew bankowy</FormaPlatnosci>",
                                   "\t\t</Osoba>",
                                   "\t\t<Osoba>",
                                   "\t\t\t<KodSystemu>SR/12</KodSystemu>",
                                   "\t\t\t<IdWSystDziedzinowym>2</IdWSystDziedzinowym>",
                                   "\t\t\t<Nazwisko>Kowalski</Nazwisko>",
                                   "\t\t\t<ImiePierwsze>Piotr</ImiePierwsze>",
                                   "\t\t\t<Plec>M</Plec>",
                                   "\t\t\t<StanCywilny>\xC5\xBConaty</StanCywilny>",
                                   "\t\t\t<Niepelnosprawnosc>N</Niepelnosprawnosc>",
                                   "\t\t\t<FormaPlatnosci>w kasie</FormaPlatnosci>",
                                   "\t\t</Osoba>"}) +
                            metryka("C", 2, 1);
  // PLEC 2 gives K and 1 gives M, and KASA 0, 1 and 2 give the three payment forms seen in these
  // persons.
  const std::string second =
      kDataFileStart +
      lines({"\t\t<Osoba>", "\t\t\t<KodSystemu>SR/12</KodSystemu>",
             "\t\t\t<IdWSystDziedzinowym>3</IdWSystDziedzinowym>", "\t\t\t<Nazwisko>Wiśniewski</Nazwisko>",
             "\t\t\t<ImiePierwsze>Jan</ImiePierwsze>", "\t\t\t<Plec>M</Plec>",
             "\t\t\t<StanCywilny>kawaler</StanCywilny>", "\t\t\t<Niepelnosprawnosc>N</Niepelnosprawnosc>",
             "\t\t\t<FormaPlatnosci>przekaz pocztowy</FormaPlatnosci>", "\t\t</Osoba>"}) +
      metryka("C", 1, 2);
  EXPECT_EQ(h.dataFile("OPS12C0-57000001.xml"), first);
  EXPECT_EQ(h.dataFile("OPS12C0-57000002.xml"), second);

  // paror_c names the object file by the start number without a file number (OPS12C0-57.xml), puts
  // the log at folder/log/log.txt and repeats the configured maximum.
  const std::string paramC =
      lines({R"(<?xml version="1.0" encoding="UTF-8"?>)", "<ParamProcOR>", "\t<NazwaObiektu>Osoba</NazwaObiektu>",
             "\t<RodzajPrzesylu>C</RodzajPrzesylu>", "\t<PoczatekDanych NrCyklu=\"0\" Numer=\"0\"/>",
             "\t<KodSystemuDziedzinowego>SR/12</KodSystemuDziedzinowego>",
             "\t<PlikObiekty>OPS12C0-57.xml</PlikObiekty>", "\t<KartotekaObiekty>" + folder + "</KartotekaObiekty>",
             "\t<PlikLoguPodsZasilania>" + folder + "/log/log.txt</PlikLoguPodsZasilania>",
             "\t<MaksymalnaLiczbaObiektow>2</MaksymalnaLiczbaObiektow>", "</ParamProcOR>"});
  EXPECT_EQ(TempFolder::read(h.paramFileC()), paramC);
  // A full run writes only the C parameter file.
  EXPECT_FALSE(TempFolder::exists(h.paramFileP()));
  // Three persons written: the next start number is 3 + 2.
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 5}));
  // xmllint must report nothing for each data file and for the parameter file.
  for (const std::string& name : h.dataFiles()) EXPECT_EQ(test::xmllintErrors(h.dataFolder() + name), "") << name;
  EXPECT_EQ(test::xmllintErrors(h.paramFileC()), "");

  // An incremental run finds nothing beyond the position (there is no schedule row): no data file,
  // the parameter file of P all the same, and the start number 0 + 2 stored.
  h.writeIni("[Plik]\nMaksymalnaLiczbaObiektow=2\nparor_p=" + h.paramFileP() + "\nparor_c=" + h.paramFileC() +
             "\n[Katalog]\nDane=" + h.dataFolder() + "\n");
  h.run();
  EXPECT_TRUE(h.ui.shown.empty());
  // Still only the full run's two files; the empty incremental run adds none.
  EXPECT_EQ(h.dataFiles().size(), 2u);
  // P's file starts from number 5, stored by the full run, and names OPS12C0-5.xml;
  // KartotekaObiekty still has no closing separator, although Dane now ends with one.
  const std::string paramP =
      lines({R"(<?xml version="1.0" encoding="UTF-8"?>)", "<ParamProcOR>", "\t<NazwaObiektu>Osoba</NazwaObiektu>",
             "\t<RodzajPrzesylu>P</RodzajPrzesylu>", "\t<PoczatekDanych NrCyklu=\"0\" Numer=\"5\"/>",
             "\t<KodSystemuDziedzinowego>SR/12</KodSystemuDziedzinowego>", "\t<PlikObiekty>OPS12C0-5.xml</PlikObiekty>",
             "\t<KartotekaObiekty>" + folder + "</KartotekaObiekty>",
             "\t<PlikLoguPodsZasilania>" + folder + "/log/log.txt</PlikLoguPodsZasilania>",
             "\t<MaksymalnaLiczbaObiektow>2</MaksymalnaLiczbaObiektow>", "</ParamProcOR>"});
  EXPECT_EQ(TempFolder::read(h.paramFileP()), paramP);
  EXPECT_EQ(TempFolder::read(h.paramFileC()), paramC);  // the other kind's file is left alone
  EXPECT_EQ(test::xmllintErrors(h.paramFileP()), "");
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 2}));
}

TEST(TFormPupTest, ValuesAreWrittenSoThatTheFileStaysWellFormed) {
  ExportHarness h;
  h.db.exec(
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE, MUR, PLEC) VALUES (1, 'Kwiatowa & Polna <1> ]]> \"q\" '"
      " || ASCII_CHAR(1) || 'Żółć' || ASCII_CHAR(31) || 'x', 'a>b', 'Gdańsk]]', 1);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (1, 1);");
  h.writeIni(h.fullTransfer());
  h.run();
  ASSERT_EQ(h.dataFiles(), (std::vector<std::string>{"OPS12C0-57000001.xml"}));
  const std::string file = h.dataFile("OPS12C0-57000001.xml");
  // & and < are always escaped and > only after ]]; quotes stay as they are. Control characters 1
  // and 31 each become a space, so two spaces follow "q".
  EXPECT_NE(
      file.find(
          "\t\t\t<Nazwisko>Kwiatowa &amp; Polna &lt;1> ]]&gt; \"q\"  \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 x</Nazwisko>\r\n"),
      std::string::npos)
      << file;
  // A lone > is written as it is.
  EXPECT_NE(file.find("\t\t\t<ImiePierwsze>a>b</ImiePierwsze>\r\n"), std::string::npos);
  // ]] without a following > is written as it is.
  EXPECT_NE(file.find("\t\t\t<MiejsceUrodzenia>Gda\xC5\x84sk]]</MiejsceUrodzenia>\r\n"), std::string::npos);
  EXPECT_EQ(file.substr(0, 5), "<?xml");  // no byte-order mark
  // The file ends with the root's closing tag and CRLF, with nothing after it.
  EXPECT_EQ(file.substr(file.size() - 12), "</Obiekty>\r\n");
  EXPECT_EQ(test::xmllintErrors(h.dataFolder() + "OPS12C0-57000001.xml"), "");
}

// A line end inside a value stays in its item's line as a character reference, and text kept in an
// untyped blob (sub-type 0) in code page 1250 is written as the same text in UTF-8.
TEST(TFormPupTest, LineEndsInValuesAndTextInUntypedBlobsWriteThisFile) {
  ExportHarness h;
  h.db.exec(
      "ALTER TABLE OSOBA DROP MUR;"
      "ALTER TABLE OSOBA ADD MUR BLOB SUB_TYPE 0;");
  h.db.exec(
      "INSERT INTO OSOBA (IDOSOBA, NAZWISKO, IMIE, MUR, PLEC) VALUES (1, 'Nowak' || ASCII_CHAR(13) || ASCII_CHAR(10) "
      "|| 'Kowalska', 'Anna' || ASCII_CHAR(10) || 'Maria' || ASCII_CHAR(13) || 'Ewa', x'A3F3649F', 2);"
      "INSERT INTO WNIOSEK (IDWNIOSEK, IDBENEF) VALUES (1, 1);");
  h.writeIni(h.fullTransfer());
  h.run();
  EXPECT_TRUE(h.ui.shown.empty());
  ASSERT_EQ(h.dataFiles(), (std::vector<std::string>{"OPS12C0-57000001.xml"}));
  // CR LF inside the surname becomes &#13;&#10;, and a lone LF or CR becomes &#10; or &#13;, so
  // each element stays on one line.
  const std::string expected =
      kDataFileStart +
      lines({"\t\t<Osoba>", "\t\t\t<KodSystemu>SR/12</KodSystemu>",
             "\t\t\t<IdWSystDziedzinowym>1</IdWSystDziedzinowym>", "\t\t\t<Nazwisko>Nowak&#13;&#10;Kowalska</Nazwisko>",
             "\t\t\t<ImiePierwsze>Anna&#10;Maria&#13;Ewa</ImiePierwsze>",
             "\t\t\t<MiejsceUrodzenia>\xC5\x81\xC3\xB3"
             "d\xC5\xBA</MiejsceUrodzenia>",
             "\t\t\t<Plec>K</Plec>", "\t\t\t<Niepelnosprawnosc>N</Niepelnosprawnosc>",
             "\t\t\t<FormaPlatnosci>przelew bankowy</FormaPlatnosci>", "\t\t</Osoba>"}) +
      metryka("C", 1, 1);
  EXPECT_EQ(h.dataFile("OPS12C0-57000001.xml"), expected);
  EXPECT_EQ(test::xmllintErrors(h.dataFolder() + "OPS12C0-57000001.xml"), "");
}

TEST(TFormPupTest, FilesAreCutAfterMaxObjectsPersons) {
  struct Case {
    const char* kind;  // "C" or "P"
    int recipients;
    std::vector<int> perFile;
  };
  // Kind, recipients and expected persons per file at the default maximum of 100; 200 fills
  // exactly two files and leaves no empty third one.
  for (const Case& c : {Case{"C", 250, {100, 100, 50}}, Case{"P", 250, {100, 100, 50}}, Case{"C", 200, {100, 100}},
                        Case{"C", 1, {1}}}) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.recipients));
    ExportHarness h;
    const bool full = std::string(c.kind) == "C";
    // Incremental cases get schedule rows, because without them an incremental run finds no
    // recipient.
    h.addRecipients(1, c.recipients, /*withSchedule=*/!full);
    h.writeIni(full ? h.fullTransfer() : h.configured());
    h.run();

    const std::vector<std::string> files = h.dataFiles();
    ASSERT_EQ(files.size(), c.perFile.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      // File numbers are padded to six digits: file 3 gives OPS12C0-57000003.xml.
      EXPECT_EQ(files[i], "OPS12C0-57" + std::string(6 - number.size(), '0') + number + ".xml");
      const std::string text = h.dataFile(files[i]);
      EXPECT_EQ(countOf(text, "\t\t<Osoba>\r\n"), c.perFile[i]);
      EXPECT_EQ(countOf(text, "\t\t</Osoba>\r\n"), c.perFile[i]);
      EXPECT_NE(text.find("<LiczbaObiektow>" + std::to_string(c.perFile[i]) + "</LiczbaObiektow>"), std::string::npos);
      // Full runs number their files 1, 2, 3, and incremental files carry 0.
      EXPECT_NE(text.find("<NrKolPrzCalosciowego>" + (full ? number : "0") + "</NrKolPrzCalosciowego>"),
                std::string::npos);
      EXPECT_NE(text.find(std::string("<RodzajPrzesylu>") + c.kind + "</RodzajPrzesylu>"), std::string::npos);
    }
    // One progress message per ten persons: 250 gives 25, and 1 gives none.
    EXPECT_EQ(h.progressCount(), c.recipients / 10);
    // The next start number is recipients + 2, so 250 stores 252.
    EXPECT_EQ(h.position().poczatek, c.recipients + 2);
  }
}

TEST(TFormPupTest, MaxObjectsAsConfigured) {
  struct Case {
    std::string text;
    std::vector<int> perFile;  // empty: the run fails at the conversion
  };
  // Text that is not a whole 32-bit decimal, the empty text included, fails the run. 0 and
  // negative values mean no cut, so three persons share one file. Leading zeros and a plus sign
  // are accepted.
  const Case cases[] = {{"abc", {}}, {"", {}},         {"12345678901", {}}, {"0", {3}},
                        {"-4", {3}}, {"1", {1, 1, 1}}, {"0100", {3}},       {"+2", {2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("MaksymalnaLiczbaObiektow=" + c.text);
    ExportHarness h;
    h.addRecipients(1, 3);
    h.writeIni(h.fullTransfer(c.text));
    h.run();
    if (c.perFile.empty()) {
      // A conversion failure comes before any file: no data file, no parameter file, start number
      // still 57.
      EXPECT_EQ(h.ui.messageTexts(), std::vector<std::string>{kFailed});
      EXPECT_TRUE(h.dataFiles().empty());
      EXPECT_FALSE(TempFolder::exists(h.paramFileC()));
      EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
      continue;
    }
    EXPECT_TRUE(h.ui.shown.empty());
    const std::vector<std::string> files = h.dataFiles();
    ASSERT_EQ(files.size(), c.perFile.size());
    for (std::size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(countOf(h.dataFile(files[i]), "\t\t<Osoba>\r\n"), c.perFile[i]);
    // The parameter file carries the text as configured.
    EXPECT_NE(
        TempFolder::read(h.paramFileC()).find("<MaksymalnaLiczbaObiektow>" + c.text + "</MaksymalnaLiczbaObiektow>"),
        std::string::npos);
  }
}

TEST(TFormPupTest, ConvertMaxObjectsTakesDecimalDigitsWithAnOptionalSignWithin32Bits) {
  EXPECT_EQ(TFormPup::ConvertMaxObjects("100"), 100);
  EXPECT_EQ(TFormPup::ConvertMaxObjects("0100"), 100);
  EXPECT_EQ(TFormPup::ConvertMaxObjects("+7"), 7);
  EXPECT_EQ(TFormPup::ConvertMaxObjects("-3"), -3);
  EXPECT_EQ(TFormPup::ConvertMaxObjects("2147483647"), 2147483647);
  // The minimum is written as an expression because 2147483648 does not fit int before it is
  // negated.
  EXPECT_EQ(TFormPup::ConvertMaxObjects("-2147483648"), -2147483647 - 1);
  // Rejected: empty text, letters, values one past either end, leading or trailing spaces, hex,
  // exponent and decimal forms, a sign alone, and doubled or mixed signs.
  for (const char* bad :
       {"", "abc", "2147483648", "-2147483649", " 5", "5 ", "5x", "0x10", "1e3", "1.0", "+", "-", "+-5", "-+5", "++5"})
    EXPECT_THROW(TFormPup::ConvertMaxObjects(bad), ConversionError) << bad;
}

TEST(TFormPupTest, NoRecipientWritesTheParameterFileAndStoresTheMarksWithStartNumberTwo) {
  ExportHarness h;
  // Sets both marks and the start number to values the run must carry forward.
  h.db.exec("UPDATE PARAMETR SET PUPIDHARM = 7, PUPIDLISTAP = 9, PUPPOCZATEK = 57;");
  h.run();  // incremental, nothing beyond the marks
  EXPECT_TRUE(h.ui.shown.empty());
  EXPECT_TRUE(h.dataFiles().empty());
  const std::string param = TempFolder::read(h.paramFileP());
  // The parameter file starts from the stored 57 and names the object file by it, although no data
  // file is written.
  EXPECT_NE(param.find("\t<PoczatekDanych NrCyklu=\"0\" Numer=\"57\"/>\r\n"), std::string::npos);
  EXPECT_NE(param.find("\t<PlikObiekty>OPS12C0-57.xml</PlikObiekty>\r\n"), std::string::npos);
  // The marks stay 7 and 9, and the start number becomes 0 + 2.
  EXPECT_EQ(h.position(), (ExportPosition{7, 9, 2}));
}

TEST(TFormPupTest, ProgressAfterEveryTenthPerson) {
  struct Case {
    int recipients;
    std::vector<int> shownAt;
  };
  // 25 persons show progress at 10 and 20 but not at 25, 9 persons show none, and exactly 10 show
  // one.
  for (const Case& c : {Case{25, {10, 20}}, Case{9, {}}, Case{10, {10}}}) {
    SCOPED_TRACE(c.recipients);
    ExportHarness h;
    h.addRecipients(1, c.recipients);
    h.writeIni(h.fullTransfer());
    h.run();
    ASSERT_EQ(h.progressCount(), static_cast<int>(c.shownAt.size()));
    for (std::size_t i = 0; i < c.shownAt.size(); ++i) {
      const auto& shown = h.ui.shown[i];
      EXPECT_EQ(shown.text, "Trwa zapisywanie danych, zapisano " + std::to_string(c.shownAt[i]) + " z " +
                                std::to_string(c.recipients) + " pozycji.");
      // maximum is the total number of persons, and position is the number written so far.
      EXPECT_EQ(shown.maximum, c.recipients);
      EXPECT_EQ(shown.position, c.shownAt[i]);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST(TFormPupTest, DatabaseErrorAtThe13thPersonLeavesTheWrittenFilesAndThePosition) {
  ExportHarness h;
  h.addRecipients(1, 15);
  // The 13th person's payment code does not fit an integer: its read fails after the identity lines.
  h.db.exec("ALTER TABLE OSOBA ALTER KASA TYPE BIGINT;");
  h.db.exec("UPDATE OSOBA SET KASA = 5000000000 WHERE IDOSOBA = 13;");
  // At most 10 persons per file: 1 to 10 fill the first file, and 11 onward start the second.
  h.writeIni(h.fullTransfer("10"));
  h.run();

  EXPECT_EQ(h.ui.messageTexts(), std::vector<std::string>{kFailed});
  ASSERT_FALSE(h.ui.shown.empty());
  const auto& message = h.ui.shown.back();
  EXPECT_EQ(message.caption, "Dane dla PUP");
  EXPECT_EQ(message.icon, MessageIcon::Information);
  EXPECT_EQ(message.buttons, MessageButtons::Ok);
  // Progress appeared once, at 10; the run failed before reaching 20.
  EXPECT_EQ(h.progressCount(), 1);

  ASSERT_EQ(h.dataFiles(), (std::vector<std::string>{"OPS12C0-57000001.xml", "OPS12C0-57000002.xml"}));
  const std::string first = h.dataFile("OPS12C0-57000001.xml");
  EXPECT_EQ(countOf(first, "\t\t</Osoba>\r\n"), 10);
  EXPECT_EQ(first.substr(first.size() - 12), "</Obiekty>\r\n");
  // The second file holds 11 and 12 whole, plus 13 opened but never closed, and it has no closing
  // part.
  const std::string second = h.dataFile("OPS12C0-57000002.xml");
  EXPECT_EQ(countOf(second, "\t\t<Osoba>\r\n"), 3);
  EXPECT_EQ(countOf(second, "\t\t</Osoba>\r\n"), 2);
  EXPECT_NE(second.find("<IdWSystDziedzinowym>13</IdWSystDziedzinowym>"), std::string::npos);
  EXPECT_EQ(second.find("<Metryka>"), std::string::npos);
  EXPECT_EQ(second.find("</Obiekty>"), std::string::npos);
  EXPECT_EQ(second.substr(second.size() - 2), "\r\n");  // every line written went out whole
  // The run never reached the parameter file, and the start number stays 57.
  EXPECT_FALSE(TempFolder::exists(h.paramFileC()));
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
}

TEST(TFormPupTest, UnwritableDataFolderEndsWithTheFailureMessage) {
  ExportHarness h;
  h.addRecipients(1, 2);
  // Dane names a folder that does not exist, so no data file can be created.
  h.writeIni("[Plik]\nZasilanieCalosciowe=Tak\nparor_c=" + h.paramFileC() +
             "\n[Katalog]\nDane=" + h.dir.file("missing/") + "\n");
  h.run();
  EXPECT_EQ(h.ui.messageTexts(), std::vector<std::string>{kFailed});
  EXPECT_FALSE(TempFolder::exists(h.paramFileC()));
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
}

TEST(TFormPupTest, UnwritableParameterFileEndsWithTheFailureMessageAfterTheDataFiles) {
  ExportHarness h;
  h.addRecipients(1, 2);
  // paror_c lies in a missing folder; two persons fit one data file, which is written before the
  // parameter file fails.
  h.writeIni("[Plik]\nZasilanieCalosciowe=Tak\nparor_c=" + h.dir.file("missing/paror_c.xml") +
             "\n[Katalog]\nDane=" + h.dataFolder() + "\n");
  h.run();
  EXPECT_EQ(h.ui.messageTexts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(h.dataFiles().size(), 1u);
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
}

TEST(TFormPupTest, ErrorBeforeTheGuardedPartReachesTheCaller) {
  ExportHarness h;
  h.db.exec("DROP TABLE URZAD;");
  // With the office table gone, DbError leaves RunExport instead of becoming the failure message,
  // and nothing is shown or stored.
  h.withForm([](TFormPup& form) { EXPECT_THROW(form.RunExport(), DbError); });
  EXPECT_TRUE(h.ui.shown.empty());
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
}

// ---------------------------------------------------------------------------------------------
// Office code

TEST(TFormPupTest, OfficeCodeLosesItsFirstSr) {
  // One harness serves every case; only KODLOKAL changes between them.
  ExportHarness h;
  struct Case {
    std::string stored;
    std::string code;
  };
  // Only the first uppercase SR is removed and surrounding spaces are trimmed: 12SR34SR gives
  // 1234SR, and "  SR7 " gives 7. Lowercase sr stays. A code that is only SR becomes empty, yet
  // the read still succeeds.
  const Case cases[] = {{"12SR34SR", "1234SR"}, {"SR", ""}, {"sr12", "sr12"}, {"  SR7 ", "7"}, {"123", "123"}};
  for (const Case& c : cases) {
    h.db.exec("UPDATE URZAD SET KODLOKAL = '" + c.stored + "';");
    h.withForm([&](TFormPup& form) {
      EXPECT_TRUE(form.ReadOfficeCode()) << c.stored;
      EXPECT_EQ(form.Run.OfficeCode, c.code) << c.stored;
    });
  }
  EXPECT_TRUE(h.ui.shown.empty());

  // The code goes into the names of the files.
  h.db.exec("UPDATE URZAD SET KODLOKAL = '12SR34SR';");
  h.addRecipients(1, 1);
  h.writeIni(h.fullTransfer());
  h.run();
  // The code follows OPS in data file names and SR/ in KodSystemuDziedzinowego.
  EXPECT_EQ(h.dataFiles(), std::vector<std::string>{"OPS1234SRC0-57000001.xml"});
  EXPECT_NE(TempFolder::read(h.paramFileC()).find("<KodSystemuDziedzinowego>SR/1234SR</KodSystemuDziedzinowego>"),
            std::string::npos);
}

TEST(TFormPupTest, EmptyOfficeCodeStopsTheRunWithAWarning) {
  for (const char* change :
       {"DELETE FROM URZAD;", "UPDATE URZAD SET KODLOKAL = NULL;", "UPDATE URZAD SET KODLOKAL = '   ';"}) {
    SCOPED_TRACE(change);
    ExportHarness h;
    h.addRecipients(1, 1);
    h.db.exec(change);
    h.writeIni("");  // nothing configured: a run that went on would ask
    const std::string ini = h.ini();
    h.run();
    ASSERT_EQ(h.ui.shown.size(), 1u);
    EXPECT_EQ(h.ui.shown[0].kind, "message");
    EXPECT_EQ(h.ui.shown[0].text, "Należy uzupełnić kod lokalizacji w danych urzędu !");
    EXPECT_EQ(h.ui.shown[0].caption, "Brak danych");
    EXPECT_EQ(h.ui.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(h.ui.shown[0].buttons, MessageButtons::Ok);
    // The run stops before any dialog: the settings are unchanged and the export folder is not
    // created.
    EXPECT_EQ(h.ini(), ini);
    EXPECT_FALSE(TempFolder::exists(h.exportFolder()));
    EXPECT_TRUE(h.dataFiles().empty());
    EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
  }
}

// ---------------------------------------------------------------------------------------------
// Settings and paths

TEST(TFormPupTest, SettingsAreReadByTheirTests) {
  ExportHarness h;
  struct Case {
    std::string settings;
    TransferKind kind;
    bool paid;
    std::string paramP, paramC, folder, maxObjects;
  };
  // Only exact Tak makes a full transfer, and only exact Nie turns paid benefits off; lowercase or
  // uppercase variants keep the defaults. A maximum key that is present but empty gives "", while
  // a missing key gives 100.
  const Case cases[] = {
      {"", TransferKind::P, true, "", "", "", "100"},
      {"[Plik]\nZasilanieCalosciowe=Tak\nPobraneSwiadczenia=Nie\n", TransferKind::C, false, "", "", "", "100"},
      {"[Plik]\nZasilanieCalosciowe=tak\nPobraneSwiadczenia=nie\n", TransferKind::P, true, "", "", "", "100"},
      {"[Plik]\nZasilanieCalosciowe=TAK\nPobraneSwiadczenia=NIE\n", TransferKind::P, true, "", "", "", "100"},
      {"[Plik]\nZasilanieCalosciowe=\nPobraneSwiadczenia=\nMaksymalnaLiczbaObiektow=\n", TransferKind::P, true, "", "",
       "", ""},
      {"[Plik]\nparor_p=/a/p.xml\nparor_c=/b/c.xml\nMaksymalnaLiczbaObiektow=0100\n[Katalog]\nDane=/d/e/\n",
       TransferKind::P, true, "/a/p.xml", "/b/c.xml", "/d/e/", "0100"},
      // A folder without its closing separator gets one.
      {"[Katalog]\nDane=/d/e\n", TransferKind::P, true, "", "", "/d/e/", "100"},
  };
  for (const Case& c : cases) {
    h.writeIni(c.settings);
    h.withForm([&](TFormPup& form) {
      form.ReadExportSettings();
      EXPECT_EQ(form.Run.Kind, c.kind) << c.settings;
      EXPECT_EQ(form.Run.WithPaidBenefits, c.paid) << c.settings;
      EXPECT_EQ(form.ParamFileP, c.paramP) << c.settings;
      EXPECT_EQ(form.ParamFileC, c.paramC) << c.settings;
      EXPECT_EQ(form.DataFolder, c.folder) << c.settings;
      EXPECT_EQ(form.Run.MaxObjectsText, c.maxObjects) << c.settings;
    });
  }
  EXPECT_TRUE(h.ui.shown.empty());
}

TEST(TFormPupTest, EveryPathConfiguredMeansNoDialogAndNoWrite) {
  ExportHarness h;
  h.addRecipients(1, 1);
  const std::string ini = h.ini();
  // With the harness's settings left as they are, the run shows nothing, leaves the settings
  // unchanged, does not create the export folder and writes paror_p.
  h.run();
  EXPECT_TRUE(h.ui.shown.empty());
  EXPECT_EQ(h.ini(), ini);
  EXPECT_FALSE(TempFolder::exists(h.exportFolder()));
  EXPECT_TRUE(TempFolder::exists(h.paramFileP()));
}

TEST(TFormPupTest, CancelInTheFirstDialogEndsSilently) {
  ExportHarness h;
  h.addRecipients(1, 1);
  h.writeIni("");
  const std::string ini = h.ini();
  // The single empty answer cancels the first save dialog.
  h.ui.saveAnswers = {std::nullopt};
  h.run();
  ASSERT_EQ(h.shownKinds(), std::vector<std::string>{"save"});
  EXPECT_EQ(h.ui.shown[0].text, "Zapisz plik konfiguracyjny");
  // With no kind configured the run is incremental, so it asks for paror_p first, in the export
  // folder.
  EXPECT_EQ(h.ui.shown[0].caption, "paror_p");
  EXPECT_EQ(h.ui.shown[0].folder, h.exportFolder());
  EXPECT_TRUE(std::filesystem::is_directory(h.exportFolder()));  // created just before the dialog
  EXPECT_EQ(h.ini(), ini);
  EXPECT_TRUE(h.dataFiles().empty());
  EXPECT_EQ(h.position(), (ExportPosition{0, 0, 57}));
}

TEST(TFormPupTest, FullTransferAsksOnlyForItsOwnParameterFile) {
  ExportHarness h;
  h.addRecipients(1, 1);
  // paror_p and the data folder are set but paror_c is not, so the full run asks only for paror_c.
  h.writeIni("[Plik]\nZasilanieCalosciowe=Tak\nparor_p=" + h.paramFileP() + "\n[Katalog]\nDane=" + h.dataFolder() +
             "\n");
  h.ui.saveAnswers = {std::nullopt};
  h.run();
  ASSERT_EQ(h.shownKinds(), std::vector<std::string>{"save"});
  EXPECT_EQ(h.ui.shown[0].caption, "paror_c");
  EXPECT_TRUE(h.dataFiles().empty());
}

TEST(TFormPupTest, OkAndNoServeThisRunOnly) {
  ExportHarness h;
  h.addRecipients(1, 1, /*withSchedule=*/true);
  h.writeIni("");
  const std::string ini = h.ini();
  const std::string chosenParam = h.dir.file("wybrany/paror.xml");
  std::filesystem::create_directory(h.dir.file("wybrany"));
  // The first run starts from 57 and stores 1 + 2 = 3; the second selects the same scheduled
  // recipient and names its file from 3.
  for (int run = 0; run < 2; ++run) {
    h.ui.shown.clear();
    h.ui.saveAnswers = {chosenParam, h.dataFolder() + "dane.xml"};
    // Each run picks a parameter file and a data file name and answers No to storing either path.
    h.ui.questionAnswers = {MessageResult::No, MessageResult::No};
    h.run();
    // Each save dialog is followed by its question: first the parameter file, then the data
    // folder.
    ASSERT_EQ(h.shownKinds(), (std::vector<std::string>{"save", "message", "save", "message"}));
    EXPECT_EQ(h.ui.shown[1].text, "Czy zapisać położenie pliku konfiguracyjnego paror_p ?");
    EXPECT_EQ(h.ui.shown[1].caption, "Plik konfiguracyjny");
    EXPECT_EQ(h.ui.shown[1].icon, MessageIcon::Question);
    EXPECT_EQ(h.ui.shown[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(h.ui.shown[2].text, "Zapisz plik z danymi");
    EXPECT_EQ(h.ui.shown[2].caption, "dane");
    EXPECT_EQ(h.ui.shown[2].folder, h.exportFolder());
    EXPECT_EQ(h.ui.shown[3].text, "Czy zapisać położenie katalogu do którego zostanie zapisany plik z danymi ?");
    EXPECT_EQ(h.ui.shown[3].caption, "Katalog plików danych");
    EXPECT_EQ(h.ui.shown[3].icon, MessageIcon::Question);
    // No leaves the settings untouched, so the second run asks everything again.
    EXPECT_EQ(h.ini(), ini);
  }
  // The dialog's file name is not created; the data files go to its folder.
  EXPECT_FALSE(TempFolder::exists(h.dataFolder() + "dane.xml"));
  // The second run selects the same recipient again and names its file by the stored start number.
  EXPECT_EQ(h.dataFiles(), (std::vector<std::string>{"OPS12C0-3000001.xml", "OPS12C0-57000001.xml"}));
  // The chosen parameter file points KartotekaObiekty at the dialog's folder, without its closing
  // separator.
  EXPECT_NE(TempFolder::read(chosenParam).find("<KartotekaObiekty>" + h.dir.file("dane") + "</KartotekaObiekty>"),
            std::string::npos);
}

TEST(TFormPupTest, OkAndYesStoresThePathEvenWhenTheNextDialogIsCancelled) {
  ExportHarness h;
  h.addRecipients(1, 1);
  h.writeIni("[Plik]\nZasilanieCalosciowe=Tak\n");
  // The parameter file is chosen and stored with Yes; then the data file dialog is cancelled.
  h.ui.saveAnswers = {h.paramFileC(), std::nullopt};
  h.ui.questionAnswers = {MessageResult::Yes};
  h.run();
  EXPECT_EQ(h.shownKinds(), (std::vector<std::string>{"save", "message", "save"}));
  EXPECT_EQ(h.ui.shown[1].text, "Czy zapisać położenie pliku konfiguracyjnego paror_c ?");
  // The path was stored right after Yes, before the cancelled dialog; Dane stays unset and nothing
  // is written.
  EXPECT_EQ(IniFile(h.iniPath()).readString("Plik", "paror_c", "none"), h.paramFileC());
  EXPECT_EQ(IniFile(h.iniPath()).readString("Katalog", "Dane", "none"), "none");
  EXPECT_TRUE(h.dataFiles().empty());
  EXPECT_FALSE(TempFolder::exists(h.paramFileC()));

  // Yes in the second dialog too: the next run asks nothing.
  h.ui.shown.clear();
  h.ui.saveAnswers = {h.dataFolder() + "dane.xml"};
  h.ui.questionAnswers = {MessageResult::Yes};
  h.run();
  // paror_c is already stored, so only the data file dialog and its question appear.
  EXPECT_EQ(h.shownKinds(), (std::vector<std::string>{"save", "message"}));
  EXPECT_EQ(IniFile(h.iniPath()).readString("Katalog", "Dane", "none"), h.dataFolder());
  // Storing Dane keeps the other Plik keys in place.
  EXPECT_EQ(IniFile(h.iniPath()).readString("Plik", "ZasilanieCalosciowe", "none"), "Tak");
  EXPECT_EQ(h.dataFiles().size(), 1u);

  h.ui.shown.clear();
  // Every path is stored now, so no dialog appears.
  h.run();
  EXPECT_TRUE(h.ui.shown.empty());
  EXPECT_EQ(h.dataFiles().size(), 2u);  // the next start number names new files
}

}  // namespace
}  // namespace brelunt
