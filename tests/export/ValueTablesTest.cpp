/*
 * The lookups are checked against literal Polish texts, so a table edit that changes a single
 * letter or byte fails. textOf gives nullopt for a code with no expected row, so it compares
 * directly with lookups that can return no text. Lookups that have a fallback text instead use
 * textOf(...).value_or(fallback). Marital status depends on both sex and code, and the
 * relationship lookup also reads a free-text info field. The decision test covers only codes below
 * 20.
 */
#include "export/ValueTables.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace brelunt {
namespace {

// The expected texts below are written out here, never taken from the tables under test, so that a
// changed letter in a table fails. Each test walks a range of codes around its table: a code that
// the expected rows do not name must give the fallback.

std::optional<std::string> textOf(const std::map<int, std::string>& rows, int code) {
  // A code missing from the map gives nullopt. For example, textOf(man, 1) is nullopt because 1 is
  // a woman's code only.
  const auto found = rows.find(code);
  return found == rows.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Codes 1, 4, 6, 7 and 10 exist only for a woman, and 2, 3, 5, 8 and 9 only for a man, so each sex
// must give no text for the other's codes. Code 11 is the only code with a text for both sexes,
// and the ending differs.
TEST(ValueTablesTest, MaritalStatusByCodeAndSex) {
  const std::map<int, std::string> man = {{2, "kawaler"}, {3, "żonaty"},    {5, "rozwiedziony"},
                                          {8, "wdowiec"}, {9, "konkubent"}, {11, "separowany"}};
  const std::map<int, std::string> woman = {{1, "panna"}, {4, "zamężna"},    {6, "rozwiedziona"},
                                            {7, "wdowa"}, {10, "konkubina"}, {11, "separowana"}};
  // The range -2..14 goes past codes 1..11 on both ends, so the codes just outside the table are
  // checked too.
  for (int stan = -2; stan <= 14; ++stan) {
    EXPECT_EQ(ValueTables::MaritalStatusText(1, stan), textOf(man, stan)) << stan;
    for (int plec : {2, 0, -1, 3})  // any sex but 1 is a woman
      EXPECT_EQ(ValueTables::MaritalStatusText(plec, stan), textOf(woman, stan)) << plec << " " << stan;
  }
  // 12 is the two expected maps added together (6 + 6), with code 11 counted in each.
  EXPECT_EQ(ValueTables::maritalStatus().size(), 12u);
}

TEST(ValueTablesTest, PaymentForm) {
  // The fallback is the text of code 1. For example, kasa -1 and kasa 5 both expect "w kasie".
  const std::map<int, std::string> rows = {{0, "przelew bankowy"}, {1, "w kasie"}, {2, "przekaz pocztowy"}};
  for (int kasa = -2; kasa <= 5; ++kasa)
    EXPECT_EQ(ValueTables::PaymentFormText(kasa), textOf(rows, kasa).value_or("w kasie")) << kasa;
}

// An empty text means the lookup gives no text at all, which is different from the fallbacks
// "inne" and "inny".
TEST(ValueTablesTest, Relationship) {
  struct Case {
    int typ, typ2;
    std::string info;
    std::optional<std::string> text;
  };
  // For type 0, a known info text wins over typ2, and the match is exact and case-sensitive
  // ("Dziecko …" gives "inne"). An info equal to the default "dziecko własne" still gives "inne".
  // For type 1, info written with a hyphen maps to the en-dash text, while the en-dash spelling
  // matches no row. Type 3 ignores info. Types 2, 4 and -1 give nothing.
  const Case cases[] = {
      {0, 2, "", "dziecko znajdujące się pod opieką prawną"},
      {0, 0, "", "dziecko własne"},
      {0, 1, "", "dziecko własne"},
      {0, 3, "", "dziecko własne"},
      {0, -1, "", "dziecko własne"},
      {0, 2, "dziecko małżonka", "dziecko małżonka"},
      {0, 0, "dziecko przysposobione", "dziecko przysposobione"},
      {0, 0, "Dziecko przysposobione", "inne"},
      {0, 0, "dziecko, w sprawie którego toczy się postępowanie o przysposobienie",
       "dziecko, w sprawie którego toczy się postępowanie o przysposobienie"},
      {0, 2, "dziecko własne", "inne"},
      {1, 0, "", "małżonek – rodzic dziecka"},
      {1, 2, "", "małżonek – rodzic dziecka"},
      {1, 0, "małżonek - rodzic dziecka", "małżonek – rodzic dziecka"},
      {1, 0, "małżonek – rodzic dziecka", "inny"},  // stored with the en dash: no row
      {1, 0, "małżonek - opiekun dziecka", "małżonek – opiekun dziecka"},
      {1, 0, "rodzic dziecka", "małżonek – rodzic dziecka"},
      {1, 0, "sąsiad", "inny"},
      {3, 313, "ignored", "teść"},
      {3, 301, "matka", "ojciec"},
      {2, 0, "", std::nullopt},
      {4, 301, "", std::nullopt},
      {-1, 0, "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueTables::RelationshipText(c.typ, c.typ2, c.info), c.text) << c.typ << " " << c.typ2 << " " << c.info;

  const std::map<int, std::string> otherRelative = {
      {301, "ojciec"},  {302, "matka"},    {303, "brat"},        {304, "siostra"},
      {305, "dziadek"}, {306, "babcia"},   {307, "wnuk"},        {308, "wnuczka"},
      {309, "wuj"},     {310, "ciotka"},   {311, "kuzyn"},       {312, "kuzynka"},
      {313, "teść"},    {314, "teściowa"}, {315, "zięć"},        {316, "synowa"},
      {317, "ojczym"},  {318, "macocha"},  {319, "inni krewni"}, {320, "inne osoby – brak pokrewieństwa"}};
  // Any typ2 outside 301..320 gives the text of 320. This includes the neighbours 300 and 321, and
  // 3010, whose digits start with 301.
  for (int typ2 : {-1, 0, 1, 30, 31, 299, 300, 321, 322, 3010})
    EXPECT_EQ(ValueTables::RelationshipText(3, typ2, ""), "inne osoby – brak pokrewieństwa") << typ2;
  for (const auto& [typ2, text] : otherRelative) EXPECT_EQ(ValueTables::RelationshipText(3, typ2, ""), text) << typ2;

  // The en dash is written as its three UTF-8 bytes.
  EXPECT_EQ(ValueTables::RelationshipText(1, 0, ""),
            "ma\xC5\x82\xC5\xBC"
            "onek \xE2\x80\x93 rodzic dziecka");
  // The raw bytes pin the exact encoding, so a hyphen or a differently composed Polish letter in
  // the table fails even where it looks the same on screen.
  EXPECT_EQ(ValueTables::RelationshipText(3, 320, ""), "inne osoby \xE2\x80\x93 brak pokrewie\xC5\x84stwa");
}

TEST(ValueTablesTest, DisabilityDegree) {
  const std::map<int, std::string> rows = {{1, "orzeczenie o niepełnosprawności"},
                                           {2, "orzeczenie o umiarkowany stopniu niepełnosprawności"},
                                           {3, "orzeczenie o znacznym stopniu niepełnosprawności"},
                                           {4, "orzeczenie o lekkim stopniu niepełnosprawności"}};
  // The fallback equals the text of code 1, so codes -2..0 and 5..7 read the same as code 1.
  for (int niepeln = -2; niepeln <= 7; ++niepeln)
    EXPECT_EQ(ValueTables::DisabilityDegreeText(niepeln),
              textOf(rows, niepeln).value_or("orzeczenie o niepełnosprawności"))
        << niepeln;
}

TEST(ValueTablesTest, DecisionKind) {
  // Every kind the decision statement lets through (below 20); the others are left to the unpaid-row test.
  const std::map<int, std::string> fixed = {{3, "wstrzymane"},  {7, "wstrzymane"},   {18, "wstrzymane"},
                                            {5, "przywrócone"}, {19, "przywrócone"}, {16, "zmienione"}};
  // Codes 3, 7 and 18 share one text, as do 5 and 19. Every other code below 20 must give nothing.
  for (int typ = -2; typ < 20; ++typ) EXPECT_EQ(ValueTables::DecisionKindFixedText(typ), textOf(fixed, typ)) << typ;
  // EXPECT_STREQ compares the C-string contents, not the pointers.
  EXPECT_STREQ(ValueTables::decisionInProgress(), "w realizacji");
  EXPECT_STREQ(ValueTables::decisionCompleted(), "zrealizowane");
}

}  // namespace
}  // namespace brelunt
