/*
 * Runs one SQL statement on an FbDatabase inside an FbTransaction, with integer, text or NULL
 * parameters, and keeps the rows of its result in memory. Impl takes its prepared statement from
 * the connection's FbStatementCache and gives it back when the query changes text or goes. While a
 * result is open, Impl is registered as a client of its transaction, so the transaction closes the
 * result before it ends. Rows are fetched one at a time as next() needs them, and each blob's text
 * is read into memory as its row arrives. The expected order is setDatabase or setTransaction,
 * then setSQL, then the parameters, then open() or execSQL(), then moving through the rows and
 * reading fields.
 */
#include "data/firebird/FbQuery.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbCallScope.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbRef.h"
#include "data/firebird/FbStatement.h"
#include "data/firebird/FbStatementCache.h"
#include "data/firebird/FbStatus.h"
#include "data/firebird/FbTransaction.h"
#include "data/firebird/FbValue.h"
#include "util/CodePage1250.h"
#include "util/Text.h"

namespace brelunt {

namespace {

// A parameter that is never set keeps Kind::Null, so it is sent as SQL NULL.
struct Param {
  enum class Kind { Null, Integer, Text } kind = Kind::Null;
  std::int32_t integer = 0;
  std::string text;  // code page 1250
};

// The rows fetched so far, one after another in one buffer (a result may hold a row for every
// recipient of an export), with the texts of their blob fields, read while the transaction ran.
class FetchedRows {
public:
  // Drops every row; closeResult calls reset(0, 0), and run sets the row width and blob count of
  // the new statement.
  void reset(unsigned width, int blobsPerRow) {
    width_ = width;
    blobsPerRow_ = blobsPerRow;
    data_.clear();
    blobs_.clear();
    count_ = 0;
  }
  // Room for one more row, zeroed; the pointer holds until the next append.
  unsigned char* append() {
    // resize zero-fills the new bytes; it may also reallocate, which is why an earlier pointer is
    // no longer valid. The row's offset is the count before the increment: with width 40 and two
    // rows held, the third row starts at byte 80.
    data_.resize(data_.size() + width_);
    blobs_.resize(blobs_.size() + static_cast<std::size_t>(blobsPerRow_));
    return data_.data() + static_cast<std::size_t>(count_++) * width_;
  }
  // Undoes the last append when no row came back; count_ must be above zero.
  void dropLast() {
    --count_;
    data_.resize(data_.size() - width_);
    blobs_.resize(blobs_.size() - static_cast<std::size_t>(blobsPerRow_));
  }
  int count() const { return count_; }
  bool empty() const { return count_ == 0; }
  unsigned char* row(int index) { return data_.data() + static_cast<std::size_t>(index) * width_; }
  const unsigned char* row(int index) const { return data_.data() + static_cast<std::size_t>(index) * width_; }
  // Blob texts are laid out row by row: with 2 blobs per row, row 3 slot 1 is element 7.
  std::string& blob(int index, int slot) { return blobs_[static_cast<std::size_t>(index * blobsPerRow_ + slot)]; }
  const std::string& blob(int index, int slot) const {
    return blobs_[static_cast<std::size_t>(index * blobsPerRow_ + slot)];
  }

private:
  unsigned width_ = 0;
  int blobsPerRow_ = 0;
  std::vector<unsigned char> data_;
  std::vector<std::string> blobs_;
  int count_ = 0;
};

}  // namespace

// Final: deleted only through its own type (the client interface's destructor is protected).
struct FbQuery::Impl final : FbTransaction::Client {
  FbDatabase* database = nullptr;
  FbTransaction* transaction = nullptr;
  std::unique_ptr<FbStatement> statement = std::make_unique<FbStatement>("");
  std::vector<Param> params;

  // Open result.
  bool open = false;
  Firebird::IResultSet* cursor = nullptr;
  // Not null only while this Impl is registered with it as a client; closeResult unregisters it
  // and clears it.
  FbTransaction* openIn = nullptr;  // the transaction the result belongs to while it is open
  FetchedRows rows;
  // -1 means no current row; otherwise an index into rows.
  int current = -1;
  bool atEnd = true;

