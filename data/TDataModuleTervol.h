#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "data/QueryHelpers.h"
#include "data/firebird/FbDatabase.h"
#include "data/firebird/FbStoredProc.h"
#include "data/firebird/FbTransaction.h"
#include "util/AppPaths.h"

namespace brelunt {

class UserInterface;

// The data module: created first, lives until the program ends, and is the only holder of the
// database connection. Its constructor reads the configuration file and the password file and
// connects; when any of that fails it reports the failure itself (and runs the password recovery
// where the connection failed), and startedUp() is false: the program then ends.
class TDataModuleTervol : public QueryHelpers {
public:
  TDataModuleTervol(UserInterface& ui, const AppPaths& paths);
  ~TDataModuleTervol();
  TDataModuleTervol(const TDataModuleTervol&) = delete;
  TDataModuleTervol& operator=(const TDataModuleTervol&) = delete;

  // How long the stored procedure waits for the PARAMETR row while another transaction holds it;
  // then it fails and the export takes its failure path (IBTransactionTervol's lock timeout).
  static constexpr unsigned kProcLockTimeoutSeconds = 30;

  bool startedUp() const { return startedUp_; }
  // The server's number of the attachment of IBDatabaseTervol, taken once it connected: it tells,
  // after the connection was lost, whether the server still holds that attachment.
  std::int64_t attachmentId() const { return attachmentId_; }
  const AppPaths& paths() const { return paths_; }

  // Connects another connection to the database of IBDatabaseTervol, with its parameters and the
  // password read anew from the password file (none is kept after a connection is made), giving up
  // after connectTimeout whatever the network path does. A termination signal while it waits ends
  // the program at once: nothing but that timeout cuts a connect short. Throws DbError.
  void ConnectAnew(FbDatabase& connection, std::chrono::seconds connectTimeout) const;

  FbDatabase IBDatabaseTervol;
  FbTransaction IBTransactionTervol;
  FbStoredProc IBStoredProcUpdateParametrPup;

private:
  void startUp();
  void recoverPassword();
  // The password that the password file holds; "" when it cannot be decrypted or is refused.
  std::string readPassword() const;
  // The connection parameters with that password.
  std::vector<std::string> storedConnectionParams() const;
  // Connects with those parameters; a termination signal while it waits ends the program at once.
  void connectWithStoredPassword(FbDatabase& connection) const;

  UserInterface& ui_;
  AppPaths paths_;
  std::string passphrase_;  // of the password file: setting FrazaHasla of section Baza
  std::int64_t attachmentId_ = 0;
  bool startedUp_ = false;
};

}  // namespace brelunt
