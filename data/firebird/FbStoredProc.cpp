/*
 * Runs an executable stored procedure as "EXECUTE PROCEDURE name(?,...)", with one marker per
 * input parameter counted in the system tables. Impl holds the database, transaction, name, the
 * parameters set so far and the prepared statement with the attachment serial it was prepared on.
 * Changing the database or the name drops the prepared statement, and prepare works again only
 * when the statement is missing or its attachment is no longer current. execProc prepares as
 * needed, checks the indexes set and executes with every input sent as a nullable 32-bit integer.
 */
#include "data/firebird/FbStoredProc.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstring>
#include <optional>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbRef.h"
#include "data/firebird/FbStatus.h"
#include "data/firebird/FbTransaction.h"
#include "util/CodePage1250.h"
#include "util/Text.h"

namespace brelunt {

struct FbStoredProc::Impl {
  FbDatabase* database = nullptr;
  FbTransaction* transaction = nullptr;
  std::string name;
  // An unset entry is sent as NULL; the vector grows to the highest index set, which can exceed
  // the procedure's input count.
  std::vector<std::optional<std::int32_t>> params;
  Firebird::IStatement* statement = nullptr;
  unsigned long long preparedOn = 0;  // attachment serial; 0: not prepared
  unsigned inputCount = 0;

  ~Impl() { unprepare(); }

  void unprepare() noexcept {
    // The server-side free is asked for only while the database still reports the attachment the
    // statement was prepared on.
    FbClient::freeStatement(statement, database && database->onAttachment(preparedOn));
    statement = nullptr;
    preparedOn = 0;
    inputCount = 0;
  }

  // The name as the system tables hold it, and as the statement writes it.
  std::string storedName() const {
    // Example: "\"MyProc\"" gives MyProc as written, while my_proc gives MY_PROC, the upper case
    // in which unquoted names are stored.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    return Text::upper(name);
  }
};

FbStoredProc::FbStoredProc() : impl_(std::make_unique<Impl>()) {}
FbStoredProc::~FbStoredProc() = default;

void FbStoredProc::setDatabase(FbDatabase* database) {
  if (database == impl_->database) return;
  impl_->unprepare();
  impl_->database = database;
}

void FbStoredProc::setTransaction(FbTransaction* transaction) {
  impl_->transaction = transaction;
  // The transaction supplies the database only when none was set, so an explicit one is kept.
  if (!impl_->database && transaction) impl_->database = transaction->defaultDatabase();
}

FbTransaction* FbStoredProc::transaction() const { return impl_->transaction; }

void FbStoredProc::setStoredProcName(const std::string& name) {
  if (name == impl_->name) return;
  impl_->unprepare();
  impl_->name = name;
}

void FbStoredProc::setParamAsInteger(int index, std::int32_t value) {
  if (index < 0) throw DbError::usage(isc_dsql_sqlda_err, "Parameter index " + std::to_string(index) + " out of range");
  // Example: setting index 2 on an empty list makes three entries, with 0 and 1 left unset.
  if (static_cast<std::size_t>(index) >= impl_->params.size()) impl_->params.resize(index + 1);
  impl_->params[index] = value;
}

void FbStoredProc::close() {
  // An executable procedure keeps no cursor: nothing stays open between two executions.
}

void FbStoredProc::prepare() {
  if (impl_->statement && impl_->database && impl_->database->onAttachment(impl_->preparedOn)) return;
  impl_->unprepare();
  if (!impl_->database || !impl_->database->connected()) {
    throw DbError::usage(isc_bad_db_handle, "The procedure's database is not connected");
  }
  if (impl_->name.empty()) throw DbError::usage(isc_dsql_procedure_err, "No stored procedure name is set");
  // The count query and the prepare both run in this transaction, so it has to be active here.
  FbTransaction& tra = FbTransaction::requireActive(impl_->transaction);

  FbQuery inputs;
  inputs.setDatabase(impl_->database);
  inputs.setTransaction(&tra);
  inputs.setSQL(
      "SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = :NAME "
      "AND RDB$PARAMETER_TYPE = 0 AND RDB$PACKAGE_NAME IS NULL");
  inputs.setParamAsString(0, impl_->storedName());
  inputs.open();
  const int count = inputs.fieldAsInteger(0);
  inputs.close();

  // The name goes into the text as given, quotes included; three inputs give "EXECUTE PROCEDURE
  // P(?,?,?)", none gives no parentheses.
  std::string sql = "EXECUTE PROCEDURE " + impl_->name;
  if (count > 0) {
    sql += "(";
    for (int i = 0; i < count; ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
  }
  const std::string sent = CodePage1250::fromUtf8(sql);
  FbStatus status(impl_->database);
  impl_->statement = impl_->database->attachment()->prepare(&status, tra.handle(), static_cast<unsigned>(sent.size()),
                                                            sent.c_str(), 3, 0);
  impl_->preparedOn = impl_->database->attachmentSerial();
  impl_->inputCount = static_cast<unsigned>(count);
}

void FbStoredProc::execProc() {
  prepare();
  FbTransaction& tra = FbTransaction::requireActive(impl_->transaction);
  // Only an index set at or past the input count is refused; unset slots left there by resize
  // pass.
  for (std::size_t i = impl_->inputCount; i < impl_->params.size(); ++i) {
    if (impl_->params[i]) {
      throw DbError::usage(isc_dsql_sqlda_err, "Parameter index " + std::to_string(i) + " out of range (" +
                                                   impl_->name + " has " + std::to_string(impl_->inputCount) +
                                                   " input parameters)");
    }
  }
  FbStatus status(impl_->database);
  FbRef<Firebird::IMessageMetadata> input;
  std::vector<unsigned char> inBuffer;
  if (impl_->inputCount > 0) {
    const FbRef<Firebird::IMetadataBuilder> builder(FbClient::master()->getMetadataBuilder(&status, impl_->inputCount));
    for (unsigned i = 0; i < impl_->inputCount; ++i) {
      // SQL_LONG + 1 is the nullable form of the 32-bit integer type, which makes the null
      // indicators written below count.
      builder->setType(&status, i, SQL_LONG + 1);
      builder->setLength(&status, i, sizeof(ISC_LONG));
      builder->setScale(&status, i, 0);
    }
    input.reset(builder->getMetadata(&status));
    // The buffer is sized from the built metadata, which places each value and its indicator by
    // offset.
    inBuffer.assign(input->getMessageLength(&status), 0);
    for (unsigned i = 0; i < impl_->inputCount; ++i) {
      const bool set = i < impl_->params.size() && impl_->params[i];
      // An indicator of -1 sends NULL for a parameter never set.
      const ISC_SHORT null = set ? 0 : -1;
      const ISC_LONG value = set ? *impl_->params[i] : 0;
      std::memcpy(inBuffer.data() + input->getNullOffset(&status, i), &null, sizeof null);
      std::memcpy(inBuffer.data() + input->getOffset(&status, i), &value, sizeof value);
    }
  }
  const FbRef<Firebird::IMessageMetadata> output(impl_->statement->getOutputMetadata(&status));
  std::vector<unsigned char> outBuffer(output->getMessageLength(&status), 0);
  // A procedure without outputs is executed with no output metadata and no output buffer.
  const bool hasOutput = output->getCount(&status) > 0;
  impl_->statement->execute(&status, tra.handle(), input.get(), input ? inBuffer.data() : nullptr,
                            hasOutput ? output.get() : nullptr, hasOutput ? outBuffer.data() : nullptr);
}

}  // namespace brelunt
