/*
 * Turns a statement text with ":NAME" markers into the "?" form Firebird takes, prepares it on a
 * database's attachment and keeps the description of its result. The constructor translates and
 * converts the text once. prepare ties the statement to a database and to that database's
 * attachment serial, then describe fills the field list, the blob slots and the name index from
 * the output metadata. preparedOn checks both database and serial, so a statement is prepared
 * again once the database no longer reports the stored serial as its own. unprepare resets every
 * piece of prepared state to its unprepared value.
 */
#include "data/firebird/FbStatement.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cctype>

#include "data/firebird/DbError.h"
#include "data/firebird/FbCallScope.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbStatus.h"
#include "util/CodePage1250.h"
#include "util/Text.h"

namespace brelunt {

namespace {

// Casting to unsigned char keeps std::isalpha defined for the bytes above 127 that UTF-8 text
// contains; since a name must start with a letter or underscore, "a:1" or ":=" stays as written.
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
    // A literal or quoted name is copied through to the next quote of its kind, and an unclosed
    // one runs to the end, so a colon inside, as in 'a:b', never becomes a marker.
    if (c == '\'' || c == '"') {
      const std::size_t end = sql.find(c, i + 1);
      const std::size_t stop = (end == std::string::npos) ? n : end + 1;
      out.append(sql, i, stop - i);  // a doubled quote inside is just two literals in a row
      i = stop;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // The line comment is copied up to the newline, which the last branch then copies.
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = (end == std::string::npos) ? n : end;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      // An unclosed block comment takes the rest of the text.
      const std::size_t stop = (end == std::string::npos) ? n : end + 2;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == ':' && i + 1 < n && identStart(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && identPart(sql[j])) ++j;
      // Each occurrence is its own parameter in text order: "X = :ID OR Y = :ID" becomes "X = ? OR
      // Y = ?" with names ID, ID.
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

}  // namespace

FbStatement::FbStatement(const std::string& sql) : sql_(sql) {
  const std::string translated = translateMarkers(sql, paramNames_);
  sent_ = CodePage1250::fromUtf8(translated);
  // A character code page 1250 cannot hold comes back different from the round trip, so the text
  // is refused rather than sent altered.
  if (CodePage1250::toUtf8(sent_) != translated) throw DbError::transliteration("The statement");
}

FbStatement::~FbStatement() { unprepare(); }

bool FbStatement::preparedOn(const FbDatabase& database) const {
  return statement_ && database_ == &database && database.onAttachment(attachment_);
}

void FbStatement::prepare(FbDatabase& database, Firebird::ITransaction* transaction) {
  if (preparedOn(database)) return;
  // A prepared form on another database, or on an attachment that is no longer current, is dropped
  // before preparing anew.
  unprepare();
  if (!database.connected()) throw DbError::usage(isc_bad_db_handle, "The query's database is not connected");
  FbStatus status(&database);
  // Dialect 3; prefetching metadata lets describe read flags and output metadata without further
  // round trips.
  statement_ = database.attachment()->prepare(&status, transaction, static_cast<unsigned>(sent_.size()), sent_.c_str(),
                                              3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  // Set before describe, so that the unprepare in the catch knows the database and serial and can
  // free the statement on the server.
  database_ = &database;
  attachment_ = database.attachmentSerial();
  try {
    describe(status);
  } catch (...) {
    unprepare();  // a half-described statement would pass for prepared
    throw;
  }
}

void FbStatement::describe(FbStatus& status) {
  hasCursor_ = (statement_->getFlags(&status) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
  output_ = statement_->getOutputMetadata(&status);
  outputLength_ = output_->getMessageLength(&status);
  fields_ = FbValue::describe(output_);
  // Example: fields INTEGER, BLOB, VARCHAR, BLOB give slots -1, 0, -1, 1 and a blob count of 2.
  for (const FbField& field : fields_) blobSlot_.push_back(field.type == SQL_BLOB ? blobCount_++ : -1);
  // Aliases first, then field names; with a name twice the first field keeps it.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const std::string& name = pass == 0 ? fields_[i].alias : fields_[i].name;
      // emplace leaves an existing key alone, so a field's alias taken in the first pass wins over
      // the same name as another field's column name.
      if (!name.empty()) names_.emplace(Text::upper(name), static_cast<int>(i));
    }
  }
}

void FbStatement::unprepare() noexcept {
  if (output_) output_->release();
  output_ = nullptr;
  // Freeing needs a live attachment; after a disconnect only the reference is dropped.
  const bool alive = database_ && database_->onAttachment(attachment_);
  {
    const FbCallScope call(alive ? database_ : nullptr);
    FbClient::freeStatement(statement_, alive);
  }
  statement_ = nullptr;
  database_ = nullptr;
  attachment_ = 0;
  hasCursor_ = false;
  outputLength_ = 0;
  fields_.clear();
  blobSlot_.clear();
  blobCount_ = 0;
  names_.clear();
  // The cached lookups belong to the old field list, so they go with it.
  asked_.clear();
}

int FbStatement::fieldIndex(const std::string& name) const {
  // Keyed by the spelling the caller used, so each spelling is upper-cased once; a miss is kept as
  // -1 too.
  const auto asked = asked_.find(name);
  if (asked != asked_.end()) return asked->second;
  const auto it = names_.find(Text::upper(name));
  const int index = it == names_.end() ? -1 : it->second;
  asked_.emplace(name, index);
  return index;
}

}  // namespace brelunt
