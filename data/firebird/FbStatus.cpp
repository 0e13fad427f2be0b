#include "data/firebird/FbStatus.h"

#include "data/firebird/FbClientLibrary.h"
#include "data/firebird/FbConnectionLoss.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbError.h"

namespace brelunt {

FbStatus::FbStatus(FbDatabase* connection) : BaseStatusWrapper(master()->getStatus()), connection_(connection) {}

FbStatus::~FbStatus() { status->dispose(); }

void FbStatus::checkException(FbStatus* s) {
  if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) {
    DbError error = FbError::fromStatus(s->status);
    if (s->connection_ && FbConnectionLoss::isLoss(s->status)) s->connection_->markLost(error);
    s->clearException();
    throw error;
  }
}

Firebird::IMaster* FbStatus::master() { return FbClientLibrary::master(); }

Firebird::IUtil* FbStatus::util() { return FbClientLibrary::util(); }

void FbStatus::freeStatement(Firebird::IStatement* statement, bool attachmentAlive) noexcept {
  if (statement == nullptr) return;
  if (!attachmentAlive) {
    statement->release();
    return;
  }
  Firebird::CheckStatusWrapper check(master()->getStatus());
  statement->free(&check);
  if (check.getState() & Firebird::IStatus::STATE_ERRORS) statement->release();
  check.dispose();
}

}  // namespace brelunt
