/*
 * Maps the database's codes and stored texts to the Polish texts of the exchange files. Each
 * mapping is a constant array, and the public accessors hand out spans over those same arrays. The
 * lookups scan a table in order and take the first match. A miss either gives a fixed fallback
 * text or gives nothing (nullopt), which the caller reads as "write no line" or "decide some other
 * way".
 */
#include "export/ValueTables.h"

#include <array>

namespace brelunt {

namespace {

// A row matches only on the pair of the sex flag and stan. Code 11 appears twice, once for each
// sex, so both fields must be compared. For example, plec 2 with stan 11 gives "separowana".
constexpr std::array<ValueTables::MaritalStatusRow, 12> kMaritalStatus{{
    {true, 2, "kawaler"},
    {true, 3, "żonaty"},
    {true, 5, "rozwiedziony"},
    {true, 8, "wdowiec"},
    {true, 9, "konkubent"},
    {true, 11, "separowany"},
    {false, 1, "panna"},
    {false, 4, "zamężna"},
    {false, 6, "rozwiedziona"},
    {false, 7, "wdowa"},
    {false, 10, "konkubina"},
    {false, 11, "separowana"},
}};

// Code 1 and the fallback paymentFormOther() give the same text, so an unlisted kasa is written
// exactly as code 1.
constexpr std::array<ValueTables::CodeText, 3> kPaymentForm{{
    {0, "przelew bankowy"},
    {1, "w kasie"},
    {2, "przekaz pocztowy"},
}};

constexpr std::array<ValueTables::CodeText, 1> kChildByTyp2{{
    {2, "dziecko znajdujące się pod opieką prawną"},
}};

// Key and text are the same, so a stored info passes through unchanged only when it is one of
// these three. Any other non-empty info becomes childOther().
constexpr std::array<ValueTables::KeyText, 3> kChildByInfo{{
    {"dziecko małżonka", "dziecko małżonka"},
    {"dziecko przysposobione", "dziecko przysposobione"},
    {"dziecko, w sprawie którego toczy się postępowanie o przysposobienie",
     "dziecko, w sprawie którego toczy się postępowanie o przysposobienie"},
}};

// The keys carry the hyphen-minus as stored; the texts carry the en dash.
constexpr std::array<ValueTables::KeyText, 4> kSpouseByInfo{{
    {"", "małżonek – rodzic dziecka"},
    {"małżonek - rodzic dziecka", "małżonek – rodzic dziecka"},
    {"małżonek - opiekun dziecka", "małżonek – opiekun dziecka"},
    {"rodzic dziecka", "małżonek – rodzic dziecka"},
}};

// Codes 301 to 320 are contiguous. Code 320 and otherRelativeOther() give the same text, so an
// unlisted typ2 is written as if it were 320.
constexpr std::array<ValueTables::CodeText, 20> kOtherRelativeByTyp2{{
    {301, "ojciec"}, {302, "matka"},   {303, "brat"},    {304, "siostra"},     {305, "dziadek"},
    {306, "babcia"}, {307, "wnuk"},    {308, "wnuczka"}, {309, "wuj"},         {310, "ciotka"},
    {311, "kuzyn"},  {312, "kuzynka"}, {313, "teść"},    {314, "teściowa"},    {315, "zięć"},
    {316, "synowa"}, {317, "ojczym"},  {318, "macocha"}, {319, "inni krewni"}, {320, "inne osoby – brak pokrewieństwa"},
}};

// Code 0, which is read for NULL, is not listed and falls to disabilityDegreeOther(). That text is
// the same as the one for code 1.
constexpr std::array<ValueTables::CodeText, 4> kDisabilityDegree{{
    {1, "orzeczenie o niepełnosprawności"},
    {2, "orzeczenie o umiarkowany stopniu niepełnosprawności"},
    {3, "orzeczenie o znacznym stopniu niepełnosprawności"},
    {4, "orzeczenie o lekkim stopniu niepełnosprawności"},
}};

// Several codes share one text. A code that is missing here makes DecisionKindFixedText return
// nothing, and the schedule's unpaid-row test then decides.
constexpr std::array<ValueTables::CodeText, 6> kDecisionKind{{
    {3, "wstrzymane"},
    {7, "wstrzymane"},
    {18, "wstrzymane"},
    {5, "przywrócone"},
    {19, "przywrócone"},
    {16, "zmienione"},
}};

// A linear scan in which the first matching code wins. It returns nullptr when no row matches, and
// orElse turns that into the table's fallback text.
const char* findCode(std::span<const ValueTables::CodeText> table, std::int32_t code) {
  for (const ValueTables::CodeText& row : table)
    if (row.code == code) return row.text;
  return nullptr;
}

// Exact comparison with no trimming here; the reader trims before calling. A key of "" matches
// only an empty info, which the spouse table relies on.
const char* findKey(std::span<const ValueTables::KeyText> table, const std::string& key) {
  for (const ValueTables::KeyText& row : table)
    if (key == row.key) return row.text;
  return nullptr;
}

const char* orElse(const char* found, const char* other) { return found != nullptr ? found : other; }

}  // namespace

// Each accessor returns a span over the same static array that the lookups walk, so callers see
// exactly the data that is looked up.
std::span<const ValueTables::MaritalStatusRow> ValueTables::maritalStatus() { return kMaritalStatus; }
std::span<const ValueTables::CodeText> ValueTables::paymentForm() { return kPaymentForm; }
const char* ValueTables::paymentFormOther() { return "w kasie"; }
std::span<const ValueTables::CodeText> ValueTables::childByTyp2() { return kChildByTyp2; }
const char* ValueTables::childOwn() { return "dziecko własne"; }
std::span<const ValueTables::KeyText> ValueTables::childByInfo() { return kChildByInfo; }
const char* ValueTables::childOther() { return "inne"; }
std::span<const ValueTables::KeyText> ValueTables::spouseByInfo() { return kSpouseByInfo; }
const char* ValueTables::spouseOther() { return "inny"; }
std::span<const ValueTables::CodeText> ValueTables::otherRelativeByTyp2() { return kOtherRelativeByTyp2; }
const char* ValueTables::otherRelativeOther() { return "inne osoby – brak pokrewieństwa"; }
std::span<const ValueTables::CodeText> ValueTables::disabilityDegree() { return kDisabilityDegree; }
const char* ValueTables::disabilityDegreeOther() { return "orzeczenie o niepełnosprawności"; }
std::span<const ValueTables::CodeText> ValueTables::decisionKind() { return kDecisionKind; }
const char* ValueTables::decisionInProgress() { return "w realizacji"; }
const char* ValueTables::decisionCompleted() { return "zrealizowane"; }

// Only plec 1 selects the men's rows, and every other value selects the women's rows. For example,
// plec 1 with stan 1 gives nothing, because 1 is listed only for women.
std::optional<std::string> ValueTables::MaritalStatusText(std::int32_t plec, std::int32_t stan) {
  const bool man = plec == 1;
  for (const MaritalStatusRow& row : kMaritalStatus)
    if (row.man == man && row.stan == stan) return std::string(row.text);
  return std::nullopt;
}

// For example, kasa 2 gives "przekaz pocztowy", while 5 or -1 give "w kasie".
std::string ValueTables::PaymentFormText(std::int32_t kasa) {
  return orElse(findCode(kPaymentForm, kasa), paymentFormOther());
}

std::optional<std::string> ValueTables::RelationshipText(std::int32_t typ, std::int32_t typ2, const std::string& info) {
  switch (typ) {
    case kLinkChild:
      // With an empty info, typ2 decides: 2 gives the guardianship text and any other typ2 gives
      // "dziecko własne".
      if (info.empty()) return std::string(orElse(findCode(kChildByTyp2, typ2), childOwn()));
      return std::string(orElse(findKey(kChildByInfo, info), childOther()));
    case kLinkSpouse:
      // An empty info matches the "" row and gives "małżonek – rodzic dziecka". A stored text with
      // an en dash is not among the keys and gives "inny".
      return std::string(orElse(findKey(kSpouseByInfo, info), spouseOther()));
    case kLinkOtherRelative:
      return std::string(orElse(findCode(kOtherRelativeByTyp2, typ2), otherRelativeOther()));
    // This covers typ 2 and every other unlisted link kind.
    default:
      return std::nullopt;
  }
}

std::string ValueTables::DisabilityDegreeText(std::int32_t niepeln) {
  return orElse(findCode(kDisabilityDegree, niepeln), disabilityDegreeOther());
}

std::optional<std::string> ValueTables::DecisionKindFixedText(std::int32_t typ) {
  // A null result is kept separate from a found text, so the caller can tell "no fixed text" apart
  // from a real text.
  const char* text = findCode(kDecisionKind, typ);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace brelunt
