#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brelunt {

class TFormPup;

// Writes, inside the person element, the family members (CzlonekRodziny) linked to the recipient's selected
// applications.
class FamilyMemberWriter {
public:
  explicit FamilyMemberWriter(TFormPup& form) : form_(form) {}

  // One CzlonekRodziny for each link of another person to the recipient's applications, with the
  // member's disability decisions in force on the date of the last application read.
  void WriteFamilyMembers();

  // The StopienPokrewienstwa text of a link (info as read, trimmed), or nothing for a typ other than
  // 0 (child), 1 (spouse) and 3 (other relative).
  static std::optional<std::string> RelationshipText(std::int32_t typ, std::int32_t typ2, const std::string& info);
  // The Opis text of a disability decision's degree.
  static std::string DisabilityDegreeText(std::int32_t niepeln);

private:
  void WriteDisabilityDecisions(std::int32_t idosoba, const std::string& referenceDate);

  TFormPup& form_;
};

}  // namespace brelunt
