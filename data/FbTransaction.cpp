#include "data/FbTransaction.h"

#include <ibase.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "data/DbError.h"
#include "data/FbConnectionLoss.h"
#include "data/FbDatabase.h"
#include "data/FbError.h"
#include "data/FbStatus.h"

namespace brelunt {

// Transaction parameters: Firebird's defaults, as the classic components use them when none are
// given. A snapshot (concurrency) that may write and waits for locks: each transaction sees the data
// committed when it started, so a query re-opened after a commit sees what others committed since.
static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write, isc_tpb_wait};

struct FbTransaction::Impl {
  FbDatabase* database = nullptr;
  FbDatabase* startedOn = nullptr;
  Firebird::ITransaction* handle = nullptr;
  std::vector<Client*> clients;

  void closeClients() noexcept {
    // A client unregisters itself while it closes, so work on a copy.
    const std::vector<Client*> copy = clients;
    for (Client* client : copy) client->transactionEnding();
    clients.clear();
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

  // kTpb, then the lock timeout when there is one (four octets, least significant first).
  std::vector<unsigned char> tpb() const {
    std::vector<unsigned char> block(std::begin(kTpb), std::end(kTpb));
    if (lockTimeout) {
      block.insert(block.end(), {isc_tpb_lock_timeout, 4});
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
  if (!impl_->handle) return;
  impl_->closeClients();
  if (impl_->onLostConnection()) {
    impl_->abandon();
    return;
  }
  Firebird::CheckStatusWrapper check(FbStatus::master()->getStatus());
  impl_->handle->rollback(&check);
  if (check.getState() & Firebird::IStatus::STATE_ERRORS) {
    if (FbConnectionLoss::isLoss(&check)) impl_->startedOn->markLost(FbError::fromStatus(&check));
    impl_->handle->release();
  }
  check.dispose();
  impl_->ended();
}

void FbTransaction::setDefaultDatabase(FbDatabase* database) { impl_->database = database; }

void FbTransaction::setLockTimeout(std::optional<unsigned> seconds) { impl_->lockTimeout = seconds; }
FbDatabase* FbTransaction::defaultDatabase() const { return impl_->database; }

void FbTransaction::start() {
  if (impl_->handle) throw FbError::usage(isc_tra_state, "The transaction is already active");
  if (!impl_->database || !impl_->database->connected()) {
    throw FbError::usage(isc_bad_db_handle, "The transaction's database is not connected");
  }
  FbStatus status(impl_->database);
  const std::vector<unsigned char> tpb = impl_->tpb();
  impl_->handle =
      impl_->database->attachment()->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data());
  impl_->startedOn = impl_->database;
  impl_->startedOn->registerTransaction(this);
}

void FbTransaction::commit() {
  if (!impl_->handle) throw FbError::usage(isc_bad_trans_handle, "The transaction is not active");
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
  if (!impl_->handle) throw FbError::usage(isc_bad_trans_handle, "The transaction is not active");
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
    throw FbError::usage(isc_bad_trans_handle, "invalid transaction handle (expecting explicit transaction start)");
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
