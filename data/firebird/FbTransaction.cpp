#include "data/firebird/FbTransaction.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "data/firebird/DbError.h"
#include "data/firebird/FbCallScope.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbConnectionLoss.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbStatus.h"

namespace brelunt {

// Transaction parameters: Firebird's defaults, as the classic components use them when none are
// given. A snapshot (concurrency) that may write and waits for locks: each transaction sees the data
// committed when it started, so a query re-opened after a commit sees what others committed since.
static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write, isc_tpb_wait};
// A read-only snapshot: sees the data committed when it started, for as long as it runs.
static const unsigned char kReadOnlyTpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read, isc_tpb_wait};

struct FbTransaction::Impl {
  FbDatabase* database = nullptr;
  FbDatabase* startedOn = nullptr;
  Firebird::ITransaction* handle = nullptr;
  std::vector<Client*> clients;
  Access access = Access::ReadWrite;
  FbTransaction* host = nullptr;
  bool joined = false;                 // active as a guest of host
  std::vector<FbTransaction*> guests;  // joined to this one while it runs

  void closeClients() noexcept {
    // A client unregisters itself while it closes, so work on a copy.
    const std::vector<Client*> copy = clients;
    for (Client* client : copy) client->transactionEnding();
    clients.clear();
  }

  // Guests close their queries and become inactive, before the handle they share goes.
  void endGuests() noexcept {
    const std::vector<FbTransaction*> copy = guests;
    for (FbTransaction* guest : copy) guest->impl_->leave();
    guests.clear();
  }

  void leave() noexcept {
    closeClients();
    joined = false;
    handle = nullptr;
    if (host) {
      std::vector<FbTransaction*>& list = host->impl_->guests;
      list.erase(std::remove(list.begin(), list.end(), owner), list.end());
    }
  }

  void ended() {
    handle = nullptr;
    if (startedOn) startedOn->unregisterTransaction(owner);
    startedOn = nullptr;
  }

  // On a lost connection (FbDatabase::lost) the transaction is only released: the server ends it
  // with the attachment, and asking it could wait for ever.
  bool onLostConnection() const { return startedOn && startedOn->lost(); }
  void abandon() {
    handle->release();
    ended();
  }

  FbTransaction* owner = nullptr;
  std::optional<unsigned> lockTimeout;

  // kTpb or kReadOnlyTpb, then the lock timeout when there is one (four octets, least significant first).
  std::vector<unsigned char> tpb() const {
    std::vector<unsigned char> block;
    if (access == Access::ReadOnly) {
      block.assign(std::begin(kReadOnlyTpb), std::end(kReadOnlyTpb));
    } else {
      block.assign(std::begin(kTpb), std::end(kTpb));
    }
    if (lockTimeout) {
      block.push_back(isc_tpb_lock_timeout);
      block.push_back(4);
      for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<unsigned char>(*lockTimeout >> shift));
    }
    return block;
  }
};

FbTransaction::FbTransaction(FbDatabase* defaultDatabase) : impl_(std::make_unique<Impl>()) {
  impl_->database = defaultDatabase;
  impl_->owner = this;
}

FbTransaction::~FbTransaction() {
  if (impl_->joined) impl_->leave();
  impl_->endGuests();
  if (!impl_->handle) return;
  impl_->closeClients();
  if (impl_->onLostConnection()) {
    impl_->abandon();
    return;
  }
  Firebird::CheckStatusWrapper check(FbClient::master()->getStatus());
  {
    const FbCallScope call(impl_->startedOn);
    impl_->handle->rollback(&check);
  }
  if (check.getState() & Firebird::IStatus::STATE_ERRORS) {
    if (FbConnectionLoss::isLoss(&check)) impl_->startedOn->markLost(DbError::fromStatus(&check));
    impl_->handle->release();
  }
  check.dispose();
  impl_->ended();
}

void FbTransaction::setDefaultDatabase(FbDatabase* database) { impl_->database = database; }
FbDatabase* FbTransaction::defaultDatabase() const { return impl_->database; }

void FbTransaction::setLockTimeout(std::optional<unsigned> seconds) { impl_->lockTimeout = seconds; }

void FbTransaction::setAccess(Access access) { impl_->access = access; }

void FbTransaction::setHost(FbTransaction* host) {
  if (host == impl_->host) return;
  if (impl_->handle) throw DbError::usage(isc_tra_state, "The transaction is active");
  impl_->host = host;
}

void FbTransaction::start() {
  if (impl_->handle) throw DbError::usage(isc_tra_state, "The transaction is already active");
  if (impl_->host) {
    FbTransaction& host = requireActive(impl_->host);
    impl_->handle = host.handle();
    impl_->joined = true;
    host.impl_->guests.push_back(this);
    return;
  }
  if (!impl_->database || !impl_->database->connected()) {
    throw DbError::usage(isc_bad_db_handle, "The transaction's database is not connected");
  }
  FbStatus status(impl_->database);
  const std::vector<unsigned char> tpb = impl_->tpb();
  impl_->handle =
      impl_->database->attachment()->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data());
  impl_->startedOn = impl_->database;
  impl_->startedOn->registerTransaction(this);
}

void FbTransaction::commit() {
  if (!impl_->handle) throw DbError::usage(isc_bad_trans_handle, "The transaction is not active");
  if (impl_->joined) return impl_->leave();
  impl_->endGuests();
  impl_->closeClients();
  if (impl_->onLostConnection()) {
    const DbError cause = impl_->startedOn->lossCause();
    impl_->abandon();
    throw cause;  // nothing was committed
  }
  FbStatus status(impl_->startedOn);
  try {
    impl_->handle->commit(&status);  // releases the handle when it succeeds
  } catch (const DbError&) {
    if (impl_->onLostConnection()) impl_->abandon();
    throw;
  }
  impl_->ended();
}

void FbTransaction::rollback() {
  if (!impl_->handle) throw DbError::usage(isc_bad_trans_handle, "The transaction is not active");
  if (impl_->joined) return impl_->leave();
  impl_->endGuests();
  impl_->closeClients();
  if (impl_->onLostConnection()) {
    impl_->abandon();
    return;
  }
  FbStatus status(impl_->startedOn);
  try {
    impl_->handle->rollback(&status);
  } catch (const DbError&) {
    if (!impl_->onLostConnection()) throw;
    // The connection went while rolling back: the server rolls the work back on its own.
    impl_->abandon();
    return;
  }
  impl_->ended();
}

bool FbTransaction::active() const { return impl_->handle != nullptr; }

Firebird::ITransaction* FbTransaction::handle() const { return impl_->handle; }

FbTransaction& FbTransaction::requireActive(FbTransaction* transaction) {
  if (!transaction || !transaction->active()) {
    throw DbError::usage(isc_bad_trans_handle, "invalid transaction handle (expecting explicit transaction start)");
  }
  return *transaction;
}

void FbTransaction::registerClient(Client* client) {
  if (std::find(impl_->clients.begin(), impl_->clients.end(), client) == impl_->clients.end()) {
    impl_->clients.push_back(client);
  }
}

void FbTransaction::unregisterClient(Client* client) {
  impl_->clients.erase(std::remove(impl_->clients.begin(), impl_->clients.end(), client), impl_->clients.end());
}

}  // namespace brelunt
