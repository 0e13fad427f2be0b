#pragma once

#include <cstdint>
#include <string>

namespace brelunt {

class FbQuery;
class FbTransaction;
class FbStoredProc;

// The data module's query and stored-procedure helpers. None of them catches an error. Once the
// program has been asked to end (TerminationSignal), OpenQuery and ExecStoredProc throw
// TerminationRequested instead of running anything, so the work ends at its next statement.
class QueryHelpers {
public:
  static void SetQuerySQL(FbQuery& query, const std::string& statement);
  static void SetQueryParamAsString(FbQuery& query, int index, const std::string& value);
  static void SetQueryParamAsInteger(FbQuery& query, int index, std::int32_t value);
  // Commits the transaction when active, starts it, closes, prepares and opens the query.
  static void OpenQuery(FbQuery& query, FbTransaction& transaction);

  // Readers of the current row, field names without regard to case; no current row reads as NULL.
  static std::string FieldAsString(const FbQuery& query, const std::string& field);      // trimmed, "" for NULL
  static std::string FieldAsDateString(const FbQuery& query, const std::string& field);  // "1900-01-01" for NULL
  static std::int32_t FieldAsInteger(const FbQuery& query, const std::string& field);    // 0 for NULL
  static double FieldAsFloat(const FbQuery& query, const std::string& field);            // 0 for NULL

  static void SetProcParamAsInteger(FbStoredProc& proc, int index, std::int32_t value);
  // Commits the procedure's transaction when active, starts it, closes, prepares, executes, commits.
  static void ExecStoredProc(FbStoredProc& proc);
};

}  // namespace brelunt
