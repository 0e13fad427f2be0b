#include "app/WinMain.h"

#include <exception>
#include <memory>

#include "app/TFormMain.h"
#include "data/TDataModuleTervol.h"
#include "util/AppPaths.h"
#include "util/TerminationSignal.h"
#include "util/UserInterface.h"

namespace brelunt {

int WinMain(UserInterface& ui, const AppPaths& paths) {
  try {
    // The data module lives until the program ends; when its start-up fails it has told the clerk
    // why, and the program ends without the main form.
    TDataModuleTervol dataModule(ui, paths);
    if (dataModule.startedUp()) {
      TFormMain formMain(dataModule, ui);
    }
  } catch (const std::exception& e) {
    ui.showException(e.what());
  } catch (...) {
    ui.showException("");  // a thrown object that is not an exception
  }
  // 0, or 128 + the signal when SIGTERM or SIGINT ended the run.
  return TerminationSignal::exitCode();
}

}  // namespace brelunt
