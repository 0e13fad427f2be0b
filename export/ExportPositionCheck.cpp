#include "export/ExportPositionCheck.h"

#include <ibase.h>
#include <poll.h>

#include <algorithm>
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

// A plain read never waits for a row that another transaction holds: it gives the row as last
// committed when the transaction began.
const char* const kReadPosition = "SELECT PUPIDHARM,PUPIDLISTAP,PUPPOCZATEK FROM PARAMETR;";
// The monitoring tables show the server's state as at their first use in a transaction.
const char* const kAttachmentThere = "SELECT 1 FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID;";
// Rolls back what the attachment left pending; its later requests fail with "connection shutdown".
const char* const kEndAttachment = "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID;";

// Between two looks while the old attachment is there, and before a new connection after a failed
// one (a server that refuses at once is not asked again and again).
constexpr std::chrono::milliseconds kLookAgain{250};
constexpr std::chrono::milliseconds kRetryPause{1000};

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

// Whether the committed row holds the values passed; a column that is NULL holds none.
bool holdsPassed(FbDatabase& connection, const ExportPosition& passed) {
  FbTransaction transaction(&connection);
  transaction.setAccess(FbTransaction::Access::ReadOnly);
  FbQuery query;
  query.setDatabase(&connection);
  Dm::SetQuerySQL(query, kReadPosition);
  Dm::OpenQuery(query, transaction);
  const auto value = [&query](const char* field) -> std::optional<std::int32_t> {
    const int index = query.fieldIndex(field);
    if (query.fieldIsNull(index)) return std::nullopt;
    return query.fieldAsInteger(index);
  };
  const bool holds = query.hasCurrentRow() && value("PUPIDHARM") == passed.PupIdHarm &&
                     value("PUPIDLISTAP") == passed.PupIdListaP && value("PUPPOCZATEK") == passed.PupPoczatek;
  query.close();
  transaction.commit();
  return holds;
}

bool attachmentThere(FbDatabase& connection, std::int64_t attachment) {
  FbTransaction transaction(&connection);
  transaction.setAccess(FbTransaction::Access::ReadOnly);
  FbQuery query;
  query.setDatabase(&connection);
  Dm::SetQuerySQL(query, kAttachmentThere);
  Dm::SetQueryParamAsString(query, 0, std::to_string(attachment));  // a BIGINT, which the server converts
  Dm::OpenQuery(query, transaction);
  const bool there = query.hasCurrentRow();
  query.close();
  transaction.commit();
  return there;
}

void endAttachment(FbDatabase& connection, std::int64_t attachment) {
  FbTransaction transaction(&connection);
  transaction.start();
  FbQuery query;
  query.setDatabase(&connection);
  query.setTransaction(&transaction);
  Dm::SetQuerySQL(query, kEndAttachment);
  Dm::SetQueryParamAsString(query, 0, std::to_string(attachment));
  query.execSQL();
  transaction.commit();
}

}  // namespace

bool ExportPositionCheck::ServerEndedTheAttachment(const DbError& error) {
  return error.errorCode() == isc_att_shutdown || error.errorCode() == isc_shutdown;
}

ExportPositionCheck::Outcome ExportPositionCheck::Run(const ExportPosition& passed, std::int64_t oldAttachment,
                                                      Clock::time_point windowEnd) {
  std::unique_ptr<FbDatabase> connection;
  bool ending = false;
  for (;;) {
    TerminationSignal::throwIfReceived();
    if (!ending && Clock::now() >= windowEnd) {
      // Only a connection that answers now can end the old attachment in the little time left.
      if (!connection) return Outcome::Unknown;
      ending = true;
      connection->setCallDeadline(windowEnd + kEnding);
    }
    const Clock::time_point until = ending ? windowEnd + kEnding : windowEnd;
    if (Clock::now() >= until) return Outcome::Unknown;
    try {
      if (!connection) connection = connect(until);
      if (ending) endAttachment(*connection, oldAttachment);
      if (const std::optional<Outcome> outcome = look(*connection, passed, oldAttachment)) return *outcome;
      pause(std::min<Clock::duration>(kLookAgain, until - Clock::now()));
    } catch (const DbError&) {
      // No connection, or it broke: a new one after the pause, which a termination signal ends at
      // once, and the loop with it. A connection that broke while it ended the old attachment
      // leaves no time for another.
      connection.reset();
      if (ending) return Outcome::Unknown;
      pause(std::min<Clock::duration>(kRetryPause, until - Clock::now()));
    }
  }
}

std::unique_ptr<FbDatabase> ExportPositionCheck::connect(Clock::time_point until) const {
  auto connection = std::make_unique<FbDatabase>();
  connection->setCallLimit(kConnectTimeout);
  connection->setCallDeadline(until);
  DataModule.ConnectAnew(*connection, within(until - Clock::now(), kConnectTimeout));
  return connection;
}

std::optional<ExportPositionCheck::Outcome> ExportPositionCheck::look(FbDatabase& connection,
                                                                      const ExportPosition& passed,
                                                                      std::int64_t oldAttachment) {
  if (holdsPassed(connection, passed)) return Outcome::Stored;
  if (attachmentThere(connection, oldAttachment)) return std::nullopt;
  // Gone, with whatever it had committed before: the row now is final.
  return holdsPassed(connection, passed) ? Outcome::Stored : Outcome::NotStored;
}

}  // namespace brelunt
