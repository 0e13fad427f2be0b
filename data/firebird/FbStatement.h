#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/firebird/FbValue.h"

namespace Firebird {
class IMessageMetadata;
class IStatement;
class ITransaction;
}  // namespace Firebird

namespace brelunt {

class FbDatabase;
class FbStatus;

// A statement as the layer runs it: the text with its ":NAME" markers, the text sent to Firebird
// (code page 1250, "?" markers) and, once prepared, the prepared statement with the description of
// its result. Prepared statements belong to the attachment and run in any of its transactions; the
// connection keeps them (FbStatementCache) so that a text seen before is not prepared again.
class FbStatement {
public:
  // Translates the markers; DbError when the text does not fit code page 1250.
  explicit FbStatement(const std::string& sql);
  ~FbStatement();  // frees the prepared statement while its attachment is alive
  FbStatement(const FbStatement&) = delete;
  FbStatement& operator=(const FbStatement&) = delete;

  const std::string& sql() const { return sql_; }
  const std::vector<std::string>& paramNames() const { return paramNames_; }

  // Prepares on the database's current attachment, in the given transaction (metadata is read in
  // one); nothing happens when it is prepared there already.
  void prepare(FbDatabase& database, Firebird::ITransaction* transaction);
  bool preparedOn(const FbDatabase& database) const;
  // Drops the prepared form: freed on the server while the attachment is alive, else released.
  void unprepare() noexcept;

  Firebird::IStatement* handle() const { return statement_; }
  bool hasCursor() const { return hasCursor_; }
  Firebird::IMessageMetadata* output() const { return output_; }
  unsigned outputLength() const { return outputLength_; }
  const std::vector<FbField>& fields() const { return fields_; }
  int blobCount() const { return blobCount_; }
  // Per field: its index among the blob fields, or -1.
  int blobSlot(int field) const { return blobSlot_[field]; }
  // The field of that name, without regard to case (alias first, then column name); -1 when none.
  // Each name asked for is looked up once.
  int fieldIndex(const std::string& name) const;

private:
  void describe(FbStatus& status);

  std::string sql_;
  std::string sent_;
  std::vector<std::string> paramNames_;

  Firebird::IStatement* statement_ = nullptr;
  FbDatabase* database_ = nullptr;
  unsigned long long attachment_ = 0;  // serial of the attachment it was prepared on
  bool hasCursor_ = false;
  Firebird::IMessageMetadata* output_ = nullptr;
  unsigned outputLength_ = 0;
  std::vector<FbField> fields_;
  std::vector<int> blobSlot_;
  int blobCount_ = 0;
  std::unordered_map<std::string, int> names_;          // upper-case names
  mutable std::unordered_map<std::string, int> asked_;  // names as callers spell them
};

}  // namespace brelunt
