/*
 * Writes one Osoba element for the recipient current in IBQuery2. The person row is read into
 * IBQuery4, then the identity elements follow, with empty ones skipped by WriteElementIfSet. Next
 * the address, application, family and benefit writers run, and the bank account and payment form
 * close the element. SelectApplications must come before the family and benefit writers, which
 * work on the selected applications; the benefit writers build their statements from the
 * ApplicationIds it fills. Those writers use IBQuery5 to 7, so the person row is still current for
 * the bank fields read after them.
 */
#include "export/PersonWriter.h"

#include <string>

#include "data/TDataModuleTervol.h"
#include "export/AddressWriter.h"
#include "export/FamilyMemberWriter.h"
#include "export/GrantedBenefitWriter.h"
#include "export/PaidBenefitWriter.h"
#include "export/RecipientSelection.h"
#include "export/TFormPup.h"
#include "export/ValueTables.h"
#include "util/Clock.h"
#include "util/Rstring.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

constexpr std::int32_t kMan = 1;
const char* const kIdentityCard = "dowód osobisty";

}  // namespace

// Returns "T" when the person has a NIEPELN row whose range covers today (NIEPELNOD <= today <=
// NIEPELNDO), judged by an IDNIEPELN above 0 in the first row returned; otherwise "N". It uses
// IBQuery5 before the benefit writers reuse it.
std::string PersonWriter::DisabilityFlag(std::int32_t idosoba) {
  FbQuery& query = form_.IBQuery5;
  const std::string today = Clock::today();
  Dm::SetQuerySQL(query,
                  "SELECT IDNIEPELN FROM NIEPELN WHERE IDOSOBA=:IDOSOBA AND NIEPELNOD <= :OD AND NIEPELNDO >= :DO;");
  Dm::SetQueryParamAsInteger(query, 0, idosoba);
  Dm::SetQueryParamAsString(query, 1, today);
  Dm::SetQueryParamAsString(query, 2, today);
  Dm::OpenQuery(query, form_.IBTransaction5);
  return Dm::FieldAsInteger(query, "idniepeln") > 0 ? "T" : "N";
}

void PersonWriter::WritePerson() {
  FbQuery& person = form_.IBQuery4;
  Dm::SetQuerySQL(person, "SELECT * FROM OSOBA WHERE IDOSOBA=:IDOSOBA;");
  Dm::SetQueryParamAsInteger(person, 0, Dm::FieldAsInteger(form_.IBQuery2, "idbenef"));
  Dm::OpenQuery(person, form_.IBTransaction4);

  form_.WriteTag(2, "<Osoba>");
  form_.WriteElement(3, "KodSystemu", "SR/" + form_.Run.OfficeCode);
  const std::int32_t idosoba = Dm::FieldAsInteger(person, "idosoba");
  form_.WriteElement(3, "IdWSystDziedzinowym", std::to_string(idosoba));
  form_.WriteElementIfSet(3, "Nazwisko", Dm::FieldAsString(person, "nazwisko"));
  form_.WriteElementIfSet(3, "ImiePierwsze", Dm::FieldAsString(person, "imie"));
  form_.WriteElementIfSet(3, "ImieDrugie", Dm::FieldAsString(person, "imie2"));
  const std::string pesel = Dm::FieldAsString(person, "pesel");
  // A PESEL equal to the kNoPesel marker is left out, like an empty one.
  if (pesel != ValueTables::kNoPesel) form_.WriteElementIfSet(3, "Pesel", pesel);
  form_.WriteElementIfSet(3, "Nip", Dm::FieldAsString(person, "nip"));
  form_.WriteElementIfSet(3, "NazwiskoRodowe", Dm::FieldAsString(person, "rodowe"));
  form_.WriteElementIfSet(3, "ImieOjca", Dm::FieldAsString(person, "ojciec"));
  form_.WriteElementIfSet(3, "ImieMatki", Dm::FieldAsString(person, "matka"));
  const std::string born = Dm::FieldAsDateString(person, "dataur");
  if (born != kNoDate) form_.WriteElement(3, "DataUrodzenia", born);
  form_.WriteElementIfSet(3, "MiejsceUrodzenia", Dm::FieldAsString(person, "mur"));
  const std::string document = Dm::FieldAsString(person, "dowod");
  // The document kind is written only together with a number, and always as an identity card.
  if (!document.empty()) {
    form_.WriteElement(3, "RodzajDokumentuTozsamosci", kIdentityCard);
    form_.WriteElement(3, "NumerDokumentuTozsamosci", document);
  }
  form_.WriteElementIfSet(3, "NrTelefonu", Dm::FieldAsString(person, "telefon"));
  const std::int32_t sex = Dm::FieldAsInteger(person, "plec");
  // Any plec other than 1, e.g. 0 or 2, is written as "K".
  form_.WriteElement(3, "Plec", sex == kMan ? "M" : "K");
  if (const auto status = ValueTables::MaritalStatusText(sex, Dm::FieldAsInteger(person, "stan")))
    form_.WriteElement(3, "StanCywilny", *status);
  form_.WriteElement(3, "Niepelnosprawnosc", DisabilityFlag(idosoba));

  AddressWriter(form_).WriteAddresses();
  RecipientSelection(form_).SelectApplications();
  FamilyMemberWriter(form_).WriteFamilyMembers();
  PaidBenefitWriter(form_).WritePaidBenefits();
  GrantedBenefitWriter(form_).WriteGrantedBenefits();

  const std::string bank = Dm::FieldAsString(person, "lk");
  const std::string account = Dm::FieldAsString(person, "rachunek");
  // Written only when both parts are set, with spaces removed: lk "12" and rachunek "3456 7890"
  // give "1234567890".
  if (!bank.empty() && !account.empty()) form_.WriteElement(3, "NrKonta", bank + ReplaceAll(account, " ", ""));
  form_.WriteElement(3, "FormaPlatnosci", ValueTables::PaymentFormText(Dm::FieldAsInteger(person, "kasa")));
  form_.WriteTag(2, "</Osoba>");
}

}  // namespace brelunt
