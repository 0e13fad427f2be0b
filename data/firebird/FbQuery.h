#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace brelunt {

class FbDatabase;
class FbTransaction;

// A statement with ":NAME" parameter markers, numbered from 0 in the order of the text and sent to
// Firebird as "?". Rows that were fetched are kept, so the cursor can go back to the first row.
// Texts are UTF-8 here and code page 1250 on the connection.
class FbQuery {
public:
  FbQuery();
  ~FbQuery();
  FbQuery(const FbQuery&) = delete;
  FbQuery& operator=(const FbQuery&) = delete;

  void setDatabase(FbDatabase* database);
  void setTransaction(FbTransaction* transaction);
  FbTransaction* transaction() const;

  // Replaces the statement; closes the query, drops its prepared form and rebuilds the parameters.
  // The same text as before keeps its prepared form; only the parameters start anew (unset).
  void setSQL(const std::string& sql);
  const std::string& sql() const;
  int paramCount() const;
  const std::string& paramName(int index) const;

  // Parameters by index; a text is converted by the server to the parameter's type.
  void setParamAsInteger(int index, std::int32_t value);
  void setParamAsString(int index, const std::string& value);
  void setParamNull(int index);

  void prepare();  // prepares once; again only after setSQL with another text
  bool prepared() const;
  void open();     // prepares when needed, runs the statement and stands on the first row
  void execSQL();  // runs a statement that returns no rows
  void close();
  bool active() const;

  // Cursor. Moving past the last row sets the end mark and leaves that row current.
  void first();
  void next();
  void last();
  bool eof() const;
  bool hasCurrentRow() const;
  int recNo() const;  // 1-based number of the current row; 0 when the result is empty

  // Fields of the result, by name without regard to case (alias first, then column name).
  // fieldIndex gives -1 for a name the result does not have; the readers throw DbError then.
  int fieldIndex(const std::string& name) const;
  int fieldCount() const;
  bool fieldIsNull(int index) const;             // true as well when there is no current row
  std::string fieldAsText(int index) const;      // untrimmed; "" for NULL
  double fieldAsDouble(int index) const;         // 0 for NULL
  std::int32_t fieldAsInteger(int index) const;  // 0 for NULL; half to even; DbError outside 32 bits

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt
