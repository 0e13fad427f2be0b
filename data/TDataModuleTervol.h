#pragma once

#include <string>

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
  const AppPaths& paths() const { return paths_; }

  FbDatabase IBDatabaseTervol;
  FbTransaction IBTransactionTervol;
  FbStoredProc IBStoredProcUpdateParametrPup;

private:
  void startUp();
  void recoverPassword();

  UserInterface& ui_;
  AppPaths paths_;
  std::string passphrase_;  // of the password file: setting FrazaHasla of section Baza
  bool startedUp_ = false;
};

}  // namespace brelunt
