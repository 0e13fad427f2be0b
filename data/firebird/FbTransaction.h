#pragma once

#include <memory>
#include <optional>

namespace Firebird {
class ITransaction;
}

namespace brelunt {

class FbDatabase;

// A transaction on one connection; several may be active on one connection at once.
class FbTransaction {
public:
  explicit FbTransaction(FbDatabase* defaultDatabase = nullptr);
  ~FbTransaction();  // rolls back when still active
  FbTransaction(const FbTransaction&) = delete;
  FbTransaction& operator=(const FbTransaction&) = delete;

  void setDefaultDatabase(FbDatabase* database);
  FbDatabase* defaultDatabase() const;

  // What the next start() asks for: a snapshot that may write (the default) or a read-only one.
  enum class Access { ReadWrite, ReadOnly };
  void setAccess(Access access);

  // How long a statement of this transaction waits for a row that another transaction holds before
  // it fails (isc_lock_timeout); none: as long as it takes. Applies from the next start().
  void setLockTimeout(std::optional<unsigned> seconds);

  // A transaction with a host runs in the host's transaction: start() joins the active host, and
  // commit() or rollback() close this transaction's queries and leave the host running, so that
  // each opening of a query sees the host's snapshot. When the host ends, its guests end with it.
  // nullptr: a transaction of its own again (only while not active).
  void setHost(FbTransaction* host);

  void start();  // throws DbError when already active or not connected
  // On a lost connection (FbDatabase::lost) neither calls the server: the transaction is released,
  // a commit then throws the error that lost the connection, and a rollback returns normally (the
  // server ends the work of an ended attachment itself).
  void commit();
  void rollback();
  bool active() const;

  Firebird::ITransaction* handle() const;

  // The transaction a statement runs in: DbError unless it is given and active.
  static FbTransaction& requireActive(FbTransaction* transaction);

  // Used by FbQuery: a query that is open in this transaction. Before the transaction ends (commit,
  // rollback, destruction, disconnect) it calls transactionEnding() of each one, which closes the
  // query, as the classic dataset components close their datasets on commit.
  class Client {
  public:
    virtual void transactionEnding() noexcept = 0;

  protected:
    ~Client() = default;
  };
  void registerClient(Client* client);
  void unregisterClient(Client* client);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt
