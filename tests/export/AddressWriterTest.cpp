/*
 * Checks which Adres blocks the address writer emits for a person and what each block holds. Each
 * test stores an OSOBA row whose columns carry no suffix for the registered address, "t" for the
 * temporary one and "p" for the residence one. It then opens that person on the fixture's form,
 * runs WriteAddresses and compares the written lines. The cases show three things: a kind is
 * written only when its town and house number are not blank and its trimmed postal code has
 * exactly six characters; kinds come out in a fixed order; and the children keep one order, with
 * values trimmed and escaped.
 */
#include "export/AddressWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/export/GroupWriterFixture.h"

namespace brelunt {
namespace {

using Columns = std::map<std::string, const char*>;  // OSOBA column -> value (nullptr: NULL)
using Lines = std::vector<std::string>;

class AddressWriterTest : public test::GroupWriterFixture {
protected:
  // Inserts the person, stands IBQuery4 on it and gives the lines WriteAddresses writes.
  Lines addressesOf(std::int32_t idosoba, const Columns& columns) {
    // IDOSOBA always comes first; the other columns follow in the map's key order, which does not
    // change the row.
    std::vector<std::pair<std::string, std::string>> row{{"IDOSOBA", std::to_string(idosoba)}};
    // Each value goes through sql, so an entry of nullptr stores a NULL in the column.
    for (const auto& [name, value] : columns) row.emplace_back(name, sql(value));
    insert("OSOBA", row);
    return writtenFor(idosoba);
  }

  // Apart from the insert, this is the whole path: openPerson prepares the person's query, the
  // writer appends its lines, and takeLines hands them over. An id with no row can be passed
  // straight here.
  Lines writtenFor(std::int32_t idosoba) {
    openPerson(idosoba);
    AddressWriter(*form_).WriteAddresses();
    return takeLines();
  }

