#pragma once

#include <firebird/Interface.h>

namespace brelunt {

class FbDatabase;

// The status object handed to libfbclient's interfaces. Every call made with it throws a DbError
// (SQLCODE, first error code, formatted text) as soon as Firebird reports an error, so callers
// never test a status themselves. Given the connection the call goes to, an error that says the
// connection is gone (FbConnectionLoss) marks it lost before the DbError is thrown.
class FbStatus : public Firebird::BaseStatusWrapper<FbStatus> {
public:
  explicit FbStatus(FbDatabase* connection = nullptr);
  ~FbStatus();
  FbStatus(const FbStatus&) = delete;
  FbStatus& operator=(const FbStatus&) = delete;

  // Called by the interfaces' wrappers after each call.
  static void checkException(FbStatus* status);

  // The entry points of the client library (FbClientLibrary: loaded on first use, DbError when missing).
  static Firebird::IMaster* master();
  static Firebird::IUtil* util();

  // Frees a prepared statement on the server while its attachment is alive; otherwise (or when
  // freeing fails) only drops the reference. Never throws.
  static void freeStatement(Firebird::IStatement* statement, bool attachmentAlive) noexcept;

private:
  FbDatabase* connection_;
};

}  // namespace brelunt