  // The result is closed while the statement is still held, so the cursor is closed before the
  // statement is handed on.
  ~Impl() {
    closeResult();
    giveBack();
  }

  // Called by the transaction before it ends, so that no cursor outlives its transaction.
  void transactionEnding() noexcept override { closeResult(); }

  // A close that succeeds releases the interface itself; only a failed close needs an explicit
  // release. Errors are dropped here because the function is noexcept.
  void releaseCursor() noexcept {
    if (cursor) {
      Firebird::CheckStatusWrapper check(FbClient::master()->getStatus());
      const FbCallScope call(database);
      cursor->close(&check);
      if (check.getState() & Firebird::IStatus::STATE_ERRORS) cursor->release();
      check.dispose();
      cursor = nullptr;
    }
  }

  // Can be called any number of times; on a closed result it only resets the fields again.
  void closeResult() noexcept {
    releaseCursor();
    if (openIn) openIn->unregisterClient(this);
    openIn = nullptr;
    rows.reset(0, 0);
    current = -1;
    atEnd = true;
    open = false;
  }

  // Hands the statement to the connection, which keeps it prepared for the next query of its text.
  void giveBack() noexcept {
    // Only a statement prepared on this very connection is worth caching; any other one is
    // destroyed.
    if (database && statement->preparedOn(*database)) {
      database->statements().give(std::move(statement));
    } else {
      statement.reset();
    }
  }

  void replaceStatement(const std::string& sql) {
    // The next statement is taken before the current one is closed, so a throwing take leaves the
    // query as it was.
    std::unique_ptr<FbStatement> next =
        database ? database->statements().take(sql) : std::make_unique<FbStatement>(sql);
    closeResult();
    giveBack();
    statement = std::move(next);
    // One unset (NULL) parameter for each name the new statement has.
    params.assign(statement->paramNames().size(), Param{});
  }

  Firebird::IAttachment* liveAttachment() const {
    if (!database || !database->connected()) {
      throw DbError::usage(isc_bad_db_handle, "The query's database is not connected");
    }
    return database->attachment();
  }

  // preparedOn is checked against the current database, so a statement prepared on another
  // attachment counts as unprepared.
  bool prepared() const { return database && statement->preparedOn(*database); }

  void prepare() {
    if (prepared()) return;
    liveAttachment();
    // Preparing reads metadata and needs a transaction: the query's own, or a short one of its own.
    if (transaction && transaction->active() && transaction->handle()) {
      statement->prepare(*database, transaction->handle());
      return;
    }
    FbTransaction own(database);
    own.start();
    statement->prepare(*database, own.handle());
    own.commit();
  }

  // The input message: each parameter goes as the type it was given.
  FbRef<Firebird::IMessageMetadata> buildInput(FbStatus& status, std::vector<unsigned char>& buffer) {
    // With no parameters the metadata is null, and callers then pass a null buffer as well.
    if (params.empty()) return FbRef<Firebird::IMessageMetadata>();
    FbRef<Firebird::IMessageMetadata> meta;
    {
      const FbRef<Firebird::IMetadataBuilder> builder(
          FbClient::master()->getMetadataBuilder(&status, static_cast<unsigned>(params.size())));
      for (unsigned i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        if (p.kind == Param::Kind::Text) {
          // The type plus one marks the field as nullable. A length of at least 1 keeps a field
          // for the empty text.
          builder->setType(&status, i, SQL_VARYING + 1);
          builder->setLength(&status, i, static_cast<unsigned>(std::max<std::size_t>(p.text.size(), 1)));
          builder->setCharSet(&status, i, 127);  // the connection's character set
        } else {
          builder->setType(&status, i, SQL_LONG + 1);
          builder->setLength(&status, i, sizeof(ISC_LONG));
          builder->setScale(&status, i, 0);
        }
      }
      meta.reset(builder->getMetadata(&status));
    }
    // Zero-filled. The offsets and null offsets come from the metadata, not from any layout
    // computed here.
    buffer.assign(meta->getMessageLength(&status), 0);
    for (unsigned i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      unsigned char* data = buffer.data() + meta->getOffset(&status, i);
      ISC_SHORT* null = reinterpret_cast<ISC_SHORT*>(buffer.data() + meta->getNullOffset(&status, i));
      *null = p.kind == Param::Kind::Null ? -1 : 0;
      if (p.kind == Param::Kind::Text) {
        // A varying value is a two-byte length followed by the bytes: "abc" becomes 3, 0, 'a',
        // 'b', 'c' on a little-endian machine. setParamAsString keeps the length within the field.
        const ISC_USHORT length = static_cast<ISC_USHORT>(p.text.size());
        std::memcpy(data, &length, sizeof length);
        std::memcpy(data + sizeof length, p.text.data(), p.text.size());
      } else if (p.kind == Param::Kind::Integer) {
        const ISC_LONG value = p.integer;
        std::memcpy(data, &value, sizeof value);
      }
    }
    return meta;
  }

