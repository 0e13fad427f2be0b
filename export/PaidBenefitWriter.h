#pragma once

#include <cstdint>
#include <string>

namespace brelunt {

class TFormPup;
struct RunVariables;

// Writes, inside the person element, the paid benefits (PobranyZasSw) of the recipient's paid payment-schedule rows.
class PaidBenefitWriter {
public:
  explicit PaidBenefitWriter(TFormPup& form) : form_(form) {}

  // One PobranyZasSw for each paid schedule row of the recipient's applications whose first amount
  // group sums to more than 0.50; every row visited advances the export position. Nothing at all when
  // the paid benefits are switched off.
  void WritePaidBenefits();

  // The NazwaSwiadczenia text of a benefit code: the name in the dictionary of benefit kinds followed
  // by " (przyznany dla : first surname)", or "" when the dictionary holds no name for the code.
  std::string LookupBenefitName(const std::string& code, const std::string& firstName, const std::string& surname);

  // A payment list that never advances the export position.
  static constexpr std::int32_t kUncountedPaymentList = 1000000;
  // Raises the run's export position to a schedule row's IDHARM and IDLISTAP where they are greater
  // (IDLISTAP only when it is not kUncountedPaymentList).
  static void AdvancePosition(RunVariables& run, std::int32_t idharm, std::int32_t idlistap);

  // An amount as the exchange format writes it: at least one digit before the ".", exactly two after
  // it, no grouping, rounded to two decimals with halves away from zero. The rounding works on the
  // value's decimal text (15 significant digits, the precision a double holds), so 2.675 gives 2.68
  // and 0.125 gives 0.13 although their binary values lie just below the half. A negative value that
  // does not round to 0.00 keeps its "-". Throws ConversionError for an infinite or NaN value.
  static std::string AmountText(double value);

private:
  TFormPup& form_;
};

}  // namespace brelunt
