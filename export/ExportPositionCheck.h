#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace brelunt {

class FbDatabase;
class TDataModuleTervol;

// The values of PUPIDHARM, PUPIDLISTAP and PUPPOCZATEK in PARAMETR.
struct ExportPosition {
  std::int32_t PupIdHarm = 0;
  std::int32_t PupIdListaP = 0;
  std::int32_t PupPoczatek = 0;
};

// Finds out whether the export position was stored after the connection that stored it was lost
// during the procedure or its commit: the server may have committed it with the answer lost on the
// way, may still commit it when a request held on the way arrives, or may roll it back.
//
// On new connections with the data module's parameters it reads the PARAMETR row with a row lock
// (WITH LOCK), which waits for a transaction still pending on the row: a commit that arrives late is
// then seen, and a transaction that the server rolls back is known to be gone. The row is read only
// once nothing is pending on it. It keeps trying, on a new connection after a failed one, until the
// deadline.
class ExportPositionCheck {
public:
  enum class Outcome {
    Stored,     // the row holds the values passed to the procedure
    NotStored,  // nothing pending on the row, and it holds other values
    Unknown,    // no answer before the deadline
  };

  // How long after the loss the check goes on, and its waits within that time.
  static constexpr std::chrono::seconds kWindow{60};
  static constexpr std::chrono::seconds kConnectTimeout{10};
  static constexpr std::chrono::seconds kLockWait{5};

  explicit ExportPositionCheck(const TDataModuleTervol& dataModule) : DataModule(dataModule) {}

  // Throws TerminationRequested once a termination signal has arrived; a signal while it connects
  // ends the program (TDataModuleTervol::ConnectAnew).
  Outcome Run(const ExportPosition& passed, std::chrono::steady_clock::time_point deadline);

private:
  // Stored or NotStored by the row read under its lock; none while another transaction holds the
  // row, or when one changed it after this read began (then a new transaction reads again).
  std::optional<Outcome> lockedRead(FbDatabase& connection, const ExportPosition& passed,
                                    std::chrono::seconds lockWait);

  const TDataModuleTervol& DataModule;
};

}  // namespace brelunt
