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

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt
