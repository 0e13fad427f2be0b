/*
 * Runs SQL statements on a Firebird database through its object interface, as a query bound to an
 * FbDatabase and an FbTransaction. setSQL turns each ":NAME" marker into "?" and converts the text
 * to code page 1250; the statement is prepared lazily on the first open, execSQL or prepare, and
 * again once the database's attachment serial has changed. open executes it, registers the query
 * as a client of its transaction so that the transaction's ending closes the result, and fetches
 * one row ahead. Fetched rows stay in memory with their blob texts, so first, next and last walk
 * cached rows, and the fieldAs methods read the current row through FbValue.
 */
#include "data/FbQuery.h"

#include <ibase.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "data/DbError.h"
#include "data/FbDatabase.h"
#include "data/FbError.h"
#include "data/FbStatus.h"
#include "data/FbTransaction.h"
#include "data/FbValue.h"
#include "util/CodePage1250.h"
#include "util/Text.h"

namespace brelunt {

namespace {

// A marker name starts with a letter or underscore and goes on with letters, digits, underscores
// or "$": ":1" and "::" are copied unchanged.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Replaces every ":NAME" marker outside string literals, quoted names and comments by "?".
std::string translateMarkers(const std::string& sql, std::vector<std::string>& names) {
  std::string out;
  out.reserve(sql.size());
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    // A quoted text or name is copied through its closing quote, so the colon in 'a:b' stays; an
    // unterminated quote copies the rest of the statement as it is.
    if (c == '\'' || c == '"') {
      const std::size_t end = sql.find(c, i + 1);
      const std::size_t stop = (end == std::string::npos) ? n : end + 1;
      out.append(sql, i, stop - i);  // a doubled quote inside is just two literals in a row
      i = stop;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // The newline is not consumed here; the next pass copies it as an ordinary character.
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = (end == std::string::npos) ? n : end;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      const std::size_t stop = (end == std::string::npos) ? n : end + 2;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == ':' && i + 1 < n && identStart(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && identPart(sql[j])) ++j;
      names.push_back(sql.substr(i + 1, j - i - 1));
      out.push_back('?');
      i = j;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// A parameter value as the setParam methods gave it; a marker never set goes as NULL.
struct Param {
  enum class Kind { Null, Integer, Text } kind = Kind::Null;
  std::int32_t integer = 0;
  std::string text;  // code page 1250
};

// One fetched row: the output message exactly as the statement's output metadata lays it out.
struct Row {
  std::vector<unsigned char> data;
  std::vector<std::string> blobs;  // texts of the blob fields, read while the transaction ran
};

}  // namespace

// The transaction calls transactionEnding before it ends, so a result never outlives it; openIn is
// non-null exactly while the query is registered there.
struct FbQuery::Impl : FbTransaction::Client {
  FbDatabase* database = nullptr;
  FbTransaction* transaction = nullptr;
  std::string sql;
  std::string sentSql;  // code page 1250, "?" markers
  std::vector<std::string> paramNames;
  std::vector<Param> params;

  Firebird::IStatement* statement = nullptr;
  // Compared with the database's current serial, so a statement from an earlier attachment counts
  // as unprepared even when the same address came back.
  unsigned long long preparedOn = 0;  // attachment serial; 0: not prepared
  Firebird::IMessageMetadata* output = nullptr;
  unsigned outputLength = 0;
  std::vector<FbField> fields;
  // Example: fields INTEGER, BLOB, VARCHAR, BLOB give {-1, 0, -1, 1}, and each Row then holds two
  // blob texts.
  std::vector<int> blobSlot;  // per field: index into Row::blobs, or -1
  // Upper-cased alias or field name to field index, so fieldIndex ignores case.
  std::unordered_map<std::string, int> names;

  // Open result.
  bool open = false;
  Firebird::IResultSet* cursor = nullptr;
  FbTransaction* openIn = nullptr;  // the transaction the result belongs to while it is open
  std::vector<Row> rows;
  // -1 means no current row; atEnd is set by next past the last row, which then stays current.
  int current = -1;
  bool atEnd = true;

  ~Impl() {
    closeResult();
    unprepare();
  }

  void transactionEnding() noexcept override { closeResult(); }

  void releaseCursor() noexcept {
    if (cursor) {
      Firebird::CheckStatusWrapper check(FbStatus::master()->getStatus());
      cursor->close(&check);
      // A successful close also frees the result set interface; only after a failed close is the
      // reference released here.
      if (check.getState() & Firebird::IStatus::STATE_ERRORS) cursor->release();
      check.dispose();
      cursor = nullptr;
    }
  }

  void closeResult() noexcept {
    releaseCursor();
    // Without this the transaction would call back into a result that is already gone.
    if (openIn) openIn->unregisterClient(this);
    openIn = nullptr;
    rows.clear();
    current = -1;
    atEnd = true;
    open = false;
  }

  void unprepare() noexcept {
    if (output) output->release();
    output = nullptr;
    // Freeing needs a live attachment; after a disconnect only the reference is dropped.
    FbStatus::freeStatement(statement, database && database->onAttachment(preparedOn));
    statement = nullptr;
    preparedOn = 0;
    fields.clear();
    blobSlot.clear();
    names.clear();
  }

  Firebird::IAttachment* liveAttachment() const {
    if (!database || !database->connected()) {
      throw FbError::usage(isc_bad_db_handle, "The query's database is not connected");
    }
    return database->attachment();
  }

  bool prepared() const { return statement && database && database->onAttachment(preparedOn); }

  void prepare() {
    if (prepared()) return;
    // Drops whatever an earlier attachment left behind before preparing anew.
    unprepare();
    Firebird::IAttachment* attachment = liveAttachment();
    FbStatus status(database);
    // Preparing reads metadata and needs a transaction: the query's own, or a short one of its own.
    std::unique_ptr<FbTransaction> own;
    Firebird::ITransaction* tra = nullptr;
    // A statement can be prepared before its transaction starts; the short transaction made for it
    // is committed as soon as the statement is prepared.
    if (transaction && transaction->active() && transaction->handle()) {
      tra = transaction->handle();
    } else {
      own = std::make_unique<FbTransaction>(database);
      own->start();
      tra = own->handle();
    }
    // 3 is the SQL dialect; fetching the metadata with the prepare saves further round trips.
    statement = attachment->prepare(&status, tra, static_cast<unsigned>(sentSql.size()), sentSql.c_str(), 3,
                                    Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    if (own) own->commit();
    preparedOn = database->attachmentSerial();
    output = statement->getOutputMetadata(&status);
    outputLength = output->getMessageLength(&status);
    fields = FbValue::describe(output);
    int slots = 0;
    for (const FbField& field : fields) blobSlot.push_back(field.type == SQL_BLOB ? slots++ : -1);
    // Aliases first, then field names; with a name twice the first field keeps it.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& name = pass == 0 ? fields[i].alias : fields[i].name;
        // emplace never overwrites, so an alias taken in the first pass wins over a field name
        // that repeats it, and of two equal names the lower index stays.
        if (!name.empty()) names.emplace(Text::upper(name), static_cast<int>(i));
      }
    }
  }

  // The input message: each parameter goes as the type it was given.
  Firebird::IMessageMetadata* buildInput(FbStatus& status, std::vector<unsigned char>& buffer) {
    // Without markers no input message is sent, and null goes to execute and openCursor.
    if (params.empty()) return nullptr;
    Firebird::IMetadataBuilder* builder =
        FbStatus::master()->getMetadataBuilder(&status, static_cast<unsigned>(params.size()));
    Firebird::IMessageMetadata* meta = nullptr;
    try {
      for (unsigned i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        if (p.kind == Param::Kind::Text) {
          // The odd type code (base + 1) marks the field nullable in the Firebird message layout,
          // which gives every parameter a null indicator.
          builder->setType(&status, i, SQL_VARYING + 1);
          // The length is at least 1, so an empty text still gets a field of non-zero size.
          builder->setLength(&status, i, static_cast<unsigned>(std::max<std::size_t>(p.text.size(), 1)));
          builder->setCharSet(&status, i, 127);  // the connection's character set
        } else {
          // NULL parameters are declared as integers too; only their null indicator matters.
          builder->setType(&status, i, SQL_LONG + 1);
          builder->setLength(&status, i, sizeof(ISC_LONG));
          builder->setScale(&status, i, 0);
        }
      }
      meta = builder->getMetadata(&status);
    } catch (...) {
      builder->release();
      throw;
    }
    // The builder is released on both paths; the metadata returned belongs to the caller, which
    // releases it after executing.
    builder->release();
    try {
      buffer.assign(meta->getMessageLength(&status), 0);
      for (unsigned i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        unsigned char* data = buffer.data() + meta->getOffset(&status, i);
        ISC_SHORT* null = reinterpret_cast<ISC_SHORT*>(buffer.data() + meta->getNullOffset(&status, i));
        *null = p.kind == Param::Kind::Null ? -1 : 0;
        if (p.kind == Param::Kind::Text) {
          // A VARCHAR field is its two-byte length followed by the bytes; setParamAsString keeps
          // texts within 32765 bytes, so the length fits.
          const ISC_USHORT length = static_cast<ISC_USHORT>(p.text.size());
          std::memcpy(data, &length, sizeof length);
          std::memcpy(data + sizeof length, p.text.data(), p.text.size());
        } else if (p.kind == Param::Kind::Integer) {
          const ISC_LONG value = p.integer;
          std::memcpy(data, &value, sizeof value);
        }
      }
    } catch (...) {
      meta->release();
      throw;
    }
    return meta;
  }

  void run() {
    // Any earlier result is dropped first, so reopening a query starts its rows anew.
    closeResult();
    prepare();
    FbTransaction& tra = FbTransaction::requireActive(transaction);
    FbStatus status(database);
    std::vector<unsigned char> inBuffer;
    Firebird::IMessageMetadata* input = buildInput(status, inBuffer);
    try {
      if (statement->getFlags(&status) & Firebird::IStatement::FLAG_HAS_CURSOR) {
        cursor = statement->openCursor(&status, tra.handle(), input, input ? inBuffer.data() : nullptr, output, 0);
      } else {
        // A statement without a cursor (EXECUTE PROCEDURE with outputs) gives at most one row.
        Row row;
        row.data.assign(outputLength, 0);
        statement->execute(&status, tra.handle(), input, input ? inBuffer.data() : nullptr, output,
                           row.data.data());
        if (!fields.empty()) {
          readBlobs(status, tra, row);
          rows.push_back(std::move(row));
        }
      }
    } catch (...) {
      // On failure the input metadata is released and the partial result closed, so no cursor
      // stays open and the transaction is not registered.
      if (input) input->release();
      closeResult();
      throw;
    }
    if (input) input->release();
    open = true;
    openIn = &tra;
    tra.registerClient(this);
    current = -1;
    atEnd = true;
    // One row is fetched right away, so an empty result is at its end as soon as it opens: current
    // stays -1 and eof() is true.
    if (!rows.empty() || fetchOne()) {
      current = 0;
      atEnd = false;
    }
  }

  // A blob id is only valid inside its transaction, so each blob is read whole at fetch time and
  // later reads come from the row.
  void readBlobs(FbStatus& status, FbTransaction& tra, Row& row) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (blobSlot[i] < 0) continue;
      // A NULL blob keeps an empty string in its slot.
      if (row.blobs.size() <= static_cast<std::size_t>(blobSlot[i])) row.blobs.resize(blobSlot[i] + 1);
      if (FbValue::isNull(fields[i], row.data.data())) continue;
      ISC_QUAD id;
      std::memcpy(&id, row.data.data() + fields[i].offset, sizeof id);
      Firebird::IBlob* blob = liveAttachment()->openBlob(&status, tra.handle(), &id, 0, nullptr);
      std::string text;
      try {
        // RESULT_SEGMENT is a segment only partly read, and more of it follows; any other result
        // ends the blob.
        char segment[32768];
        for (;;) {
          unsigned length = 0;
          const int result = blob->getSegment(&status, sizeof segment, segment, &length);
          if (result == Firebird::IStatus::RESULT_OK || result == Firebird::IStatus::RESULT_SEGMENT) {
            text.append(segment, length);
          } else {
            break;
          }
        }
        blob->close(&status);
      } catch (...) {
        blob->release();
        throw;
      }
      row.blobs[blobSlot[i]] = std::move(text);
    }
  }

