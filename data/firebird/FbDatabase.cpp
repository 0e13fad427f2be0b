#include "data/firebird/FbDatabase.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <string.h>

#include <algorithm>
#include <optional>

#include "data/firebird/DbError.h"
#include "data/firebird/FbCallScope.h"
#include "data/firebird/FbCallWatchdog.h"
#include "data/firebird/FbClient.h"
#include "data/firebird/FbConnectGuard.h"
#include "data/firebird/FbDisposable.h"
#include "data/firebird/FbRef.h"
#include "data/firebird/FbStatementCache.h"
#include "data/firebird/FbStatus.h"
#include "data/firebird/FbTransaction.h"
#include "util/Text.h"
#include "util/WipeOnExit.h"

namespace brelunt {

namespace {

// The error of a call that the connection's watcher cut; none for a call it left to end on its own.
std::optional<DbError> cutError(FbCallWatchdog::Cut cut, const FbCallWatchdog& watchdog) {
  switch (cut) {
    case FbCallWatchdog::Cut::TimeLimit:
      return DbError::noAnswer(watchdog.cutAfter());
    case FbCallWatchdog::Cut::Signal:
      return DbError::cutAfterSignal();
    case FbCallWatchdog::Cut::Cancelled:
    case FbCallWatchdog::Cut::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

struct FbDatabase::Impl {
  std::string name;
  std::vector<std::string> params;
  std::optional<std::chrono::seconds> connectTimeout;
  Firebird::IAttachment* attachment = nullptr;
  std::vector<FbTransaction*> transactions;
  unsigned long long serial = 0;
  FbStatementCache statements;
  std::optional<DbError> lostBy;
  FbCallWatchdog watchdog{kDefaultCallLimit};

  // The connection parameters as a database parameter block. Its strings are the program's UTF-8
  // texts, unchanged: the server compares user names and passwords in UTF-8. isc_dpb_utf8_filename
  // tells the client library so; without it the library converts them, and the database name, from
  // the character set of the process's locale, which fails for every letter beyond ASCII in the "C"
  // locale and for every text that is not UTF-8 in a UTF-8 locale. With it the library still converts
  // the database name to the locale's character set for its own use: a name with letters beyond
  // ASCII needs a UTF-8 locale either way.
  FbDisposable<Firebird::IXpbBuilder> buildDpb(FbStatus& status, const std::string* defaultCharset) const {
    FbDisposable<Firebird::IXpbBuilder> dpb(
        FbClient::util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    dpb->insertTag(&status, isc_dpb_utf8_filename);
    for (const std::string& line : params) {
      const std::size_t eq = line.find('=');
      const std::string key = Text::upper(Text::trim(line.substr(0, eq)));
      if (key.empty() && eq == std::string::npos) continue;  // a blank line
      if (eq == std::string::npos) {
        throw DbError::usage(isc_bad_dpb_form, "Connection parameter without a value: \"" + line + "\"");
      }
      // The copy is wiped: it may be the password.
      std::string value = line.substr(eq + 1);
      WipeOnExit wipeValue(value);
      if (key == "USER_NAME") {
        dpb->insertString(&status, isc_dpb_user_name, value.c_str());
      } else if (key == "PASSWORD") {
        dpb->insertString(&status, isc_dpb_password, value.c_str());
      } else if (key == "LC_CTYPE") {
        dpb->insertString(&status, isc_dpb_lc_ctype, value.c_str());
      } else if (key == "SQL_ROLE_NAME") {
        dpb->insertString(&status, isc_dpb_sql_role_name, value.c_str());
      } else {
        throw DbError::usage(isc_bad_dpb_form, "Unknown connection parameter: \"" + line + "\"");
      }
    }
    if (connectTimeout) dpb->insertInt(&status, isc_dpb_connect_timeout, static_cast<int>(connectTimeout->count()));
    if (defaultCharset) {
      dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
      dpb->insertString(&status, isc_dpb_set_db_charset, defaultCharset->c_str());
    }
    return dpb;
  }

  void open(const std::string* defaultCharset) {
    if (attachment) return;
    // However the attempt ends, the password is wiped from the parameters and the block.
    struct WipePassword {
      Impl& impl;
      ~WipePassword() { impl.wipePassword(); }
    } wipeParams{*this};
    FbStatus status;
    const FbDisposable<Firebird::IXpbBuilder> dpb = buildDpb(status, defaultCharset);
    const FbRef<Firebird::IProvider> provider(FbClient::master()->getDispatcher());
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char* buffer = dpb->getBuffer(&status);
    // The builder's own storage, which it hands out read-only.
    struct WipeBlock {
      const unsigned char* buffer;
      unsigned length;
      ~WipeBlock() { explicit_bzero(const_cast<unsigned char*>(buffer), length); }
    } wipeDpb{buffer, length};
    {
      const FbConnectGuard guard(connectTimeout.value_or(FbClient::connectTimeout()));
      try {
        attachment = defaultCharset ? provider->createDatabase(&status, name.c_str(), length, buffer)
                                    : provider->attachDatabase(&status, name.c_str(), length, buffer);
      } catch (const DbError&) {
        if (guard.gaveUp()) throw DbError::noAnswer(guard.limit());
        throw;
      }
    }
    ++serial;
    try {
      watchdog.start(attachment);
    } catch (const std::exception&) {
      // Without its watcher the connection is not used: a call could wait for ever.
      Firebird::CheckStatusWrapper check(FbClient::master()->getStatus());
      attachment->detach(&check);
      if (check.getState() & Firebird::IStatus::STATE_ERRORS) attachment->release();
      check.dispose();
      attachment = nullptr;
      throw;
    }
  }

  // Leaves "password=" of the parameters without its value.
  void wipePassword() noexcept {
    for (std::string& line : params) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos || Text::upper(Text::trim(line.substr(0, eq))) != "PASSWORD") continue;
      explicit_bzero(line.data() + eq + 1, line.size() - eq - 1);
      line.resize(eq + 1);
    }
  }

  ~Impl() { wipePassword(); }
};

FbDatabase::FbDatabase() : impl_(std::make_unique<Impl>()) {}

FbDatabase::~FbDatabase() {
  try {
    disconnect();
  } catch (const DbError&) {
    // The attachment is released in any case; a failing detach cannot be reported from here.
  }
}

void FbDatabase::setDatabaseName(const std::string& name) { impl_->name = name; }
const std::string& FbDatabase::databaseName() const { return impl_->name; }

void FbDatabase::setParams(std::vector<std::string> params) {
  impl_->wipePassword();
  impl_->params = std::move(params);
}
const std::vector<std::string>& FbDatabase::params() const { return impl_->params; }

void FbDatabase::setConnectTimeout(std::optional<std::chrono::seconds> timeout) { impl_->connectTimeout = timeout; }

void FbDatabase::connect() { impl_->open(nullptr); }

void FbDatabase::createDatabase(const std::string& defaultCharset) {
  if (impl_->attachment) {
    throw DbError::usage(isc_bad_db_handle, "createDatabase: the connection is already open");
  }
  impl_->open(&defaultCharset);
}

void FbDatabase::disconnect() {
  if (!impl_->attachment) return;
  // Rolling back unregisters the transaction, so work on a copy. On a lost connection the rollback
  // only releases the transaction.
  const std::vector<FbTransaction*> transactions = impl_->transactions;
  for (FbTransaction* transaction : transactions) {
    if (transaction->active()) {
      try {
        transaction->rollback();
      } catch (const DbError&) {
        // The detach below ends the transaction as well.
      }
    }
  }
  impl_->transactions.clear();
  impl_->statements.clear();  // freed while the attachment is there
  Firebird::IAttachment* attachment = impl_->attachment;
  impl_->attachment = nullptr;
  if (impl_->lostBy) {
    // The server has nothing left to detach from, and asking it could wait for ever.
    impl_->lostBy.reset();
    impl_->watchdog.stop();
    attachment->release();
    return;
  }
  Firebird::CheckStatusWrapper check(FbClient::master()->getStatus());
  {
    const FbCallScope call(this);
    attachment->detach(&check);
  }
  // The watcher holds a reference of its own: the attachment stays valid for it until it has stopped.
  impl_->watchdog.stop();
  if (check.getState() & Firebird::IStatus::STATE_ERRORS) {
    DbError error = DbError::fromStatus(&check);
    attachment->release();
    check.dispose();
    throw error;
  }
  check.dispose();
}

bool FbDatabase::connected() const { return impl_->attachment != nullptr; }

void FbDatabase::markLost(const DbError& cause) noexcept {
  if (!impl_->attachment || impl_->lostBy) return;
  impl_->lostBy = cause;
  // Closes the client side of the connection without a word to the server, so that whatever the
  // client library still sends on it fails at once instead of waiting for an answer.
  Firebird::CheckStatusWrapper check(FbClient::master()->getStatus());
  impl_->attachment->cancelOperation(&check, fb_cancel_abort);
  check.dispose();
}

void FbDatabase::setCallLimit(std::chrono::milliseconds limit) { impl_->watchdog.setLimit(limit); }

void FbDatabase::setCallDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  impl_->watchdog.setDeadline(deadline);
}

std::int64_t FbDatabase::attachmentId() {
  if (!impl_->attachment || impl_->lostBy) {
    throw DbError::usage(isc_bad_db_handle, "attachmentId: the connection is not open");
  }
  const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
  unsigned char answer[32] = {};
  {
    FbStatus status(this);
    impl_->attachment->getInfo(&status, sizeof items, items, sizeof answer, answer);
  }
  // The item, a two-byte length, then the number in that many bytes, least significant first.
  const std::size_t length = answer[1] | static_cast<std::size_t>(answer[2]) << 8;
  if (answer[0] != isc_info_attachment_id || length == 0 || length > 8) {
    throw DbError::usage(isc_random, "attachmentId: the server gave no attachment number");
  }
  std::uint64_t value = 0;
  for (std::size_t i = length; i > 0; --i) value = value << 8 | answer[2 + i];
  return static_cast<std::int64_t>(value);
}

std::chrono::milliseconds FbDatabase::callLimit() const { return impl_->watchdog.limit(); }

void FbDatabase::beginCall() noexcept { impl_->watchdog.begin(); }

void FbDatabase::endCall() noexcept {
  if (std::optional<DbError> error = cutError(impl_->watchdog.end(), impl_->watchdog)) markLost(*error);
}

DbError FbDatabase::callFailed(DbError error, bool connectionLoss) {
  if (std::optional<DbError> cut = cutError(impl_->watchdog.cut(), impl_->watchdog)) {
    error = std::move(*cut);
  } else if (!connectionLoss) {
    return error;
  }
  markLost(error);
  return error;
}

bool FbDatabase::lost() const { return impl_->lostBy.has_value(); }

const DbError& FbDatabase::lossCause() const {
  if (!impl_->lostBy) throw DbError::usage(isc_bad_db_handle, "lossCause: the connection is not lost");
  return *impl_->lostBy;
}

Firebird::IAttachment* FbDatabase::attachment() const { return impl_->attachment; }

FbStatementCache& FbDatabase::statements() { return impl_->statements; }

unsigned long long FbDatabase::attachmentSerial() const { return impl_->serial; }

bool FbDatabase::onAttachment(unsigned long long serial) const {
  return connected() && !lost() && impl_->serial == serial;
}

void FbDatabase::registerTransaction(FbTransaction* transaction) {
  if (std::find(impl_->transactions.begin(), impl_->transactions.end(), transaction) == impl_->transactions.end()) {
    impl_->transactions.push_back(transaction);
  }
}

void FbDatabase::unregisterTransaction(FbTransaction* transaction) {
  impl_->transactions.erase(std::remove(impl_->transactions.begin(), impl_->transactions.end(), transaction),
                            impl_->transactions.end());
}

}  // namespace brelunt
