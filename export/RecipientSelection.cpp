#include "export/RecipientSelection.h"

#include "data/TDataModuleTervol.h"
#include "export/TFormPup.h"

namespace brelunt {

namespace {

// In the incremental statements the marks are compared as "IDHARM+0" and "IDLISTAP+0": the same
// values, but no index on those columns can serve the comparison. Each schedule row is reached
// through its application (or decision) instead, whatever the index statistics say; with the
// statistics of empty tables Firebird would otherwise intersect a range scan of the whole index
// for every application, which grows with the database.
const char* const kRecipientsP =
    "SELECT WNIOSEK.IDBENEF FROM WNIOSEK WHERE (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE "
    "IDHARM+0 > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP+0 > :IDLISTAP AND "
    "IDLISTAP != 1000000)) GROUP BY WNIOSEK.IDBENEF;";
const char* const kRecipientsC = "SELECT WNIOSEK.IDBENEF FROM WNIOSEK GROUP BY WNIOSEK.IDBENEF;";

const char* const kApplicationsP =
    "SELECT * FROM WNIOSEK WHERE WNIOSEK.IDBENEF=:IDBENEF AND ((WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM "
    "HARM WHERE IDHARM+0 > :IDHARM)) OR (WNIOSEK.IDWNIOSEK IN (SELECT IDWNIOSEK FROM HARM WHERE IDLISTAP+0 > "
    ":IDLISTAP)));";
const char* const kApplicationsC = "SELECT * FROM WNIOSEK WHERE IDBENEF=:IDBENEF;";

}  // namespace

void RecipientSelection::SelectRecipients() {
  using Dm = TDataModuleTervol;
  FbQuery& query = form_.IBQuery2;
  if (form_.Run.Kind == TransferKind::P) {
    Dm::SetQuerySQL(query, kRecipientsP);
    form_.SetStoredPositionParams(query, 0);
  } else {
    Dm::SetQuerySQL(query, kRecipientsC);
  }
  Dm::OpenQuery(query, form_.IBTransaction2);
  query.last();
  form_.Run.RecipientCount = query.recNo();
  query.first();
}

void RecipientSelection::SelectApplications() {
  using Dm = TDataModuleTervol;
  FbQuery& query = form_.IBQuery3;
  const std::int32_t recipient = Dm::FieldAsInteger(form_.IBQuery2, "idbenef");
  if (form_.Run.Kind == TransferKind::P) {
    Dm::SetQuerySQL(query, kApplicationsP);
    Dm::SetQueryParamAsInteger(query, 0, recipient);
    form_.SetStoredPositionParams(query, 1);
  } else {
    Dm::SetQuerySQL(query, kApplicationsC);
    Dm::SetQueryParamAsInteger(query, 0, recipient);
  }
  Dm::OpenQuery(query, form_.IBTransaction3);
  query.first();

  std::string& ids = form_.Run.ApplicationIds;
  ids.clear();
  while (!query.eof()) {
    const std::string id = Dm::FieldAsString(query, "idwniosek");
    if (!ids.empty()) ids += ',';
    ids += id;
    query.next();
  }
}

}  // namespace brelunt