  // Fetches the next row into the buffer; false (and the cursor closed) at the end of the result.
  bool fetchOne() {
    // No cursor means a single-row execute or a result whose end has already been reached.
    if (!cursor) return false;
    FbStatus status(database);
    Row row;
    row.data.assign(outputLength, 0);
    if (cursor->fetchNext(&status, row.data.data()) != Firebird::IStatus::RESULT_OK) {
      // The cursor is released at the end, so further calls return false without asking the
      // server.
      releaseCursor();
      return false;
    }
    readBlobs(status, *openIn, row);
    rows.push_back(std::move(row));
    return true;
  }

  void requireOpen(const char* what) const {
    if (!open) throw FbError::usage(isc_dsql_cursor_err, std::string(what) + ": the query is not open");
  }

  const FbField& field(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= fields.size()) {
      throw FbError::usage(isc_dsql_sqlda_err, "Field index " + std::to_string(index) + " out of range (" +
                                                   std::to_string(fields.size()) + " fields)");
    }
    return fields[index];
  }

  // The current row's value of the field, or nullptr when it is NULL or there is no current row.
  const unsigned char* value(const FbField& f) const {
    if (!open || current < 0) return nullptr;
    const unsigned char* data = rows[current].data.data();
    return FbValue::isNull(f, data) ? nullptr : data;
  }

  const std::string* blobText(int index) const {
    // Only called when value() found a current row, so rows[current] exists.
    return blobSlot[index] < 0 ? nullptr : &rows[current].blobs[blobSlot[index]];
  }

  Param& param(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= params.size()) {
      throw FbError::usage(isc_dsql_sqlda_err, "Parameter index " + std::to_string(index) + " out of range (" +
                                                   std::to_string(params.size()) + " parameters)");
    }
    return params[index];
  }
};

