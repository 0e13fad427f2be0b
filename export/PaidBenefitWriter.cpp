#include "export/PaidBenefitWriter.h"

#include <string>

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "util/Rstring.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

const char* const kRowsSqlHead = "SELECT * FROM HARM WHERE HARM.WYPLATA=1 AND HARM.IDWNIOSEK IN (";
// The marks compared as "+0": the rows come through the application index whatever the statistics.
const char* const kRowsSqlTailP = ") AND (HARM.IDHARM+0 > :IDHARM OR HARM.IDLISTAP+0 > :IDLISTAP) ORDER BY HARM.DATAM;";
const char* const kRowsSqlTailC = ") ORDER BY HARM.DATAM;";
const char* const kGroupSql =
    "SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARMX,OSOBA "
    "WHERE HARMX.IDOSOBA=OSOBA.IDOSOBA AND HARMX.IDHARM=:IDHARM "
    "GROUP BY HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO;";

}  // namespace

void PaidBenefitWriter::WritePaidBenefits() {
  if (!form_.Run.WithPaidBenefits) return;

  FbQuery& rows = form_.IBQuery6;
  const std::string head = kRowsSqlHead + form_.Run.ApplicationIds;
  run_.SetTransferStatement(rows, head + kRowsSqlTailC, head + kRowsSqlTailP, 0);
  Dm::OpenQuery(rows, form_.IBTransaction6);
  rows.first();

  FbQuery& groups = form_.IBQuery5;
  while (!rows.eof()) {
    const std::int32_t idharm = Dm::FieldAsInteger(rows, "idharm");
    Dm::SetQuerySQL(groups, kGroupSql);
    Dm::SetQueryParamAsInteger(groups, 0, idharm);
    Dm::OpenQuery(groups, form_.IBTransaction5);

    // Only the first group of the row counts, and only when its sum rounds to a whole number above 0.
    if (Dm::FieldAsInteger(groups, "ile") > 0) {
      const std::string code = Dm::FieldAsString(groups, "kods");
      const std::string month = Dm::FieldAsDateString(rows, "datam");
      const std::string amount = ExportRun::AmountText(Dm::FieldAsFloat(groups, "ile"));
      form_.WriteTag(3, "<PobranyZasSw>");
      form_.WriteElement(4, "Rodzaj", code);
      form_.WriteElement(4, "DataPocz", month);
      form_.WriteElement(4, "DataKonc", LastDayOfMonth(month));
      form_.WriteElement(4, "KwotaNetto", amount);
      form_.WriteElement(4, "KwotaBrutto", amount);
      form_.WriteElement(4, "DataWyplaty", Dm::FieldAsDateString(rows, "dataw"));
      form_.WriteElementIfSet(
          4, "NazwaSwiadczenia",
          run_.LookupBenefitName(code, Dm::FieldAsString(groups, "imie"), Dm::FieldAsString(groups, "nazwisko")));
      form_.WriteElement(4, "Typ", "SW");
      form_.WriteTag(3, "</PobranyZasSw>");
    }

    // Every paid row visited advances the position, whether it was written or not.
    ExportRun::AdvancePosition(form_.Run, idharm, Dm::FieldAsInteger(rows, "idlistap"));
    rows.next();
  }
}

}  // namespace brelunt
