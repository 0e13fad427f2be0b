#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace brelunt {

class DbError;
class FbDatabase;
class TDataModuleTervol;

// The values of PUPIDHARM, PUPIDLISTAP and PUPPOCZATEK in PARAMETR.
struct ExportPosition {
  std::int32_t PupIdHarm = 0;
  std::int32_t PupIdListaP = 0;
  std::int32_t PupPoczatek = 0;
};

// Finds out, from the server, whether the export position was stored after the connection that
// stored it was lost during the procedure or its commit: the server may have committed it with the
// answer lost on the way, may still commit it when a request held on the way arrives, or may roll
// it back.
//
// On new connections with the data module's parameters it reads the committed PARAMETR row, never
// waiting for a transaction that holds the row. When the row holds the values passed, they were
// stored. Otherwise it looks whether the program's old attachment is still on the server
// (MON$ATTACHMENTS): once that has gone, nothing of it can commit any more, and the row, read once
// more, is final. While it is still there a late commit may still come, and the check looks again.
// When the window ends on a connection that answers, it ends that attachment itself (it is the
// program's own), and decides once it has gone. So nothing the program left behind can move the
// position after the check has decided.
class ExportPositionCheck {
public:
  enum class Outcome {
    Stored,     // the row holds the values passed to the procedure
    NotStored,  // the old attachment is gone, and the row holds other values
    Unknown,    // the server did not answer in time: the position may still move
  };

  // How long after the loss the check looks; then the time it takes at most to end the old
  // attachment and read the row once more. A connection attempt and a call give up at their limit,
  // and never run past the end of the phase they belong to.
  static constexpr std::chrono::seconds kWindow{60};
  static constexpr std::chrono::seconds kEnding{5};
  static constexpr std::chrono::seconds kConnectTimeout{10};

  explicit ExportPositionCheck(const TDataModuleTervol& dataModule) : DataModule(dataModule) {}

  // Whether the error that ended the storing is the server's own answer that it ended the
  // attachment or shut the database down: then nothing of that attachment can commit any more, and
  // no check is needed.
  static bool ServerEndedTheAttachment(const DbError& error);

  // Throws TerminationRequested once a termination signal has arrived; a signal while it connects
  // ends the program (TDataModuleTervol::ConnectAnew).
  Outcome Run(const ExportPosition& passed, std::int64_t oldAttachment,
              std::chrono::steady_clock::time_point windowEnd);

private:
  // A new connection whose calls end by the given moment at the latest.
  std::unique_ptr<FbDatabase> connect(std::chrono::steady_clock::time_point until) const;
  // Stored or NotStored, once known; none while the old attachment is still there.
  static std::optional<Outcome> look(FbDatabase& connection, const ExportPosition& passed, std::int64_t oldAttachment);

  const TDataModuleTervol& DataModule;
};

}  // namespace brelunt