  // A whole Adres element: the kind, then the given children in order.
  static Lines adres(const std::string& kind, const Lines& children) {
    // The block sits at indent 3 and its children at indent 4, and RodzajAdresu always leads.
    Lines lines{tabs(3) + "<Adres>", element(4, "RodzajAdresu", kind)};
    lines.insert(lines.end(), children.begin(), children.end());
    lines.push_back(tabs(3) + "</Adres>");
    return lines;
  }
};

// Every column of one kind filled, with the given suffix.
Columns fullAddress(const std::string& suffix, Columns columns = {}) {
  // The base names are joined with a suffix, so one table serves all three kinds.
  static const std::vector<std::pair<std::string, const char*>> values{
      {"wojew", "małopolskie"}, {"powiat", "krakowski"}, {"gmina", "Zielonki"},       {"poczta", "Zielonki"},
      {"kod", "32-087"},        {"miasto", "Bibice"},    {"ulica", "Łąkowa & Polna"}, {"dom", "12a"},
      {"lokal", "3"},           {"kraj", "Polska"},
  };
  // Columns already present under other names survive, so chained calls build up all three kinds
  // in one row.
  for (const auto& [base, value] : values) columns[base + suffix] = value;
  return columns;
}

// This is the order the writer keeps whatever the column order. The street shows escaping: "&" in
// the stored value becomes "&amp;".
Lines fullChildren() {
  using F = test::GroupWriterFixture;
  return {F::element(4, "Wojewodztwo", "małopolskie"),
          F::element(4, "Powiat", "krakowski"),
          F::element(4, "Gmina", "Zielonki"),
          F::element(4, "Poczta", "Zielonki"),
          F::element(4, "KodPocztowy", "32-087"),
          F::element(4, "Miejscowosc", "Bibice"),
          F::element(4, "Ulica", "Łąkowa &amp; Polna"),
          F::element(4, "NrDomu", "12a"),
          F::element(4, "NrLokalu", "3"),
          F::element(4, "Kraj", "Polska")};
}

// The map orders its keys alphabetically, yet the blocks still come out as zameldowania,
// tymczasowy, pobytu.
TEST_F(AddressWriterTest, AllThreeKindsInTheirOrderEachClosedBeforeTheNext) {
  Columns columns = fullAddress("");
  columns = fullAddress("t", columns);
  columns = fullAddress("p", columns);
  Lines expected = adres("zameldowania", fullChildren());
  for (const char* kind : {"tymczasowy", "pobytu"}) {
    const Lines next = adres(kind, fullChildren());
    expected.insert(expected.end(), next.begin(), next.end());
  }
  EXPECT_EQ(addressesOf(1, columns), expected);
}

TEST_F(AddressWriterTest, TheKindsAreDecidedEachByItsOwnColumns) {
  const Lines minimal = {element(4, "KodPocztowy", "00-950"), element(4, "Miejscowosc", "Warszawa"),
                         element(4, "NrDomu", "1")};
  auto minimalOf = [](const std::string& suffix) {
    return Columns{{"miasto" + suffix, "Warszawa"}, {"kod" + suffix, "00-950"}, {"dom" + suffix, "1"}};
  };
  Columns registeredAndResidence = minimalOf("");
  // The key sets do not overlap, so merge moves every entry into the registered map.
  registeredAndResidence.merge(minimalOf("p"));
  Lines both = adres("zameldowania", minimal);
  const Lines residence = adres("pobytu", minimal);
  both.insert(both.end(), residence.begin(), residence.end());

  Columns temporaryWithBadCode = minimalOf("t");
  // "00950" has five characters, so the temporary block is dropped and nothing at all is written.
  temporaryWithBadCode["kodt"] = "00950";
  Columns residenceOnlyButOthersPartial = minimalOf("p");
  residenceOnlyButOthersPartial["miasto"] = "Kraków";  // registered: no postal code, no house
  residenceOnlyButOthersPartial["kodt"] = "31-000";    // temporary: no town
  residenceOnlyButOthersPartial["domt"] = "5";

  struct Case {
    const char* name;
    Columns columns;
    Lines expected;
  } cases[] = {
      {"only the residence address", minimalOf("p"), residence},
      {"residence complete, the others partial", residenceOnlyButOthersPartial, residence},
      {"only the temporary address", minimalOf("t"), adres("tymczasowy", minimal)},
      {"registered and residence identical", registeredAndResidence, both},
      {"temporary with a five-character code", temporaryWithBadCode, {}},
      {"no address column at all", {}, {}},
  };
  // Each case gets its own person: the pre-increment makes the first id 101, so rows never
  // collide.
  std::int32_t id = 100;
  for (const Case& c : cases) EXPECT_EQ(addressesOf(++id, c.columns), c.expected) << c.name;
}

// The base row is the full registered address. Each case overwrites only its listed columns, and
// every case but the last must suppress the whole block.
TEST_F(AddressWriterTest, TownPostalCodeAndHouseNumberDecideTheBlock) {
  // The registered address with every other column filled; only the listed columns change.
  struct Case {
    const char* name;
    Columns changes;
    Lines expected;  // empty: no element
  } cases[] = {
      {"five characters", {{"kod", "32087"}}, {}},
      {"seven characters", {{"kod", "32-0870"}}, {}},
      {"postal code NULL", {{"kod", nullptr}}, {}},
      {"town NULL", {{"miasto", nullptr}}, {}},
      {"town only blanks", {{"miasto", "   "}}, {}},
      {"house number NULL", {{"dom", nullptr}}, {}},
      {"house number only blanks", {{"dom", "  "}}, {}},
      {"blanks around six characters", {{"kod", "  32-087  "}}, adres("zameldowania", fullChildren())},
  };
  std::int32_t id = 200;
  for (const Case& c : cases) {
    Columns columns = fullAddress("");
    // Assigning nullptr here turns that column NULL in the stored row.
    for (const auto& [name, value] : c.changes) columns[name] = value;
    EXPECT_EQ(addressesOf(++id, columns), c.expected) << c.name;
  }
}

TEST_F(AddressWriterTest, AnySixCharactersAreAPostalCode) {
  // Counted in characters, not in the bytes of their UTF-8 text.
  std::int32_t id = 300;
  // "łódźżą" is six characters but twelve bytes in UTF-8, and it still passes as a postal code.
  for (const char* code : {"ABCDEF", "łódźżą", "12 345", "------"}) {
    const Lines written = addressesOf(++id, {{"miasto", "Łódź"}, {"kod", code}, {"dom", "7"}});
    // The code is written exactly as stored, even when it is letters or dashes.
    EXPECT_EQ(written, adres("zameldowania", {element(4, "KodPocztowy", code), element(4, "Miejscowosc", "Łódź"),
                                              element(4, "NrDomu", "7")}))
        << code;
  }
  // Five Polish letters are ten bytes and still too short; seven too long.
  EXPECT_EQ(addressesOf(401, {{"miasto", "Łódź"}, {"kod", "łódźż"}, {"dom", "7"}}), Lines{});
  // "łódźżąę" has seven characters and fails just as "łódźż" with five does.
  EXPECT_EQ(addressesOf(402, {{"miasto", "Łódź"}, {"kod", "łódźżąę"}, {"dom", "7"}}), Lines{});
}

TEST_F(AddressWriterTest, OptionalChildrenAreLeftOutAndTheOrderStays) {
  struct Case {
    const char* name;
    Columns columns;
    Lines children;
  } cases[] = {
      {"only town, postal code and house number",
       {{"miastop", "Nowy Targ"}, {"kodp", "34-400"}, {"domp", "9"}},
       {element(4, "KodPocztowy", "34-400"), element(4, "Miejscowosc", "Nowy Targ"), element(4, "NrDomu", "9")}},
      {"flat number without street",
       {{"miastop", "Nowy Targ"}, {"kodp", "34-400"}, {"domp", "9"}, {"lokalp", "14"}, {"ulicap", "  "}},
       {element(4, "KodPocztowy", "34-400"), element(4, "Miejscowosc", "Nowy Targ"), element(4, "NrDomu", "9"),
        element(4, "NrLokalu", "14")}},
      {"post office and county, no country",
       {{"miastop", "Nowy Targ"},
        {"kodp", "34-400"},
        {"domp", "9"},
        {"pocztap", "Nowy Targ 1"},
        {"powiatp", "nowotarski"},
        {"krajp", nullptr}},
       {element(4, "Powiat", "nowotarski"), element(4, "Poczta", "Nowy Targ 1"), element(4, "KodPocztowy", "34-400"),
        element(4, "Miejscowosc", "Nowy Targ"), element(4, "NrDomu", "9")}},
      {"values trimmed, inner blanks kept, nothing else changed",
       {{"miastop", " nowy  targ "}, {"kodp", "ab-cde"}, {"domp", " 9 / 11 "}, {"wojewp", "<b>"}},
       {element(4, "Wojewodztwo", "&lt;b>"), element(4, "KodPocztowy", "ab-cde"),
        element(4, "Miejscowosc", "nowy  targ"), element(4, "NrDomu", "9 / 11")}},
  };
  std::int32_t id = 500;
  // Every case uses the "p" columns, so each expects a single pobytu block. In the last case only
  // "<" is escaped ("<b>" becomes "&lt;b>"), inner double blanks survive and the lower-case text
  // is not altered.
  for (const Case& c : cases) EXPECT_EQ(addressesOf(++id, c.columns), adres("pobytu", c.children)) << c.name;
}

// Id 999 is never inserted, so the writer finds no row and writes nothing rather than failing.
TEST_F(AddressWriterTest, NoPersonRowWritesNoAddress) { EXPECT_EQ(writtenFor(999), Lines{}); }

}  // namespace
}  // namespace brelunt
