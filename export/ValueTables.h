#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brelunt {

// The code tables of the exchange format: the database's codes and texts mapped to the Polish texts
// of the XML files. Every table is data; the lookups below only walk them. Texts are UTF-8.
class ValueTables {
public:
  // Stored values that stand for no value (the missing date: kNoDate of Rstring).
  static constexpr const char* kOpenEnd = "3000-01-01";   // the end of a period valid without end
  static constexpr const char* kNoPesel = "00000000000";  // eleven zeros: no PESEL

  // A code and the text written for it.
  struct CodeText {
    std::int32_t code;
    const char* text;
  };
  // A stored text (compared exactly, after trimming by the reader) and the text written for it.
  struct KeyText {
    const char* key;
    const char* text;
  };
  // Marital status: the code of `stan` and its text, for men (`plec` 1) or for women (any other `plec`).
  struct MaritalStatusRow {
    bool man;
    std::int32_t stan;
    const char* text;
  };

  // OSOBA.stan with OSOBA.plec -> StanCywilny. A pair that is not listed writes no line.
  static std::span<const MaritalStatusRow> maritalStatus();
  // OSOBA.kasa -> FormaPlatnosci; any code not listed (negative ones included) gives paymentFormOther().
  static std::span<const CodeText> paymentForm();
  static const char* paymentFormOther();  // "w kasie"

  // DZIECKO.typ: the kinds of link that have a relationship text.
  static constexpr std::int32_t kLinkChild = 0;
  static constexpr std::int32_t kLinkSpouse = 1;
  static constexpr std::int32_t kLinkOtherRelative = 3;

  // Child (typ 0) with an empty info: by typ2; any other typ2 gives childOwn().
  static std::span<const CodeText> childByTyp2();
  static const char* childOwn();  // "dziecko własne"
  // Child (typ 0) with a non-empty info: by info; any other info gives childOther().
  static std::span<const KeyText> childByInfo();
  static const char* childOther();  // "inne"
  // Spouse (typ 1): by info (the empty info included); any other info gives spouseOther().
  static std::span<const KeyText> spouseByInfo();
  static const char* spouseOther();  // "inny"
  // Other relative (typ 3): by typ2; any other typ2 gives otherRelativeOther().
  static std::span<const CodeText> otherRelativeByTyp2();
  static const char* otherRelativeOther();  // "inne osoby – brak pokrewieństwa"

  // NIEPELN.niepeln -> Opis of StopienNiepelnospr; any other code (0 for NULL) gives disabilityDegreeOther().
  static std::span<const CodeText> disabilityDegree();
  static const char* disabilityDegreeOther();  // "orzeczenie o niepełnosprawności"

  // ZDARZENIE.typ -> KodRodzajuDecyzjiSwiadczenia. Any kind not listed is decided by the decision's
  // schedule: decisionInProgress() when it has an unpaid row, otherwise decisionCompleted().
  static std::span<const CodeText> decisionKind();
  static const char* decisionInProgress();  // "w realizacji"
  static const char* decisionCompleted();   // "zrealizowane"

  // Lookups over the tables above.
  // The StanCywilny text, or nothing when the pair is not listed.
  static std::optional<std::string> MaritalStatusText(std::int32_t plec, std::int32_t stan);
  static std::string PaymentFormText(std::int32_t kasa);
  // The StopienPokrewienstwa text (info as read, trimmed), or nothing for a typ other than 0, 1 and 3.
  static std::optional<std::string> RelationshipText(std::int32_t typ, std::int32_t typ2, const std::string& info);
  static std::string DisabilityDegreeText(std::int32_t niepeln);
  // The fixed text of a decision kind, or nothing when the unpaid-row test decides.
  static std::optional<std::string> DecisionKindFixedText(std::int32_t typ);
};

}  // namespace brelunt
