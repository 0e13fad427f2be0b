#include "data/firebird/FbStatus.h"

#include "data/firebird/DbError.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbConnectionLoss.h"
#include "data/firebird/FbDatabase.h"

namespace brelunt {

FbStatus::FbStatus(FbDatabase* connection)
    : BaseStatusWrapper(FbClient::master()->getStatus()), connection_(connection) {}

FbStatus::~FbStatus() { status->dispose(); }

void FbStatus::checkException(FbStatus* s) {
  if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) {
    DbError error = DbError::fromStatus(s->status);
    if (s->connection_ && FbConnectionLoss::isLoss(s->status)) s->connection_->markLost(error);
    s->clearException();
    throw error;
  }
}

}  // namespace brelunt