  void run() {
    // Any earlier result goes first, so a failing prepare or transaction check leaves the query
    // closed.
    closeResult();
    prepare();
    FbTransaction& tra = FbTransaction::requireActive(transaction);
    FbStatus status(database);
    std::vector<unsigned char> inBuffer;
    // Built before the try, so a failure here has no cursor or rows to clean up.
    const FbRef<Firebird::IMessageMetadata> input = buildInput(status, inBuffer);
    try {
      Firebird::IStatement* handle = statement->handle();
      rows.reset(statement->outputLength(), statement->blobCount());
      if (statement->hasCursor()) {
        cursor = handle->openCursor(&status, tra.handle(), input.get(), input ? inBuffer.data() : nullptr,
                                    statement->output(), 0);
      } else {
        // A statement without a cursor (EXECUTE PROCEDURE with outputs) gives at most one row.
        handle->execute(&status, tra.handle(), input.get(), input ? inBuffer.data() : nullptr, statement->output(),
                        rows.append());
        if (statement->fields().empty()) {
          // A statement with no output fields gives no row, so the appended row is dropped.
          rows.dropLast();
        } else {
          readBlobs(status, tra, rows.count() - 1);
        }
      }
    } catch (...) {
      closeResult();
      throw;
    }
    // Set and registered only after the statement succeeded, so a failed open leaves no client on
    // the transaction.
    open = true;
    openIn = &tra;
    tra.registerClient(this);
    current = -1;
    atEnd = true;
    // The row from execute, or else the first fetched row, becomes current. An empty result stays
    // at -1 with atEnd set.
    if (!rows.empty() || fetchOne()) {
      current = 0;
      atEnd = false;
    }
  }

  // Each non-NULL field that has a blob slot is read in full while the transaction is still
  // running. The ISC_QUAD blob id sits at the field's offset in the row.
  void readBlobs(FbStatus& status, FbTransaction& tra, int index) {
    const std::vector<FbField>& fields = statement->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const int slot = statement->blobSlot(static_cast<int>(i));
      if (slot < 0 || FbValue::isNull(fields[i], rows.row(index))) continue;
      ISC_QUAD id;
      std::memcpy(&id, rows.row(index) + fields[i].offset, sizeof id);
      FbRef<Firebird::IBlob> blob(liveAttachment()->openBlob(&status, tra.handle(), &id, 0, nullptr));
      std::string text;
      char segment[32768];
      for (;;) {
        unsigned length = 0;
        const int result = blob->getSegment(&status, sizeof segment, segment, &length);
        // Any other result ends the read: the end of the blob, or an error that the status
        // reports.
        if (result == Firebird::IStatus::RESULT_OK || result == Firebird::IStatus::RESULT_SEGMENT) {
          text.append(segment, length);
        } else {
          break;
        }
      }
      blob->close(&status);
      // Dropped without a second release.
      blob.take();  // closing released it
      rows.blob(index, slot) = std::move(text);
    }
  }

