/*
 * Thin wrappers over FbQuery and FbStoredProc: they set SQL and parameters, open a query or run a
 * stored procedure in a freshly started transaction, and read fields by name. OpenQuery and
 * ExecStoredProc first check for a termination signal, commit any transaction still active, start
 * a new one, then close, prepare and open or execute. The field readers resolve names through
 * requireField and turn NULL into a fixed default for each type.
 */
#include "data/QueryHelpers.h"

#include <ibase.h>

#include "data/firebird/DbError.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbStoredProc.h"
#include "data/firebird/FbTransaction.h"
#include "util/Rstring.h"
#include "util/TerminationSignal.h"
#include "util/Text.h"

namespace brelunt {

namespace {

// A negative index from fieldIndex means the name is unknown; it is thrown as a DbError rather
// than passed on as an index.
int requireField(const FbQuery& query, const std::string& field) {
  const int index = query.fieldIndex(field);
  if (index < 0) throw DbError::unknownField(field);
  return index;
}

}  // namespace

void QueryHelpers::SetQuerySQL(FbQuery& query, const std::string& statement) { query.setSQL(statement); }

void QueryHelpers::SetQueryParamAsString(FbQuery& query, int index, const std::string& value) {
  query.setParamAsString(index, value);
}

void QueryHelpers::SetQueryParamAsInteger(FbQuery& query, int index, std::int32_t value) {
  query.setParamAsInteger(index, value);
}

void QueryHelpers::OpenQuery(FbQuery& query, FbTransaction& transaction) {
  TerminationSignal::throwIfReceived();
  query.setTransaction(&transaction);
  // Committing and restarting gives a new snapshot, so the reopened query sees what others
  // committed since the last start.
  if (transaction.active()) transaction.commit();
  transaction.start();
  query.close();
  query.prepare();
  query.open();
}

std::string QueryHelpers::FieldAsString(const FbQuery& query, const std::string& field) {
  const int index = requireField(query, field);
  if (query.fieldIsNull(index)) return std::string();
  return Text::trim(query.fieldAsText(index));
}

std::string QueryHelpers::FieldAsDateString(const FbQuery& query, const std::string& field) {
  const int index = requireField(query, field);
  // NULL reads as kNoDate rather than an empty string.
  if (query.fieldIsNull(index)) return kNoDate;
  return Text::trim(query.fieldAsText(index));
}

std::int32_t QueryHelpers::FieldAsInteger(const FbQuery& query, const std::string& field) {
  const int index = requireField(query, field);
  // NULL reads as 0, the same as a stored zero.
  if (query.fieldIsNull(index)) return 0;
  return query.fieldAsInteger(index);
}

double QueryHelpers::FieldAsFloat(const FbQuery& query, const std::string& field) {
  const int index = requireField(query, field);
  if (query.fieldIsNull(index)) return 0;
  return query.fieldAsDouble(index);
}

void QueryHelpers::SetProcParamAsInteger(FbStoredProc& proc, int index, std::int32_t value) {
  proc.setParamAsInteger(index, value);
}

void QueryHelpers::ExecStoredProc(FbStoredProc& proc) {
  TerminationSignal::throwIfReceived();
  FbTransaction* transaction = proc.transaction();
  if (!transaction) throw DbError::usage(isc_bad_trans_handle, "The stored procedure has no transaction");
  if (transaction->active()) transaction->commit();
  transaction->start();
  proc.close();
  proc.prepare();
  proc.execProc();
  // Commits right after the call, so the procedure's work is kept and the transaction is left
  // inactive.
  transaction->commit();
}

}  // namespace brelunt
