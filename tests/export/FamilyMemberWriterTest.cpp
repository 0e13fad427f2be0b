/*
 * Checks how the family-member writer turns the DZIECKO links of a recipient's applications into
 * CzlonekRodziny elements, with their names, relationship text and the disability decisions in
 * force. The fixture makes person 1 the recipient, and its helpers insert OSOBA, WNIOSEK, DZIECKO
 * and NIEPELN rows. membersOf prepares the form's queries the way the person element leaves them,
 * runs the writer and returns only the lines written by that call. member and degree build the
 * expected lines at indents 3 to 5. The two static text lookups are also tested on their own, with
 * no database.
 */
#include "export/FamilyMemberWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export/ValueTables.h"
#include "tests/export/GroupWriterFixture.h"

namespace brelunt {
namespace {

using Lines = std::vector<std::string>;

const char* const kEnDash = "\xE2\x80\x93";  // U+2013 in UTF-8

class FamilyMemberWriterTest : public test::GroupWriterFixture {
protected:
  // The early return is needed because the base SetUp asserts that the data module started, and
  // form_ may not exist after that assertion fails. Person 1 is the recipient in every fixture
  // test.
  void SetUp() override {
    GroupWriterFixture::SetUp();
    if (HasFatalFailure()) return;
    person(1, "Kowalski", "Adam");
  }

  // A null surname or first name becomes NULL through sql.
  void person(std::int32_t id, const char* surname, const char* firstName) {
    insert("OSOBA", {{"IDOSOBA", std::to_string(id)}, {"NAZWISKO", sql(surname)}, {"IMIE", sql(firstName)}});
  }
  // A null date is inserted as NULL, which ApplicationDateNullMeansTheFirstOfJanuary1900 relies
  // on.
  void application(std::int32_t id, std::int32_t idbenef, const char* date) {
    insert("WNIOSEK", {{"IDWNIOSEK", std::to_string(id)}, {"IDBENEF", std::to_string(idbenef)}, {"DATA", sql(date)}});
  }
  // typ and typ2 as SQL literals ("NULL" allowed).
  void link(std::int32_t idosoba, std::int32_t idwniosek, const std::string& typ, const std::string& typ2,
            const char* info) {
    // A null info is inserted as NULL, and a text is quoted; typ and typ2 go in unquoted.
    insert("DZIECKO", {{"IDOSOBA", std::to_string(idosoba)},
                       {"IDWNIOSEK", std::to_string(idwniosek)},
                       {"TYP", typ},
                       {"TYP2", typ2},
                       {"INFO", sql(info)}});
  }
  void decision(std::int32_t idosoba, const std::string& niepeln, const char* from, const char* to) {
    // Each call takes the next IDNIEPELN from lastDecision_, so keys run 1, 2, 3 and so on within
    // a test. Decisions are written in this insertion order.
    insert("NIEPELN", {{"IDNIEPELN", std::to_string(++lastDecision_)},
                       {"IDOSOBA", std::to_string(idosoba)},
                       {"NIEPELN", niepeln},
                       {"NIEPELNOD", sql(from)},
                       {"NIEPELNDO", sql(to)}});
  }

  // The order matters. IBQuery4 must hold the person row and ApplicationIds must be filled before
  // the writer runs. takeLines then empties the output, so a second call in the same test sees
  // only its own lines.
  Lines membersOf(std::int32_t recipient) {
    openPerson(recipient);
    selectApplications(recipient);
    FamilyMemberWriter(*form_).WriteFamilyMembers();
    return takeLines();
  }

  // With no children this gives only the start and end lines, which OptionalMemberLines expects
  // for a member with nothing to write.
  static Lines member(const Lines& children) {
    Lines lines{tabs(3) + "<CzlonekRodziny>"};
    lines.insert(lines.end(), children.begin(), children.end());
    lines.push_back(tabs(3) + "</CzlonekRodziny>");
    return lines;
  }
  // A null bound leaves out its line. The tests show that the writer omits a start of 1900-01-01
  // and an end of 3000-01-01 this way, as well as both dates of a decision with NULL NIEPELN.
  static Lines degree(const std::string& text, const char* from, const char* to) {
    Lines lines{tabs(4) + "<StopienNiepelnospr>", element(5, "Opis", text)};
    if (from != nullptr) lines.push_back(element(5, "DataPocz", from));
    if (to != nullptr) lines.push_back(element(5, "DataKonc", to));
    lines.push_back(tabs(4) + "</StopienNiepelnospr>");
    return lines;
  }