  // Fetches the next row into the buffer; false (and the cursor closed) at the end of the result.
  bool fetchOne() {
    // After the end of the result the cursor is null, so later calls return false without asking
    // the server.
    if (!cursor) return false;
    FbStatus status(database);
    // Any result other than RESULT_OK, including the end of the data, drops the row that was
    // appended for it.
    if (cursor->fetchNext(&status, rows.append()) != Firebird::IStatus::RESULT_OK) {
      rows.dropLast();
      releaseCursor();
      return false;
    }
    readBlobs(status, *openIn, rows.count() - 1);
    return true;
  }

  void requireOpen(const char* what) const {
    if (!open) throw DbError::usage(isc_dsql_cursor_err, std::string(what) + ": the query is not open");
  }

  const FbField& field(int index) const {
    const std::vector<FbField>& fields = statement->fields();
    if (index < 0 || static_cast<std::size_t>(index) >= fields.size()) {
      throw DbError::usage(isc_dsql_sqlda_err, "Field index " + std::to_string(index) + " out of range (" +
                                                   std::to_string(fields.size()) + " fields)");
    }
    return fields[index];
  }

  // The current row's value of the field, or nullptr when it is NULL or there is no current row.
  const unsigned char* value(const FbField& f) const {
    // Returns the start of the row, not of the field; FbValue finds the field by its offset.
    if (!open || current < 0) return nullptr;
    const unsigned char* data = rows.row(current);
    return FbValue::isNull(f, data) ? nullptr : data;
  }

  const std::string* blobText(int index) const {
    const int slot = statement->blobSlot(index);
    // Only reached after value() found a current row, so current is valid here.
    return slot < 0 ? nullptr : &rows.blob(current, slot);
  }

  Param& param(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) {
      throw DbError::usage(isc_dsql_sqlda_err, "Parameter index " + std::to_string(index) + " out of range (" +
                                                   std::to_string(params.size()) + " parameters)");
    }
    return params[index];
  }
};

FbQuery::FbQuery() : impl_(std::make_unique<Impl>()) {}
FbQuery::~FbQuery() = default;

void FbQuery::setDatabase(FbDatabase* database) {
  // Connecting to another database closes the result and unprepares the statement; the same
  // database is a no-op.
  if (database == impl_->database) return;
  impl_->closeResult();
  impl_->statement->unprepare();  // prepared on the other connection; the text stays
  impl_->database = database;
}

void FbQuery::setTransaction(FbTransaction* transaction) {
  if (transaction == impl_->transaction) return;
  impl_->closeResult();
  impl_->transaction = transaction;
  // With no database set yet, the query takes the transaction's default one.
  if (!impl_->database && transaction) impl_->database = transaction->defaultDatabase();
}

FbTransaction* FbQuery::transaction() const { return impl_->transaction; }

void FbQuery::setSQL(const std::string& sql) {
  if (sql == impl_->statement->sql()) {
    // The same statement again: it stays prepared, only its parameters start anew (unset).
    impl_->closeResult();
    // The count of parameters stays the same; every value goes back to NULL.
    impl_->params.assign(impl_->params.size(), Param{});
    return;
  }
  impl_->replaceStatement(sql);
}

const std::string& FbQuery::sql() const { return impl_->statement->sql(); }
bool FbQuery::prepared() const { return impl_->prepared(); }
int FbQuery::paramCount() const { return static_cast<int>(impl_->params.size()); }

const std::string& FbQuery::paramName(int index) const {
  impl_->param(index);
  return impl_->statement->paramNames()[index];
}

void FbQuery::setParamAsInteger(int index, std::int32_t value) {
  Param& p = impl_->param(index);
  p.kind = Param::Kind::Integer;
  p.integer = value;
  p.text.clear();
}

void FbQuery::setParamAsString(int index, const std::string& value) {
  Param& p = impl_->param(index);
  std::string converted = CodePage1250::fromUtf8(value);
  // A text that code page 1250 cannot hold does not come back unchanged, so it is rejected. On
  // either throw the parameter keeps its old value.
  if (CodePage1250::toUtf8(converted) != value) {
    throw DbError::transliteration("Parameter " + std::to_string(index));
  }
  if (converted.size() > 32765) throw DbError::overflow("parameter " + std::to_string(index) + " is too long");
  p.kind = Param::Kind::Text;
  p.text = std::move(converted);
}

