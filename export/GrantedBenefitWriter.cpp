#include "export/GrantedBenefitWriter.h"

#include <cmath>
#include <optional>

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "export/ValueTables.h"
#include "util/Rstring.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

// The decisions are sorted by "IDZDARZENIE+0", the same order, so that they come through the
// application index and a sort of the few rows, not through a walk of the whole primary-key index
// for every recipient. The marks are compared as "+0" for the same reason as in the selection.
const char* const kDecisionsSqlHead = "SELECT * FROM ZDARZENIE WHERE ZDARZENIE.IDWNIOSEK IN (";
const char* const kDecisionsSqlTailP =
    ") AND ZDARZENIE.TYP < 20 AND ZDARZENIE.IDZDARZENIE IN (SELECT IDZDARZENIE FROM HARM WHERE "
    "(HARM.IDHARM+0 > :IDHARM OR HARM.IDLISTAP+0 > :IDLISTAP)) ORDER BY ZDARZENIE.IDZDARZENIE+0;";
const char* const kDecisionsSqlTailC = ") AND ZDARZENIE.TYP < 20 ORDER BY ZDARZENIE.IDZDARZENIE+0;";
// The amounts of a decision's schedule rows, summed per person and benefit. Written with outer joins,
// which Firebird takes in the order written: from the decision's schedule rows (index on
// IDZDARZENIE) to their amounts and persons. As inner joins the optimizer may start from HARMX,
// scanning it whole for every decision when the index statistics are stale. "OSOBA.IDOSOBA IS NOT
// NULL" keeps exactly the rows where both HARMX and OSOBA matched (a matched OSOBA row has the
// HARMX row's IDOSOBA, which is not NULL), so the rows and the groups are those of the inner join.
const char* const kGroupSql =
    "SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARM "
    "LEFT JOIN HARMX ON HARMX.IDHARM=HARM.IDHARM LEFT JOIN OSOBA ON HARMX.IDOSOBA=OSOBA.IDOSOBA "
    "WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND OSOBA.IDOSOBA IS NOT NULL "
    "GROUP BY HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO;";
const char* const kFirstMonthSql =
    "SELECT MIN(HARM.DATAM) AS DATAP FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND HARM.IDHARM IN "
    "(SELECT IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);";
const char* const kLastMonthSql =
    "SELECT MAX(HARM.DATAM) AS DATAK FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND HARM.IDHARM IN "
    "(SELECT IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);";
const char* const kPositionSql =
    "SELECT HARM.IDHARM,HARM.IDLISTAP FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND HARM.IDHARM IN "
    "(SELECT IDHARM FROM HARMX WHERE IDOSOBA=:IDOSOBA AND KODS=:KODS);";
const char* const kUnpaidRowSql = "SELECT IDHARM FROM HARM WHERE HARM.IDZDARZENIE=:IDZDARZENIE AND WYPLATA != 1;";

}  // namespace

void GrantedBenefitWriter::WriteGrantedBenefits() {
  FbQuery& decisions = form_.IBQuery6;
  const std::string head = kDecisionsSqlHead + form_.Run.ApplicationIds;
  run_.SetTransferStatement(decisions, head + kDecisionsSqlTailC, head + kDecisionsSqlTailP, 0);
  Dm::OpenQuery(decisions, form_.IBTransaction6);
  decisions.first();

  FbQuery& groups = form_.IBQuery5;
  while (!decisions.eof()) {
    Dm::SetQuerySQL(groups, kGroupSql);
    Dm::SetQueryParamAsInteger(groups, 0, Dm::FieldAsInteger(decisions, "idzdarzenie"));
    Dm::OpenQuery(groups, form_.IBTransaction5);
    groups.first();
    while (!groups.eof()) {
      WriteGrantedBenefit();
      groups.next();
    }
    decisions.next();
  }
}

void GrantedBenefitWriter::WriteGrantedBenefit() {
  const FbQuery& decision = form_.IBQuery6;
  const FbQuery& group = form_.IBQuery5;

  const double sum = Dm::FieldAsFloat(group, "ile");
  if (sum == 0) return;
  const std::string code = Dm::FieldAsString(group, "kods");
  const std::string name =
      run_.LookupBenefitName(code, Dm::FieldAsString(group, "imie"), Dm::FieldAsString(group, "nazwisko"));
  if (name.empty()) return;

  const std::int32_t idzdarzenie = Dm::FieldAsInteger(decision, "idzdarzenie");
  const std::int32_t idosoba = Dm::FieldAsInteger(group, "idosoba");
  FbQuery& lookup = form_.IBQuery7;

  form_.WriteTag(3, "<PrzyznanyZasSw>");
  form_.WriteElement(4, "NazwaSwiadczenia", name);
  OpenGroupLookup(kFirstMonthSql, idzdarzenie, idosoba, code);
  form_.WriteElement(4, "DataPocz", Dm::FieldAsDateString(lookup, "datap"));
  OpenGroupLookup(kLastMonthSql, idzdarzenie, idosoba, code);
  form_.WriteElement(4, "DataKon", LastDayOfMonth(Dm::FieldAsDateString(lookup, "datak")));
  form_.WriteElement(4, "KodRodzajuDecyzjiSwiadczenia", DecisionKindText());
  form_.WriteElement(4, "Typ", "SW");
  form_.WriteElement(4, "KodSwiadczenia", code);
  form_.WriteElement(4, "CzyKwota", "kwota");
  form_.WriteElement(4, "KwotaProcent", ExportRun::AmountText(std::fabs(sum)));
  form_.WriteTag(3, "</PrzyznanyZasSw>");

  // The position moves by the first schedule row of the group that the database returns.
  OpenGroupLookup(kPositionSql, idzdarzenie, idosoba, code);
  ExportRun::AdvancePosition(form_.Run, Dm::FieldAsInteger(lookup, "idharm"), Dm::FieldAsInteger(lookup, "idlistap"));
}

std::string GrantedBenefitWriter::DecisionKindText() {
  const FbQuery& decision = form_.IBQuery6;
  const std::optional<std::string> fixed = ValueTables::DecisionKindFixedText(Dm::FieldAsInteger(decision, "typ"));
  if (fixed) return *fixed;

  // Any other kind: still in progress while the decision has a schedule row not paid out. The
  // answer holds for all groups of the decision, as the run reads one snapshot.
  const std::int32_t idzdarzenie = Dm::FieldAsInteger(decision, "idzdarzenie");
  if (!unpaid_ || unpaid_->first != idzdarzenie) {
    FbQuery& lookup = form_.IBQuery7;
    Dm::SetQuerySQL(lookup, kUnpaidRowSql);
    Dm::SetQueryParamAsInteger(lookup, 0, idzdarzenie);
    Dm::OpenQuery(lookup, form_.IBTransaction7);
    unpaid_.emplace(idzdarzenie, Dm::FieldAsInteger(lookup, "idharm") > 0);
  }
  return unpaid_->second ? ValueTables::decisionInProgress() : ValueTables::decisionCompleted();
}

void GrantedBenefitWriter::OpenGroupLookup(const std::string& statement, std::int32_t idzdarzenie, std::int32_t idosoba,
                                           const std::string& kods) {
  FbQuery& lookup = form_.IBQuery7;
  Dm::SetQuerySQL(lookup, statement);
  Dm::SetQueryParamAsInteger(lookup, 0, idzdarzenie);
  Dm::SetQueryParamAsInteger(lookup, 1, idosoba);
  Dm::SetQueryParamAsString(lookup, 2, kods);
  Dm::OpenQuery(lookup, form_.IBTransaction7);
}

}  // namespace brelunt
