#include "export/ExportRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "util/ConversionError.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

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

std::string ExportRun::MakeBaseName(std::int32_t puppoczatek) const {
  return "OPS" + form_.Run.OfficeCode + "C0-" + std::to_string(puppoczatek) + ".xml";
}

std::string ExportRun::LookupBenefitName(const std::string& code, const std::string& firstName,
                                         const std::string& surname) {
  auto known = form_.Run.BenefitNames.find(code);
  if (known == form_.Run.BenefitNames.end()) {
    FbQuery& dictionary = form_.IBQuery7;
    Dm::SetQuerySQL(dictionary, kBenefitNameSql);
    Dm::SetQueryParamAsString(dictionary, 0, code);
    Dm::OpenQuery(dictionary, form_.IBTransaction7);
    known = form_.Run.BenefitNames.emplace(code, Dm::FieldAsString(dictionary, "wartosc")).first;
  }
  const std::string& name = known->second;
  if (name.empty()) return "";
  return name + " (przyznany dla : " + firstName + " " + surname + ")";
}

void ExportRun::SetTransferStatement(FbQuery& query, const std::string& full, const std::string& incremental,
                                     int firstPositionParam) const {
  if (form_.Run.Kind == TransferKind::C) {
    Dm::SetQuerySQL(query, full);
    return;
  }
  // The marks as stored, never the running maxima.
  Dm::SetQuerySQL(query, incremental);
  Dm::SetQueryParamAsInteger(query, firstPositionParam, Dm::FieldAsInteger(form_.IBQuery, "pupidharm"));
  Dm::SetQueryParamAsInteger(query, firstPositionParam + 1, Dm::FieldAsInteger(form_.IBQuery, "pupidlistap"));
}

void ExportRun::AdvancePosition(RunVariables& run, std::int32_t idharm, std::int32_t idlistap) {
  if (idharm > run.MaxIdHarm) run.MaxIdHarm = idharm;
  if (idlistap > run.MaxIdListaP && idlistap != kUncountedPaymentList) run.MaxIdListaP = idlistap;
}

std::string ExportRun::AmountText(double value) {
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
#if defined(__GNUC__) && !defined(__clang__)
  // GCC 12 at -O3 reports a false overlap in assigning a one-character literal to a std::string
  // (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  if (cents.empty()) cents = "0";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  if (roundUp) Increment(cents);
  if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');

  std::string whole = cents.substr(0, cents.size() - 2);
  const std::size_t firstDigit = whole.find_first_not_of('0');
  whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  const bool zero = cents.find_first_not_of('0') == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + whole + "." + cents.substr(cents.size() - 2);
}

}  // namespace brelunt
