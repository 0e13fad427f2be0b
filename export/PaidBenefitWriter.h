#pragma once

#include "export/ExportRun.h"

namespace brelunt {

class TFormPup;

// Writes, inside the person element, the paid benefits (PobranyZasSw) of the recipient's paid payment-schedule rows.
class PaidBenefitWriter {
public:
  explicit PaidBenefitWriter(TFormPup& form) : form_(form), run_(form) {}

  // One PobranyZasSw for each paid schedule row of the recipient's applications whose first amount
  // group sums to more than 0.50; every row visited advances the export position. Nothing at all when
  // the paid benefits are switched off.
  void WritePaidBenefits();

private:
  TFormPup& form_;
  ExportRun run_;
};

}  // namespace brelunt
