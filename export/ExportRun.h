#pragma once

#include <cstdint>
#include <string>

namespace brelunt {

class FbQuery;
class TFormPup;
struct RunVariables;

// The functions of an export run that its writers share: the pattern of the data file names, the
// benefit names, the choice between the statement of a full and of an incremental transfer, the
// advance of the export position and the amount text. They work on the form's queries and run variables.
class ExportRun {
public:
  explicit ExportRun(TFormPup& form) : form_(form) {}

  // "OPS" + office code + "C0-" + the export start number + ".xml": the pattern of the run's file names.
  std::string MakeBaseName(std::int32_t puppoczatek) const;

  // The NazwaSwiadczenia text of a benefit code: the name in the dictionary of benefit kinds followed
  // by " (przyznany dla : first surname)", or "" when the dictionary holds no name for the code. A
  // code is looked up (on IBQuery7) once per run; Run.BenefitNames keeps its name.
  std::string LookupBenefitName(const std::string& code, const std::string& firstName, const std::string& surname);

  // Gives query the statement of the run's transfer kind: full for a C transfer; incremental for a P
  // transfer, with the export position stored before the run (the row IBQuery stands on from
  // ReadExportPosition on) as its parameters firstPositionParam (IDHARM) and firstPositionParam + 1
  // (IDLISTAP). The statement's other parameters are set after this call.
  void SetTransferStatement(FbQuery& query, const std::string& full, const std::string& incremental,
                            int firstPositionParam) const;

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
