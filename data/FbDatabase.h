#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace brelunt {

class FbStatementCache;
class FbTransaction;

// A connection to a Firebird database through libfbclient. The database name is handed over as
// given: a plain path opens the file with the embedded engine, "host:path" goes through a server.
class FbDatabase {
public:
  FbDatabase();
  ~FbDatabase();
  FbDatabase(const FbDatabase&) = delete;
  FbDatabase& operator=(const FbDatabase&) = delete;

  void setDatabaseName(const std::string& name);
  const std::string& databaseName() const;

  // Connection parameters as "name=value" lines: user_name, password, lc_ctype.
  void setParams(const std::vector<std::string>& params);
  const std::vector<std::string>& params() const;

  void connect();     // throws DbError
  void disconnect();  // ends open transactions with a rollback
  bool connected() const;

  // Creates the database named by databaseName() with the parameters and connects to it.
  void createDatabase(const std::string& defaultCharset = "WIN1250");

  Firebird::IAttachment* attachment() const;

  // Used by the layer: changes with every attachment made, so that a statement prepared on an
  // earlier attachment is prepared again (the same address may come back).
  unsigned long long attachmentSerial() const;
  // Whether the connection is open on the attachment of that serial, so that what was prepared on
  // it is still valid.
  bool onAttachment(unsigned long long serial) const;

  // Used by FbQuery: the prepared statements that no query holds, kept until the connection closes.
  FbStatementCache& statements();

  // Used by FbTransaction: the transactions active on this connection, which disconnect() rolls back.
  void registerTransaction(FbTransaction* transaction);
  void unregisterTransaction(FbTransaction* transaction);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt
