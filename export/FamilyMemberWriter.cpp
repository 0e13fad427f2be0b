#include "export/FamilyMemberWriter.h"

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"
#include "export/ValueTables.h"

namespace brelunt {

namespace {

using DM = TDataModuleTervol;

const char* const kMemberSqlHead =
    "SELECT * FROM DZIECKO,OSOBA WHERE DZIECKO.IDOSOBA=OSOBA.IDOSOBA AND DZIECKO.IDWNIOSEK IN (";
const char* const kMemberSqlTail = ") AND DZIECKO.IDOSOBA != :IDOSOBA;";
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
  const std::int32_t recipient = DM::FieldAsInteger(form_.IBQuery4, "idosoba");
  // The decisions of every member are those in force on the date of the application row that the
  // application query stands on: the last one it returned.
  const std::string referenceDate = DM::FieldAsDateString(form_.IBQuery3, "data");

  FbQuery& members = form_.IBQuery6;
  DM::SetQuerySQL(members, kMemberSqlHead + form_.Run.ApplicationIds + kMemberSqlTail);
  DM::SetQueryParamAsInteger(members, 0, recipient);
  DM::OpenQuery(members, form_.IBTransaction6);
  members.first();
  while (!members.eof()) {
    auto element = [&](const char* name, const std::string& value) {
      form_.WriteLine(LineWriter::Element(4, name, value));
    };
    auto optional = [&](const char* name, const std::string& value) {
      if (!value.empty()) element(name, value);
    };

    form_.WriteLine(LineWriter::Tag(3, "<CzlonekRodziny>"));
    optional("Nazwisko", DM::FieldAsString(members, "nazwisko"));
    optional("Imie", DM::FieldAsString(members, "imie"));
    const std::optional<std::string> relationship =
        RelationshipText(DM::FieldAsInteger(members, "typ"), DM::FieldAsInteger(members, "typ2"),
                         DM::FieldAsString(members, "info"));
    if (relationship) element("StopienPokrewienstwa", *relationship);
    optional("Imie2", DM::FieldAsString(members, "imie2"));
    optional("NazwiskoRodowe", DM::FieldAsString(members, "rodowe"));
    const std::string born = DM::FieldAsDateString(members, "dataur");
    if (born != ValueTables::kNoDate) element("DataUrodzenia", born);
    const std::string pesel = DM::FieldAsString(members, "pesel");
    if (!pesel.empty() && pesel != ValueTables::kNoPesel) element("Pesel", pesel);
    WriteDisabilityDecisions(DM::FieldAsInteger(members, "idosoba"), referenceDate);
    form_.WriteLine(LineWriter::Tag(3, "</CzlonekRodziny>"));
    members.next();
  }
}

void FamilyMemberWriter::WriteDisabilityDecisions(std::int32_t idosoba, const std::string& referenceDate) {
  FbQuery& decisions = form_.IBQuery5;
  DM::SetQuerySQL(decisions, kDecisionSql);
  DM::SetQueryParamAsInteger(decisions, 0, idosoba);
  DM::SetQueryParamAsString(decisions, 1, referenceDate);
  DM::SetQueryParamAsString(decisions, 2, referenceDate);
  DM::OpenQuery(decisions, form_.IBTransaction5);
  decisions.first();
  while (!decisions.eof()) {
    form_.WriteLine(LineWriter::Tag(4, "<StopienNiepelnospr>"));
    form_.WriteLine(LineWriter::Element(5, "Opis", DisabilityDegreeText(DM::FieldAsInteger(decisions, "niepeln"))));
    const std::string from = DM::FieldAsDateString(decisions, "niepelnod");
    if (from != ValueTables::kNoDate) form_.WriteLine(LineWriter::Element(5, "DataPocz", from));
    const std::string to = DM::FieldAsDateString(decisions, "niepelndo");
    if (to != ValueTables::kOpenEnd) form_.WriteLine(LineWriter::Element(5, "DataKonc", to));
    form_.WriteLine(LineWriter::Tag(4, "</StopienNiepelnospr>"));
    decisions.next();
  }
}

}  // namespace brelunt
