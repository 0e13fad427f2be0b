#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace brelunt {

class DbError;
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

  // Connection parameters as "name=value" lines: user_name, password, lc_ctype. The password is
  // used for one attempt: as soon as the attachment is made or has failed, its value is wiped here
  // and in every copy the layer made ("password=" stays), so a new attempt needs setParams again.
  // Pass the parameters by moving them in, so that no other copy stays behind.
  void setParams(std::vector<std::string> params);
  const std::vector<std::string>& params() const;

  // How long connecting may take; none: the client library's ConnectionTimeout (firebird.conf, 180 s
  // unless set there). The whole connect is bounded by it (FbConnectGuard), not only the server's
  // first answer, which is all the library's own timeout covers. Applies from the next connect().
  void setConnectTimeout(std::optional<std::chrono::seconds> timeout);

  void connect();     // throws DbError
  void disconnect();  // ends open transactions with a rollback; on a lost connection only releases
  bool connected() const;

  // A connection is lost once a call on it reported the network gone or the attachment ended
  // (FbConnectionLoss). The layer then closes the client side of the connection at once, and makes
  // no further call to the server on it: transactions and statements are only released, a commit
  // throws the error that lost the connection, and disconnect() does not throw. Stays lost until
  // disconnect().
  void markLost(const DbError& cause) noexcept;
  bool lost() const;
  // The error that lost the connection; only while lost().
  const DbError& lossCause() const;

  // Every call into the client library on an open connection is watched from a thread of the
  // connection's own (FbCallWatchdog): a call that has not returned within the limit closes the
  // connection on the client side, and the connection is then lost; after SIGTERM or SIGINT the call
  // in progress is cancelled at once, and closed the same way if it still runs two seconds later.
  // Connecting is bounded by the connect timeout instead (setConnectTimeout, FbConnectGuard).
  static constexpr std::chrono::milliseconds kDefaultCallLimit{60000};
  void setCallLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds callLimit() const;
  // A moment after which no call on the connection may run, whatever the limit; none: the limit
  // alone. Kept over a new connect.
  void setCallDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);

  // The server's number of the attachment (MON$ATTACHMENT_ID, CURRENT_CONNECTION); asks the server.
  std::int64_t attachmentId();

  // Used by the layer (FbCallScope): a call on this connection begins and ends. A call that the
  // watcher cut marks the connection lost when it ends.
  void beginCall() noexcept;
  void endCall() noexcept;
  // Used by FbStatus when a call on this connection failed: marks the connection lost where the error
  // says so or the watcher cut the call, and gives the error to throw.
  DbError callFailed(DbError error, bool connectionLoss);

  // Creates the database named by databaseName() with the parameters and connects to it.
  void createDatabase(const std::string& defaultCharset = "WIN1250");

  Firebird::IAttachment* attachment() const;

  // Used by the layer: changes with every attachment made, so that a statement prepared on an
  // earlier attachment is prepared again (the same address may come back).
  unsigned long long attachmentSerial() const;
  // Whether the connection is open, not lost, and on the attachment of that serial, so that what
  // was prepared on it is still valid.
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