FbQuery::FbQuery() : impl_(std::make_unique<Impl>()) {}
FbQuery::~FbQuery() = default;

void FbQuery::setDatabase(FbDatabase* database) {
  // The same database again keeps the prepared statement and the open result.
  if (database == impl_->database) return;
  impl_->closeResult();
  impl_->unprepare();
  impl_->database = database;
}

void FbQuery::setTransaction(FbTransaction* transaction) {
  // A new transaction closes the result but keeps the statement prepared; the database comes from
  // the transaction only when none was set.
  if (transaction == impl_->transaction) return;
  impl_->closeResult();
  impl_->transaction = transaction;
  if (!impl_->database && transaction) impl_->database = transaction->defaultDatabase();
}

FbTransaction* FbQuery::transaction() const { return impl_->transaction; }

void FbQuery::setSQL(const std::string& sql) {
  if (sql == impl_->sql) {
    // The same statement again: it stays prepared, only its parameters start anew.
    impl_->closeResult();
    impl_->params.assign(impl_->paramNames.size(), Param{});
    return;
  }
  std::vector<std::string> names;
  const std::string translated = translateMarkers(sql, names);
  std::string sent = CodePage1250::fromUtf8(translated);
  // A character code page 1250 cannot hold fails the round trip and throws, rather than reaching
  // the server changed.
  if (CodePage1250::toUtf8(sent) != translated) throw FbError::transliteration("The statement");
  impl_->closeResult();
  impl_->unprepare();
  impl_->sql = sql;
  impl_->sentSql = std::move(sent);
  impl_->paramNames = std::move(names);
  impl_->params.assign(impl_->paramNames.size(), Param{});
}

const std::string& FbQuery::sql() const { return impl_->sql; }
bool FbQuery::prepared() const { return impl_->prepared(); }
int FbQuery::paramCount() const { return static_cast<int>(impl_->paramNames.size()); }

const std::string& FbQuery::paramName(int index) const {
  // Validates the index and throws when it is out of range.
  impl_->param(index);
  return impl_->paramNames[index];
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
  if (CodePage1250::toUtf8(converted) != value) {
    throw FbError::transliteration("Parameter " + std::to_string(index));
  }
  if (converted.size() > 32765) throw FbError::overflow("parameter " + std::to_string(index) + " is too long");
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

// Executes without opening a result: outputs go into a buffer that is thrown away, and the query
// stays closed.
void FbQuery::execSQL() {
  impl_->closeResult();
  impl_->prepare();
  FbTransaction& tra = FbTransaction::requireActive(impl_->transaction);
  FbStatus status(impl_->database);
  std::vector<unsigned char> inBuffer;
  Firebird::IMessageMetadata* input = impl_->buildInput(status, inBuffer);
  std::vector<unsigned char> outBuffer(impl_->outputLength, 0);
  try {
    impl_->statement->execute(&status, tra.handle(), input, input ? inBuffer.data() : nullptr,
                              impl_->fields.empty() ? nullptr : impl_->output,
                              impl_->fields.empty() ? nullptr : outBuffer.data());
  } catch (...) {
    if (input) input->release();
    throw;
  }
  if (input) input->release();
}

void FbQuery::close() { impl_->closeResult(); }

bool FbQuery::active() const { return impl_->open; }

void FbQuery::first() {
  impl_->requireOpen("first");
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
  // The next cached row is used first; only past the cache is one fetched from the cursor.
  if (static_cast<std::size_t>(impl_->current + 1) < impl_->rows.size() || impl_->fetchOne()) {
    ++impl_->current;
    impl_->atEnd = false;
  } else {
    impl_->atEnd = true;  // the last row stays current
  }
}

void FbQuery::last() {
  impl_->requireOpen("last");
  // Reads every remaining row into memory to reach the last.
  while (impl_->fetchOne()) {
  }
  if (impl_->rows.empty()) {
    impl_->current = -1;
    impl_->atEnd = true;
  } else {
    impl_->current = static_cast<int>(impl_->rows.size()) - 1;
    impl_->atEnd = false;
  }
}

// A closed query counts as at its end.
bool FbQuery::eof() const { return !impl_->open || impl_->atEnd; }
bool FbQuery::hasCurrentRow() const { return impl_->open && impl_->current >= 0; }
// One-based; 0 when closed and also when the result is empty.
int FbQuery::recNo() const { return impl_->open ? impl_->current + 1 : 0; }

int FbQuery::fieldIndex(const std::string& name) const {
  // Names are known only once prepared; before that, and for an unknown name, the answer is -1.
  const auto it = impl_->names.find(Text::upper(name));
  return it == impl_->names.end() ? -1 : it->second;
}

int FbQuery::fieldCount() const { return static_cast<int>(impl_->fields.size()); }

bool FbQuery::fieldIsNull(int index) const {
  const FbField& f = impl_->field(index);
  return impl_->value(f) == nullptr;
}

std::string FbQuery::fieldAsText(int index) const {
  const FbField& f = impl_->field(index);
  const unsigned char* data = impl_->value(f);
  if (!data) return std::string();
  return FbValue::asText(f, data, impl_->blobText(index));
}

double FbQuery::fieldAsDouble(int index) const {
  const FbField& f = impl_->field(index);
  const unsigned char* data = impl_->value(f);
  // A NULL value or no current row reads as 0, as fieldAsText gives an empty string.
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
