/*
 * Wraps a status from the master interface and turns any error it reports into a thrown DbError,
 * passed through the connection when one was given.
 */
#include "data/firebird/FbStatus.h"

#include "data/firebird/DbError.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbConnectionLoss.h"
#include "data/firebird/FbDatabase.h"

namespace brelunt {

FbStatus::FbStatus(FbDatabase* connection)
    : BaseStatusWrapper(FbClient::master()->getStatus()), connection_(connection), call_(connection) {}

FbStatus::~FbStatus() { status->dispose(); }

void FbStatus::checkException(FbStatus* s) {
  if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) {
    // The error and the loss test read the status before clearException empties it.
    DbError error = DbError::fromStatus(s->status);
    const bool loss = FbConnectionLoss::isLoss(s->status);
    s->clearException();
    if (s->connection_) throw s->connection_->callFailed(std::move(error), loss);
    throw error;
  }
}

}  // namespace brelunt
