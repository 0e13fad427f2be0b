#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "export/ExportRun.h"

namespace brelunt {

class TFormPup;

// Writes, inside the person element, the granted benefits (PrzyznanyZasSw) of the decisions on the recipient's selected
// applications.
class GrantedBenefitWriter {
public:
  explicit GrantedBenefitWriter(TFormPup& form) : form_(form), run_(form) {}

  // For each decision of a kind below 20 on the recipient's applications (in a P transfer only those
  // with a schedule row beyond the stored position), in ascending IDZDARZENIE, one PrzyznanyZasSw for
  // each person and benefit code of its schedule whose amounts do not sum to 0.
  void WriteGrantedBenefits();
  // The element of the current group (IBQuery5) of the current decision (IBQuery6), or nothing when
  // the group sums to 0 or its code has no name; a written element advances the export position.
  void WriteGrantedBenefit();
  // The KodRodzajuDecyzjiSwiadczenia text of the current decision.
  std::string DecisionKindText();

private:
  // Opens a look-up about the current group's schedule rows on IBQuery7: parameters IDZDARZENIE,
  // IDOSOBA and KODS.
  void OpenGroupLookup(const std::string& statement, std::int32_t idzdarzenie, std::int32_t idosoba,
                       const std::string& kods);

  TFormPup& form_;
  ExportRun run_;
  // The last decision asked about in DecisionKindText, and whether it has a schedule row not paid out.
  std::optional<std::pair<std::int32_t, bool>> unpaid_;
};

}  // namespace brelunt
