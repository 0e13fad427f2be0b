#include "export/PaidBenefitWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "util/ConversionError.h"
#include "util/Rstring.h"

namespace brelunt {

namespace {

using DM = TDataModuleTervol;

const char* const kRowsSqlHead = "SELECT * FROM HARM WHERE HARM.WYPLATA=1 AND HARM.IDWNIOSEK IN (";
// The marks compared as "+0": the rows come through the application index whatever the statistics.
const char* const kRowsSqlTailP =
    ") AND (HARM.IDHARM+0 > :IDHARM OR HARM.IDLISTAP+0 > :IDLISTAP) ORDER BY HARM.DATAM;";
const char* const kRowsSqlTailC = ") ORDER BY HARM.DATAM;";
const char* const kGroupSql =
    "SELECT SUM(HARMX.KWOTA) AS ILE,HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO FROM HARMX,OSOBA "
    "WHERE HARMX.IDOSOBA=OSOBA.IDOSOBA AND HARMX.IDHARM=:IDHARM "
    "GROUP BY HARMX.IDOSOBA,HARMX.KODS,OSOBA.IMIE,OSOBA.NAZWISKO;";
const char* const kBenefitNameSql = "SELECT * FROM ELEMENT WHERE IDSLOWNIK=5 AND KODS LIKE :KODS;";

// Adds one to a text of decimal digits.
void Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::string PaidBenefitWriter::AmountText(double value) {
  if (!std::isfinite(value)) throw ConversionError("The amount is not a finite number.");

  // The value's decimal text in scientific form, whatever the locale: a digit, the point, more
  // digits, "e", the exponent. Below 1e13 fifteen significant digits reach the thousandths; above,
  // the shortest text that reads back as the same double is as exact as the value itself.
  char buffer[64];
  const double magnitude = std::fabs(value);
  const std::to_chars_result result =
      magnitude < 1e13 ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14)
                       : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);

  // Keep the digits down to the hundredths and round on the next one.
  const long keep = exponent + 3;
  std::string cents;
  bool roundUp = false;
  if (keep >= 0) {
    const auto kept = static_cast<std::size_t>(keep);
    cents = digits.substr(0, std::min(kept, digits.size()));
    if (kept > digits.size()) cents.append(kept - digits.size(), '0');
    roundUp = kept < digits.size() && digits[kept] >= '5';
  }
  if (cents.empty()) cents = "0";
  if (roundUp) Increment(cents);
  if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');

  std::string whole = cents.substr(0, cents.size() - 2);
  const std::size_t firstDigit = whole.find_first_not_of('0');
  whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  const bool zero = cents.find_first_not_of('0') == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + whole + "." + cents.substr(cents.size() - 2);
}

void PaidBenefitWriter::AdvancePosition(RunVariables& run, std::int32_t idharm, std::int32_t idlistap) {
  if (idharm > run.MaxIdHarm) run.MaxIdHarm = idharm;
  if (idlistap > run.MaxIdListaP && idlistap != kUncountedPaymentList) run.MaxIdListaP = idlistap;
}

std::string PaidBenefitWriter::LookupBenefitName(const std::string& code, const std::string& firstName,
                                                 const std::string& surname) {
  auto known = form_.Run.BenefitNames.find(code);
  if (known == form_.Run.BenefitNames.end()) {
    FbQuery& dictionary = form_.IBQuery7;
    DM::SetQuerySQL(dictionary, kBenefitNameSql);
    DM::SetQueryParamAsString(dictionary, 0, code);
    DM::OpenQuery(dictionary, form_.IBTransaction7);
    known = form_.Run.BenefitNames.emplace(code, DM::FieldAsString(dictionary, "wartosc")).first;
  }
  const std::string& name = known->second;
  if (name.empty()) return "";
  return name + " (przyznany dla : " + firstName + " " + surname + ")";
}

void PaidBenefitWriter::WritePaidBenefits() {
  if (!form_.Run.WithPaidBenefits) return;

  FbQuery& rows = form_.IBQuery6;
  const bool incremental = form_.Run.Kind == TransferKind::P;
  DM::SetQuerySQL(rows, kRowsSqlHead + form_.Run.ApplicationIds + (incremental ? kRowsSqlTailP : kRowsSqlTailC));
  if (incremental) form_.SetStoredPositionParams(rows, 0);
  DM::OpenQuery(rows, form_.IBTransaction6);
  rows.first();

  FbQuery& groups = form_.IBQuery5;
  while (!rows.eof()) {
    const std::int32_t idharm = DM::FieldAsInteger(rows, "idharm");
    DM::SetQuerySQL(groups, kGroupSql);
    DM::SetQueryParamAsInteger(groups, 0, idharm);
    DM::OpenQuery(groups, form_.IBTransaction5);

    // Only the first group of the row counts, and only when its sum rounds to a whole number above 0.
    if (DM::FieldAsInteger(groups, "ile") > 0) {
      const std::string code = DM::FieldAsString(groups, "kods");
      const std::string month = DM::FieldAsDateString(rows, "datam");
      const std::string amount = AmountText(DM::FieldAsFloat(groups, "ile"));
      form_.WriteLine(LineWriter::Tag(3, "<PobranyZasSw>"));
      form_.WriteLine(LineWriter::Element(4, "Rodzaj", code));
      form_.WriteLine(LineWriter::Element(4, "DataPocz", month));
      form_.WriteLine(LineWriter::Element(4, "DataKonc", LastDayOfMonth(month)));
      form_.WriteLine(LineWriter::Element(4, "KwotaNetto", amount));
      form_.WriteLine(LineWriter::Element(4, "KwotaBrutto", amount));
      form_.WriteLine(LineWriter::Element(4, "DataWyplaty", DM::FieldAsDateString(rows, "dataw")));
      const std::string name =
          LookupBenefitName(code, DM::FieldAsString(groups, "imie"), DM::FieldAsString(groups, "nazwisko"));
      if (!name.empty()) form_.WriteLine(LineWriter::Element(4, "NazwaSwiadczenia", name));
      form_.WriteLine(LineWriter::Element(4, "Typ", "SW"));
      form_.WriteLine(LineWriter::Tag(3, "</PobranyZasSw>"));
    }

    // Every paid row visited advances the position, whether it was written or not.
    AdvancePosition(form_.Run, idharm, DM::FieldAsInteger(rows, "idlistap"));
    rows.next();
  }
}

}  // namespace brelunt
