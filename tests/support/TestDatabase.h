#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/firebird/FbDatabase.h"

namespace brelunt::test {

// A fresh database made from db/schema.sql in a temporary folder, removed again at the end.
// Embedded: a plain path, opened by the embedded engine (no password checked).
// Server: created through the test server on 127.0.0.1 (BRELUNT_TEST_SERVER, BRELUNT_TEST_FB_PASSWORD);
// the file belongs to the server's user.
class TestDatabase {
public:
  enum class Mode { Embedded, Server };

  explicit TestDatabase(Mode mode = Mode::Embedded);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // True when the test server's address and password are set in the environment.
  static bool serverAvailable();
  static std::string serverPassword();

  const std::string& folder() const;                  // the temporary folder that holds the database file
  const std::string& path() const;                    // the database file
  std::string name() const;                           // what a connection is given: the path, or "127.0.0.1:" + path
  std::vector<std::string> connectionParams() const;  // user_name, password, lc_ctype=WIN1250

  // Runs statements separated by ";" (UTF-8 text) on the test's own connection and commits them.
  void exec(const std::string& script);

  // The test's own open connection (opened on first use).
  FbDatabase& connection();
  // Closes the test's own connection, so that another process can open an embedded file.
  void disconnect();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt::test