void FbQuery::setParamNull(int index) {
  Param& p = impl_->param(index);
  p.kind = Param::Kind::Null;
  p.text.clear();
}

void FbQuery::prepare() { impl_->prepare(); }

void FbQuery::open() { impl_->run(); }

// Same steps as run, but no result is kept. The single output row, if the statement has one, is
// written into a local buffer and thrown away.
void FbQuery::execSQL() {
  impl_->closeResult();
  impl_->prepare();
  FbTransaction& tra = FbTransaction::requireActive(impl_->transaction);
  FbStatus status(impl_->database);
  std::vector<unsigned char> inBuffer;
  const FbRef<Firebird::IMessageMetadata> input = impl_->buildInput(status, inBuffer);
  const FbStatement& statement = *impl_->statement;
  std::vector<unsigned char> outBuffer(statement.outputLength(), 0);
  const bool withOutput = !statement.fields().empty();
  statement.handle()->execute(&status, tra.handle(), input.get(), input ? inBuffer.data() : nullptr,
                              withOutput ? statement.output() : nullptr, withOutput ? outBuffer.data() : nullptr);
}

void FbQuery::close() { impl_->closeResult(); }

bool FbQuery::active() const { return impl_->open; }

void FbQuery::first() {
  impl_->requireOpen("first");
  // The rows fetched so far stay in memory, so going back to the first row needs no new fetch.
  if (impl_->rows.empty()) {
    impl_->current = -1;
    impl_->atEnd = true;
  } else {
    impl_->current = 0;
    impl_->atEnd = false;
  }
}

void FbQuery::next() {
  impl_->requireOpen("next");
  if (impl_->current < 0) return;  // an empty result stays at its end
  // A row already held is used first; only past the last one is a new row fetched.
  if (impl_->current + 1 < impl_->rows.count() || impl_->fetchOne()) {
    ++impl_->current;
    impl_->atEnd = false;
  } else {
    impl_->atEnd = true;  // the last row stays current
  }
}

void FbQuery::last() {
  impl_->requireOpen("last");
  // Fetches every remaining row into memory.
  while (impl_->fetchOne()) {
  }
  if (impl_->rows.empty()) {
    impl_->current = -1;
    impl_->atEnd = true;
  } else {
    impl_->current = impl_->rows.count() - 1;
    impl_->atEnd = false;
  }
}

bool FbQuery::eof() const { return !impl_->open || impl_->atEnd; }
bool FbQuery::hasCurrentRow() const { return impl_->open && impl_->current >= 0; }
// Counts from 1, and gives 0 when the query is closed or the result is empty (current is -1).
int FbQuery::recNo() const { return impl_->open ? impl_->current + 1 : 0; }

int FbQuery::fieldIndex(const std::string& name) const { return impl_->statement->fieldIndex(name); }

int FbQuery::fieldCount() const { return static_cast<int>(impl_->statement->fields().size()); }

bool FbQuery::fieldIsNull(int index) const {
  const FbField& f = impl_->field(index);
  return impl_->value(f) == nullptr;
}

std::string FbQuery::fieldAsText(int index) const {
  const FbField& f = impl_->field(index);
  const unsigned char* data = impl_->value(f);
  // A NULL value, or no current row, reads as an empty text; the number getters below give 0
  // instead.
  if (!data) return std::string();
  return FbValue::asText(f, data, impl_->blobText(index));
}

double FbQuery::fieldAsDouble(int index) const {
  const FbField& f = impl_->field(index);
  const unsigned char* data = impl_->value(f);
  if (!data) return 0;
  return FbValue::asDouble(f, data, impl_->blobText(index));
}

std::int32_t FbQuery::fieldAsInteger(int index) const {
  const FbField& f = impl_->field(index);
  const unsigned char* data = impl_->value(f);
  if (!data) return 0;
  return FbValue::asInteger(f, data, impl_->blobText(index));
}

}  // namespace brelunt
