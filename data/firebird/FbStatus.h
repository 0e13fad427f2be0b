#pragma once

#include <firebird/Interface.h>

#include "data/firebird/FbCallScope.h"

namespace brelunt {

class FbDatabase;

// The status object handed to libfbclient's interfaces. Every call made with it throws a DbError
// (SQLCODE, first error code, formatted text) as soon as Firebird reports an error, so callers
// never test a status themselves. Given the connection the calls go to, the calls made while it lives
// are watched (FbCallScope), and an error that says the connection is gone (FbConnectionLoss), or a
// call that the connection's watcher cut, marks it lost before the DbError is thrown.
class FbStatus : public Firebird::BaseStatusWrapper<FbStatus> {
public:
  explicit FbStatus(FbDatabase* connection = nullptr);
  ~FbStatus();
  FbStatus(const FbStatus&) = delete;
  FbStatus& operator=(const FbStatus&) = delete;

  // Called by the interfaces' wrappers after each call.
  static void checkException(FbStatus* status);

private:
  FbDatabase* connection_;
  FbCallScope call_;
};

}  // namespace brelunt
