#pragma once

#include <memory>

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

  void start();     // throws DbError when already active or not connected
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
