#include "export/ValueTables.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace brelunt {
namespace {

TEST(ValueTablesTest, MaritalStatusByCodeAndSex) {
  // Every row of the table is found for its own sex and not for the other one, unless the other
  // sex has a row of the same code (11 is the only such code).
  std::set<std::pair<bool, int>> listed;
  for (const auto& row : ValueTables::maritalStatus()) listed.insert({row.man, row.stan});
  EXPECT_EQ(listed.size(), 12u);
  for (const auto& row : ValueTables::maritalStatus()) {
    const int plec = row.man ? 1 : 2;
    EXPECT_EQ(ValueTables::MaritalStatusText(plec, row.stan), std::string(row.text));
    const int other = row.man ? 2 : 1;
    EXPECT_EQ(ValueTables::MaritalStatusText(other, row.stan).has_value(), row.stan == 11) << row.stan;
  }
  EXPECT_EQ(ValueTables::MaritalStatusText(1, 3), "żonaty");
  EXPECT_EQ(ValueTables::MaritalStatusText(0, 4), "zamężna");  // any sex but 1 is a woman
  EXPECT_EQ(ValueTables::MaritalStatusText(1, 11), "separowany");
  EXPECT_EQ(ValueTables::MaritalStatusText(2, 11), "separowana");
  for (int stan : {0, 12, -1}) {
    EXPECT_FALSE(ValueTables::MaritalStatusText(1, stan).has_value());
    EXPECT_FALSE(ValueTables::MaritalStatusText(2, stan).has_value());
  }
}

TEST(ValueTablesTest, PaymentForm) {
  const std::pair<int, std::string> cases[] = {
      {0, "przelew bankowy"}, {1, "w kasie"}, {2, "przekaz pocztowy"}, {3, "w kasie"}, {-1, "w kasie"}};
  for (const auto& [kasa, text] : cases) EXPECT_EQ(ValueTables::PaymentFormText(kasa), text) << kasa;
}

TEST(ValueTablesTest, Relationship) {
  struct Case {
    int typ, typ2;
    std::string info;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0, 2, "", "dziecko znajdujące się pod opieką prawną"},
      {0, 0, "", "dziecko własne"},
      {0, 1, "", "dziecko własne"},
      {0, 2, "dziecko małżonka", "dziecko małżonka"},
      {0, 0, "dziecko przysposobione", "dziecko przysposobione"},
      {0, 0, "Dziecko przysposobione", "inne"},
      {0, 0, "dziecko, w sprawie którego toczy się postępowanie o przysposobienie",
       "dziecko, w sprawie którego toczy się postępowanie o przysposobienie"},
      {1, 0, "", "małżonek – rodzic dziecka"},
      {1, 0, "małżonek - rodzic dziecka", "małżonek – rodzic dziecka"},
      {1, 0, "małżonek – rodzic dziecka", "inny"},  // stored with the en dash: no row
      {1, 0, "małżonek - opiekun dziecka", "małżonek – opiekun dziecka"},
      {1, 0, "rodzic dziecka", "małżonek – rodzic dziecka"},
      {1, 0, "sąsiad", "inny"},
      {3, 301, "", "ojciec"},
      {3, 313, "ignored", "teść"},
      {3, 319, "", "inni krewni"},
      {3, 320, "", "inne osoby – brak pokrewieństwa"},
      {3, 321, "", "inne osoby – brak pokrewieństwa"},
      {3, 300, "", "inne osoby – brak pokrewieństwa"},
      {3, 0, "", "inne osoby – brak pokrewieństwa"},
      {2, 0, "", std::nullopt},
      {4, 301, "", std::nullopt},
      {-1, 0, "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueTables::RelationshipText(c.typ, c.typ2, c.info), c.text) << c.typ << " " << c.typ2 << " " << c.info;
  for (const auto& row : ValueTables::otherRelativeByTyp2())
    EXPECT_EQ(ValueTables::RelationshipText(3, row.code, ""), std::string(row.text));
  EXPECT_EQ(ValueTables::otherRelativeByTyp2().size(), 20u);
  // The en dash is written as its three UTF-8 bytes.
  EXPECT_NE(ValueTables::RelationshipText(1, 0, "")->find("\xE2\x80\x93"), std::string::npos);
}

TEST(ValueTablesTest, DisabilityDegreeAndDecisionKind) {
  EXPECT_EQ(ValueTables::DisabilityDegreeText(2), "orzeczenie o umiarkowany stopniu niepełnosprawności");
  EXPECT_EQ(ValueTables::DisabilityDegreeText(3), "orzeczenie o znacznym stopniu niepełnosprawności");
  EXPECT_EQ(ValueTables::DisabilityDegreeText(4), "orzeczenie o lekkim stopniu niepełnosprawności");
  for (int code : {0, 1, 5, -1})
    EXPECT_EQ(ValueTables::DisabilityDegreeText(code), "orzeczenie o niepełnosprawności") << code;

  for (int typ : {3, 7, 18}) EXPECT_EQ(ValueTables::DecisionKindFixedText(typ), "wstrzymane");
  for (int typ : {5, 19}) EXPECT_EQ(ValueTables::DecisionKindFixedText(typ), "przywrócone");
  EXPECT_EQ(ValueTables::DecisionKindFixedText(16), "zmienione");
  for (int typ : {0, 1, 2, 4, 6, 8, 15, 17, -1}) EXPECT_FALSE(ValueTables::DecisionKindFixedText(typ).has_value()) << typ;
  EXPECT_STREQ(ValueTables::decisionInProgress(), "w realizacji");
  EXPECT_STREQ(ValueTables::decisionCompleted(), "zrealizowane");
}

}  // namespace
}  // namespace brelunt
