/*
 * Splits an SQL script into statements and runs them one by one on a connected database. split
 * scans the text once. It keeps quoted text and block comments whole, drops line comments, and
 * cuts at the current terminator, which a SET TERM statement replaces. run sends each statement in
 * code page 1250, each in its own transaction committed before the next one starts, and runFile
 * hands a file's text to run.
 */
#include "db/SchemaScript.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <sstream>
#include <stdexcept>

#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbStatus.h"
#include "data/firebird/FbTransaction.h"
#include "util/CodePage1250.h"
#include "util/FileIo.h"
#include "util/Text.h"

namespace brelunt {

namespace {

// "SET TERM x": the new terminator, or "" when the statement is no such command.
std::string setTermArgument(const std::string& statement) {
  // Only exactly three words qualify: with ";" as terminator, "SET TERM ^ ;" reaches here as "SET
  // TERM ^" and gives "^", and later "SET TERM ;^" reaches here as "SET TERM ;" and gives ";".
  std::istringstream words(statement);
  std::string set, term, argument, extra;
  words >> set >> term >> argument;
  if (Text::upper(set) != "SET" || Text::upper(term) != "TERM" || argument.empty() || (words >> extra)) {
    return std::string();
  }
  return argument;
}

}  // namespace

std::vector<std::string> SchemaScript::split(const std::string& script) {
  std::vector<std::string> statements;
  std::string terminator = ";";
  std::string current;
  std::size_t i = 0;
  const std::size_t n = script.size();

  // An empty text, such as two terminators in a row or only a dropped comment, yields nothing, and
  // a SET TERM statement only switches the terminator and is never returned.
  auto finish = [&]() {
    const std::string statement = Text::trim(current);
    current.clear();
    if (statement.empty()) return;
    const std::string newTerminator = setTermArgument(statement);
    if (!newTerminator.empty()) {
      terminator = newTerminator;
    } else {
      statements.push_back(statement);
    }
  };

  while (i < n) {
    const char c = script[i];
    // Quoted text is copied whole up to the next quote of the same kind, so a terminator or
    // comment mark inside it never ends the statement.
    if (c == '\'' || c == '"') {
      // A doubled quote inside a literal reads as the end of one literal and the start of the next.
      const std::size_t end = script.find(c, i + 1);
      if (end == std::string::npos) {
        throw std::runtime_error("SQL script: a quoted text that starts at offset " + std::to_string(i) +
                                 " has no end");
      }
      current.append(script, i, end + 1 - i);
      i = end + 1;
    } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      const std::size_t end = script.find('\n', i);
      i = (end == std::string::npos) ? n : end;  // the comment is dropped, its line end kept
    } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      const std::size_t end = script.find("*/", i + 2);
      if (end == std::string::npos) {
        throw std::runtime_error("SQL script: a comment that starts at offset " + std::to_string(i) + " has no end");
      }
      // A block comment stays in the statement text, and only its end mark is searched for, so
      // comments do not nest.
      current.append(script, i, end + 2 - i);
      i = end + 2;
    } else if (script.compare(i, terminator.size(), terminator) == 0) {
      i += terminator.size();  // before finish(), which may set another terminator
      finish();
    } else {
      current.push_back(c);
      ++i;
    }
  }
  finish();  // a statement after the last terminator
  return statements;
}

void SchemaScript::run(FbDatabase& database, const std::string& script) {
  // The whole script is split before anything runs, so an unterminated quote or comment stops the
  // script before any statement is sent.
  const std::vector<std::string> statements = split(script);
  if (!database.connected()) throw DbError::usage(isc_bad_db_handle, "The script's database is not connected");
  for (const std::string& statement : statements) {
    // A statement whose text does not come back unchanged from code page 1250 holds a character
    // that page lacks, and it is not sent.
    const std::string sent = CodePage1250::fromUtf8(statement);
    if (CodePage1250::toUtf8(sent) != statement) throw DbError::transliteration("A statement of the script");
    // One transaction per statement, committed at once, so statements before a failing one stay
    // committed.
    FbTransaction transaction(&database);
    transaction.start();
    FbStatus status;
    try {
      // The 3 is the SQL dialect, and the transaction handle that execute returns is not used.
      Firebird::ITransaction* handle =
          database.attachment()->execute(&status, transaction.handle(), static_cast<unsigned>(sent.size()),
                                         sent.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
      (void)handle;
    } catch (const DbError& error) {
      // The error keeps its codes, and its text gains the first 200 characters of the statement so
      // the failing one can be found.
      throw DbError(error.sqlCode(), error.errorCode(),
                    std::string(error.what()) + "\nStatement: " + statement.substr(0, 200));
    }
    transaction.commit();
  }
}

void SchemaScript::runFile(FbDatabase& database, const std::string& path) { run(database, FileIo::read(path)); }

}  // namespace brelunt
