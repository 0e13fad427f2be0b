/*
 * Writes a CzlonekRodziny element for each person on the run's applications other than the
 * recipient. Inside each goes a StopienNiepelnospr element for every disability decision in force
 * on the reference date. WriteFamilyMembers walks the members on IBQuery6 and calls
 * WriteDisabilityDecisions for each one, which sets and opens IBQuery5 anew every time. The
 * recipient must already stand on IBQuery4 and the application on IBQuery3 before the call.
 */
#include "export/FamilyMemberWriter.h"

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "export/ValueTables.h"
#include "util/Rstring.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

// Run.ApplicationIds is pasted into the IN list as text, so it must already be a comma-separated
// list of ids, such as "12,15".
const char* const kMemberSqlHead =
    "SELECT * FROM DZIECKO,OSOBA WHERE DZIECKO.IDOSOBA=OSOBA.IDOSOBA AND DZIECKO.IDWNIOSEK IN (";
const char* const kMemberSqlTail = ") AND DZIECKO.IDOSOBA != :IDOSOBA;";
// A decision counts only when its period covers the reference date, starting on or before it and
// ending on or after it.
const char* const kDecisionSql =
    "SELECT * FROM NIEPELN WHERE IDOSOBA=:IDOSOBA AND NIEPELNOD <= :OD AND NIEPELNDO >= :DO;";

}  // namespace

std::optional<std::string> FamilyMemberWriter::RelationshipText(std::int32_t typ, std::int32_t typ2,
                                                                const std::string& info) {
  return ValueTables::RelationshipText(typ, typ2, info);
}

std::string FamilyMemberWriter::DisabilityDegreeText(std::int32_t niepeln) {
  return ValueTables::DisabilityDegreeText(niepeln);
}

void FamilyMemberWriter::WriteFamilyMembers() {
  const std::int32_t recipient = Dm::FieldAsInteger(form_.IBQuery4, "idosoba");
  // The decisions of every member are those in force on the date of the application row that the
  // application query stands on: the last one it returned.
  const std::string referenceDate = Dm::FieldAsDateString(form_.IBQuery3, "data");

  FbQuery& members = form_.IBQuery6;
  // The recipient's own idosoba is parameter 0, which keeps the recipient out of the member list.
  Dm::SetQuerySQL(members, kMemberSqlHead + form_.Run.ApplicationIds + kMemberSqlTail);
  Dm::SetQueryParamAsInteger(members, 0, recipient);
  Dm::OpenQuery(members, form_.IBTransaction6);
  members.first();
  while (!members.eof()) {
    form_.WriteTag(3, "<CzlonekRodziny>");
    form_.WriteElementIfSet(4, "Nazwisko", Dm::FieldAsString(members, "nazwisko"));
    form_.WriteElementIfSet(4, "Imie", Dm::FieldAsString(members, "imie"));
    // When ValueTables has no text for the codes, no value comes back and StopienPokrewienstwa is
    // left out.
    const std::optional<std::string> relationship = RelationshipText(
        Dm::FieldAsInteger(members, "typ"), Dm::FieldAsInteger(members, "typ2"), Dm::FieldAsString(members, "info"));
    if (relationship) form_.WriteElement(4, "StopienPokrewienstwa", *relationship);
    form_.WriteElementIfSet(4, "Imie2", Dm::FieldAsString(members, "imie2"));
    form_.WriteElementIfSet(4, "NazwiskoRodowe", Dm::FieldAsString(members, "rodowe"));
    const std::string born = Dm::FieldAsDateString(members, "dataur");
    // A birth date equal to kNoDate, or a PESEL equal to ValueTables::kNoPesel, writes no element.
    if (born != kNoDate) form_.WriteElement(4, "DataUrodzenia", born);
    const std::string pesel = Dm::FieldAsString(members, "pesel");
    if (pesel != ValueTables::kNoPesel) form_.WriteElementIfSet(4, "Pesel", pesel);
    // The decisions go inside this member's element, before it closes, and are read by the
    // member's own idosoba.
    WriteDisabilityDecisions(Dm::FieldAsInteger(members, "idosoba"), referenceDate);
    form_.WriteTag(3, "</CzlonekRodziny>");
    members.next();
  }
}

void FamilyMemberWriter::WriteDisabilityDecisions(std::int32_t idosoba, const std::string& referenceDate) {
  FbQuery& decisions = form_.IBQuery5;
  Dm::SetQuerySQL(decisions, kDecisionSql);
  Dm::SetQueryParamAsInteger(decisions, 0, idosoba);
  // The same date serves as both bounds, so only decisions covering that single day match.
  Dm::SetQueryParamAsString(decisions, 1, referenceDate);
  Dm::SetQueryParamAsString(decisions, 2, referenceDate);
  Dm::OpenQuery(decisions, form_.IBTransaction5);
  decisions.first();
  while (!decisions.eof()) {
    form_.WriteTag(4, "<StopienNiepelnospr>");
    // Opis is written for every decision; the start date is left out when it equals kNoDate and
    // the end date when it equals ValueTables::kOpenEnd.
    form_.WriteElement(5, "Opis", DisabilityDegreeText(Dm::FieldAsInteger(decisions, "niepeln")));
    const std::string from = Dm::FieldAsDateString(decisions, "niepelnod");
    if (from != kNoDate) form_.WriteElement(5, "DataPocz", from);
    const std::string to = Dm::FieldAsDateString(decisions, "niepelndo");
    if (to != ValueTables::kOpenEnd) form_.WriteElement(5, "DataKonc", to);
    form_.WriteTag(4, "</StopienNiepelnospr>");
    decisions.next();
  }
}

}  // namespace brelunt
