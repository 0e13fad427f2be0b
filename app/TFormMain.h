#pragma once

#include "data/firebird/FbQuery.h"
#include "data/firebird/FbTransaction.h"

namespace brelunt {

class TDataModuleTervol;
class UserInterface;

// The main form. It is never used interactively: its constructor reads whether the exchange with
// the labour office is enabled and, when it is, runs the export; otherwise it warns.
class TFormMain {
public:
  TFormMain(TDataModuleTervol& dataModule, UserInterface& ui);

  FbQuery IBQuery;
  FbTransaction IBTransaction;
};

}  // namespace brelunt