  std::int32_t lastDecision_ = 0;
};

// Shows the order of the child lines: names and relationship first, then Imie2, NazwiskoRodowe,
// DataUrodzenia and Pesel, then the degrees. The surname is trimmed and "&" is escaped.
TEST_F(FamilyMemberWriterTest, AWholeMemberElement) {
  application(10, 1, "2024-03-15");
  // Inserted directly because person sets only the two names.
  insert("OSOBA", {{"IDOSOBA", "2"},
                   {"NAZWISKO", sql(" Kowalska ")},
                   {"IMIE", sql("Zofia")},
                   {"IMIE2", sql("Maria")},
                   {"RODOWE", sql("Nowak & Syn")},
                   {"DATAUR", sql("2010-05-31")},
                   {"PESEL", sql("10253112345")}});
  link(2, 10, "0", "2", nullptr);
  // 2020-01-01 to 2024-12-31 contains the application date 2024-03-15, so this decision is written
  // with both bounds.
  decision(2, "3", "2020-01-01", "2024-12-31");
  const Lines expected = member(join({
      {element(4, "Nazwisko", "Kowalska"), element(4, "Imie", "Zofia"),
       element(4, "StopienPokrewienstwa", "dziecko znajdujące się pod opieką prawną"), element(4, "Imie2", "Maria"),
       element(4, "NazwiskoRodowe", "Nowak &amp; Syn"), element(4, "DataUrodzenia", "2010-05-31"),
       element(4, "Pesel", "10253112345")},
      degree("orzeczenie o znacznym stopniu niepełnosprawności", "2020-01-01", "2024-12-31"),
  }));
  EXPECT_EQ(membersOf(1), expected);
}

// Rules shown by these cases: with typ 0 or NULL, a trimmed info is matched case-sensitively
// against fixed texts and written when it matches, otherwise "inne". A blank or missing info falls
// back to typ2, where 2 gives legal care and 1, 0 and NULL give an own child. With typ 1, a hyphen
// form of the text maps to the en-dash text. With typ 3, only typ2 is read. Typ 2, 4 and -1 write
// no relationship line.
TEST_F(FamilyMemberWriterTest, RelationshipFromTheLinksCodes) {
  application(10, 1, "2024-03-15");
  person(2, "Nowak", "Jan");
  // Built with kEnDash so the expected text holds the exact bytes, next to a hyphen spelling that
  // would look the same.
  const std::string spouseParent = std::string("małżonek ") + kEnDash + " rodzic dziecka";
  const std::string noRelation = std::string("inne osoby ") + kEnDash + " brak pokrewieństwa";
  struct Case {
    const char* typ;
    const char* typ2;
    const char* info;
    // nullopt means the member has no StopienPokrewienstwa line.
    std::optional<std::string> text;
  } cases[] = {
      {"NULL", "NULL", nullptr, "dziecko własne"},
      {"0", "2", nullptr, "dziecko znajdujące się pod opieką prawną"},
      {"0", "2", "   ", "dziecko znajdujące się pod opieką prawną"},
      {"0", "1", nullptr, "dziecko własne"},
      {"0", "NULL", "", "dziecko własne"},
      {"0", "2", "dziecko małżonka", "dziecko małżonka"},
      {"0", "0", "  dziecko przysposobione  ", "dziecko przysposobione"},
      {"0", "0", "Dziecko przysposobione", "inne"},
      {"0", "0", "dziecko, w sprawie którego toczy się postępowanie o przysposobienie",
       "dziecko, w sprawie którego toczy się postępowanie o przysposobienie"},
      {"0", "2", "wnuk", "inne"},
      {"1", "NULL", nullptr, spouseParent},
      {"1", "0", "małżonek - rodzic dziecka", spouseParent},
      {"1", "0", "małżonek - opiekun dziecka", std::string("małżonek ") + kEnDash + " opiekun dziecka"},
      {"1", "0", "rodzic dziecka", spouseParent},
      {"1", "0", "małżonek – rodzic dziecka", "inny"},  // stored with the en dash: no row names it
      {"1", "0", "Rodzic dziecka", "inny"},
      {"3", "301", "matka", "ojciec"},  // info is not read
      {"3", "313", nullptr, "teść"},
      {"3", "319", nullptr, "inni krewni"},
      {"3", "320", nullptr, noRelation},
      {"3", "321", nullptr, noRelation},
      {"3", "300", nullptr, noRelation},
      {"3", "NULL", "ojciec", noRelation},
      {"2", "0", "dziecko małżonka", std::nullopt},
      {"4", "301", nullptr, std::nullopt},
      {"-1", "0", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    // Clearing DZIECKO leaves exactly one link per case. Person 2 and application 10 stay in
    // place.
    exec("DELETE FROM DZIECKO;");
    link(2, 10, c.typ, c.typ2, c.info);
    Lines children{element(4, "Nazwisko", "Nowak"), element(4, "Imie", "Jan")};
    if (c.text) children.push_back(element(4, "StopienPokrewienstwa", *c.text));
    // The message names the codes and info of a failing case, printing NULL for a missing info.
    EXPECT_EQ(membersOf(1), member(children)) << c.typ << " " << c.typ2 << " " << (c.info ? c.info : "NULL");
  }
}

// Runs without a database. With typ 3, every row of the table maps to its own text, and the info
// "ojciec" passed in is ignored.
TEST(FamilyMemberWriter, EveryOtherRelativeCodeOfTheTable) {
  for (const ValueTables::CodeText& row : ValueTables::otherRelativeByTyp2())
    EXPECT_EQ(FamilyMemberWriter::RelationshipText(3, row.code, "ojciec"), std::string(row.text)) << row.code;
  // The written bytes of the en dash, and the texts of the codes at both ends.
  EXPECT_EQ(FamilyMemberWriter::RelationshipText(3, 320, ""), "inne osoby \xE2\x80\x93 brak pokrewieństwa");
  EXPECT_EQ(FamilyMemberWriter::RelationshipText(3, 301, ""), "ojciec");
  EXPECT_EQ(FamilyMemberWriter::RelationshipText(3, 318, ""), "macocha");
  // Pins the row count, so a row added to or dropped from the table fails here.
  EXPECT_EQ(ValueTables::otherRelativeByTyp2().size(), 20u);
}

// Codes 1 to 4 have their own texts. 0, 5 and -1 fall back to the same text as code 1.
TEST(FamilyMemberWriter, DegreeTexts) {
  struct Case {
    std::int32_t niepeln;
    const char* text;
  } cases[] = {
      {1, "orzeczenie o niepełnosprawności"},
      {2, "orzeczenie o umiarkowany stopniu niepełnosprawności"},
      {3, "orzeczenie o znacznym stopniu niepełnosprawności"},
      {4, "orzeczenie o lekkim stopniu niepełnosprawności"},
      {0, "orzeczenie o niepełnosprawności"},
      {5, "orzeczenie o niepełnosprawności"},
      {-1, "orzeczenie o niepełnosprawności"},
  };
  for (const Case& c : cases) EXPECT_EQ(FamilyMemberWriter::DisabilityDegreeText(c.niepeln), c.text) << c.niepeln;
}

TEST_F(FamilyMemberWriterTest, DecisionsInForceOnTheDateOfTheLastApplication) {
  // The last application read (13) gives the reference date, not the latest date nor today.
  application(12, 1, "2024-06-30");
  // Applications are read in ascending IDWNIOSEK, so 13 comes last. Its 2024-03-15 is used even
  // though 12 is later. The link itself is on application 12.
  application(13, 1, "2024-03-15");
  person(2, "Nowak", "Jan");
  link(2, 12, "1", "0", nullptr);
  decision(2, "1", "2024-03-15", "2025-01-01");  // starts on the date
  decision(2, "2", "2023-01-01", "2024-03-15");  // ends on the date
  decision(2, "3", "2024-03-16", "3000-01-01");  // starts the day after
  decision(2, "3", "2000-01-01", "2024-03-14");  // ended the day before
  decision(2, "4", nullptr, "3000-01-01");       // a NULL bound never matches
  decision(2, "4", "2020-01-01", nullptr);
  decision(2, "NULL", "1900-01-01", "3000-01-01");  // no dates written
  // Both bounds count as inclusive: the first two decisions touch 2024-03-15 at one end and are
  // written. The decisions one day out and those with a NULL bound are not.
  const Lines expected = member(join({
      {element(4, "Nazwisko", "Nowak"), element(4, "Imie", "Jan"),
       element(4, "StopienPokrewienstwa", std::string("małżonek ") + kEnDash + " rodzic dziecka")},
      degree("orzeczenie o niepełnosprawności", "2024-03-15", "2025-01-01"),
      degree("orzeczenie o umiarkowany stopniu niepełnosprawności", "2023-01-01", "2024-03-15"),
      degree("orzeczenie o niepełnosprawności", nullptr, nullptr),
  }));
  EXPECT_EQ(membersOf(1), expected);
}

// A NULL application date acts as 1900-01-01. The decision from 1900-01-01 matches and is written
// without its start, because that date is not written. The decision from 2000 does not match. Typ
// 2 adds no relationship line.
TEST_F(FamilyMemberWriterTest, ApplicationDateNullMeansTheFirstOfJanuary1900) {
  application(10, 1, nullptr);
  person(2, "Nowak", "Jan");
  link(2, 10, "2", "0", nullptr);
  decision(2, "4", "1900-01-01", "2000-01-01");
  decision(2, "4", "2000-01-01", "3000-01-01");
  const Lines expected = member(join({
      {element(4, "Nazwisko", "Nowak"), element(4, "Imie", "Jan")},
      degree("orzeczenie o lekkim stopniu niepełnosprawności", nullptr, "2000-01-01"),
  }));
  EXPECT_EQ(membersOf(1), expected);
}

// A member element is written once per matching link, so one person on two applications gives two
// elements. Each element carries that person's decisions again.
TEST_F(FamilyMemberWriterTest, WhichLinksBecomeMembers) {
  application(10, 1, "2024-03-15");
  application(11, 1, "2024-03-15");
  application(20, 5, "2024-03-15");  // another recipient's application
  person(2, "Nowak", "Jan");
  person(3, "Wiśniewska", "Ewa");
  person(5, "Inny", "Ktoś");
  link(1, 10, "0", "0", nullptr);  // the recipient on his own application: never written
  link(2, 10, "0", "0", nullptr);
  link(2, 11, "1", "0", nullptr);  // the same person on a second application: a second element
  link(3, 20, "0", "0", nullptr);  // not one of the recipient's applications
  link(4, 10, "0", "0", nullptr);  // no OSOBA row: the join drops it
  decision(2, "3", "2024-01-01", "3000-01-01");
  // The end 3000-01-01 is not written, so the expected degree has only its start.
  const Lines decisions = degree("orzeczenie o znacznym stopniu niepełnosprawności", "2024-01-01", nullptr);
  const Lines expected = join({
      member(join({{element(4, "Nazwisko", "Nowak"), element(4, "Imie", "Jan"),
                    element(4, "StopienPokrewienstwa", "dziecko własne")},
                   decisions})),
      member(join({{element(4, "Nazwisko", "Nowak"), element(4, "Imie", "Jan"),
                    element(4, "StopienPokrewienstwa", std::string("małżonek ") + kEnDash + " rodzic dziecka")},
                   decisions})),
  });
  EXPECT_EQ(membersOf(1), expected);
  // The other recipient gets only the link to his own application.
  EXPECT_EQ(membersOf(5), member({element(4, "Nazwisko", "Wiśniewska"), element(4, "Imie", "Ewa"),
                                  element(4, "StopienPokrewienstwa", "dziecko własne")}));
  // Recipient 6 has an application but no OSOBA row or links, and nothing is written.
  application(30, 6, "2024-03-15");
  EXPECT_EQ(membersOf(6), Lines{});  // a recipient whose application has no links
}

// The cases show that DataUrodzenia is omitted when NULL or 1900-01-01. Pesel is omitted when
// empty or when it is exactly eleven zeros. Ten or twelve zeros are written, and the value is
// trimmed. A blank surname and a NULL first name are both left out.
TEST_F(FamilyMemberWriterTest, OptionalMemberLines) {
  application(10, 1, "2024-03-15");
  struct Case {
    const char* dataur;
    const char* pesel;
    Lines written;  // the member has no names and, with typ 2, no relationship
  } cases[] = {
      {nullptr, "00000000000", {}},
      {"1900-01-01", "", {}},
      {"1900-01-02", "0000000000", {element(4, "DataUrodzenia", "1900-01-02"), element(4, "Pesel", "0000000000")}},
      {"2001-12-31", "000000000000", {element(4, "DataUrodzenia", "2001-12-31"), element(4, "Pesel", "000000000000")}},
      {nullptr, " 01234567890 ", {element(4, "Pesel", "01234567890")}},
  };
  // Ids start at 101, clear of person 1. Each case inserts a new person, because DZIECKO alone is
  // cleared between cases.
  std::int32_t id = 100;
  for (const Case& c : cases) {
    exec("DELETE FROM DZIECKO;");
    insert("OSOBA", {{"IDOSOBA", std::to_string(++id)},
                     {"NAZWISKO", "'  '"},
                     {"IMIE", "NULL"},
                     {"DATAUR", sql(c.dataur)},
                     {"PESEL", sql(c.pesel)}});
    link(id, 10, "2", "0", nullptr);
    EXPECT_EQ(membersOf(1), member(c.written)) << (c.dataur ? c.dataur : "NULL") << " " << c.pesel;
  }
}

}  // namespace
}  // namespace brelunt
