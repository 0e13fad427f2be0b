/*
 * Brackets a call with beginCall and endCall on its connection, and does neither when the pointer
 * is null.
 */
#include "data/firebird/FbCallScope.h"

#include "data/firebird/FbDatabase.h"

namespace brelunt {

FbCallScope::FbCallScope(FbDatabase* connection) noexcept : connection_(connection) {
  if (connection_) connection_->beginCall();
}

FbCallScope::~FbCallScope() {
  if (connection_) connection_->endCall();
}

}  // namespace brelunt
