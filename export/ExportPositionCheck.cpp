#include "export/ExportPositionCheck.h"

#include <ibase.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <string>

#include "data/TDataModuleTervol.h"
#include "data/firebird/DbError.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"
#include "util/TerminationSignal.h"

namespace brelunt {

namespace {

using Clock = std::chrono::steady_clock;
using Dm = TDataModuleTervol;

// Locks the row as it is fetched: waits while another transaction holds it, and fails with an update
// conflict when one changed it after this transaction started.
const char* const kLockedRead = "SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR WITH LOCK;";

// Before a new connection after a failed one: a server that refuses at once is not asked again and
// again.
constexpr std::chrono::milliseconds kRetryPause{1000};

// What Firebird answers a row lock that waited for another transaction in vain: the deadlock code
// first, with the update conflict or the lock timeout after it.
bool rowHeld(const DbError& error) {
  static constexpr std::array<long, 4> kCodes{isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout};
  return std::find(kCodes.begin(), kCodes.end(), error.errorCode()) != kCodes.end();
}

// The time left, as a wait of whole seconds between one and most.
std::chrono::seconds within(Clock::duration left, std::chrono::seconds most) {
  return std::clamp(std::chrono::ceil<std::chrono::seconds>(left), std::chrono::seconds(1), most);
}

// Waits for the time given, or until a termination signal arrives.
void pause(Clock::duration length) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(length).count();
  if (ms <= 0) return;
  pollfd signal{TerminationSignal::notifier(), POLLIN, 0};
  ::poll(&signal, signal.fd >= 0 ? 1 : 0, static_cast<int>(ms));
}

}  // namespace

ExportPositionCheck::Outcome ExportPositionCheck::Run(const ExportPosition& passed, Clock::time_point deadline) {
  for (;;) {
    TerminationSignal::throwIfReceived();
    const Clock::time_point attempt = Clock::now();
    if (attempt >= deadline) return Outcome::Unknown;
    try {
      FbDatabase connection;
      // No call of the check outlasts its deadline for long, whatever the path does meanwhile.
      connection.setCallLimit(
          std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - attempt), std::chrono::milliseconds(1000)));
      DataModule.ConnectAnew(connection, within(deadline - attempt, kConnectTimeout));
      while (Clock::now() < deadline) {
        if (const std::optional<Outcome> outcome =
                lockedRead(connection, passed, within(deadline - Clock::now(), kLockWait))) {
          return *outcome;
        }
      }
      return Outcome::Unknown;
    } catch (const DbError&) {
      // No connection, or it broke: a new one after the pause, which a termination signal ends at
      // once, and the loop with it.
    }
    pause(std::min<Clock::duration>(kRetryPause, deadline - Clock::now()));
  }
}

std::optional<ExportPositionCheck::Outcome> ExportPositionCheck::lockedRead(FbDatabase& connection,
                                                                            const ExportPosition& passed,
                                                                            std::chrono::seconds lockWait) {
  FbTransaction transaction(&connection);
  transaction.setLockTimeout(static_cast<unsigned>(lockWait.count()));
  FbQuery query;
  query.setDatabase(&connection);
  Dm::SetQuerySQL(query, kLockedRead);
  try {
    Dm::OpenQuery(query, transaction);
  } catch (const DbError& e) {
    if (!rowHeld(e)) throw;
    return std::nullopt;  // the transaction rolls back as it ends
  }
  // A column that is NULL holds no value passed.
  const auto value = [&query](const char* field) -> std::optional<std::int32_t> {
    const int index = query.fieldIndex(field);
    if (query.fieldIsNull(index)) return std::nullopt;
    return query.fieldAsInteger(index);
  };
  const bool stored = query.hasCurrentRow() && value("PUPIDHARM") == passed.PupIdHarm &&
                      value("PUPIDLISTAP") == passed.PupIdListaP && value("PUPPOCZATEK") == passed.PupPoczatek;
  query.close();
  transaction.rollback();  // lets go of the row
  return stored ? Outcome::Stored : Outcome::NotStored;
}

}  // namespace brelunt
