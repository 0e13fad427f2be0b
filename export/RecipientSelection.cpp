#include "export/RecipientSelection.h"

#include "data/TDataModuleTervol.h"
#include "export/ExportRun.h"
#include "export/TFormPup.h"

namespace brelunt {

namespace {

using Dm = TDataModuleTervol;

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
  FbQuery& query = form_.IBQuery2;
  ExportRun(form_).SetTransferStatement(query, kRecipientsC, kRecipientsP, 0);
  Dm::OpenQuery(query, form_.IBTransaction2);
  query.last();
  form_.Run.RecipientCount = query.recNo();
  query.first();
}

void RecipientSelection::SelectApplications() {
  FbQuery& query = form_.IBQuery3;
  ExportRun(form_).SetTransferStatement(query, kApplicationsC, kApplicationsP, 1);
  Dm::SetQueryParamAsInteger(query, 0, Dm::FieldAsInteger(form_.IBQuery2, "idbenef"));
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
