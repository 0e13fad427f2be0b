#include <QApplication>

#include <exception>
#include <string>

#include "app/WinMain.h"
#include "forms/PolishTranslation.h"
#include "forms/QtUserInterface.h"
#include "util/AppPaths.h"
#include "util/TerminationSignal.h"

int main(int argc, char* argv[]) {
  // Before anything else: a logout or Ctrl+C from here on ends the run in order (see README).
  brelunt::TerminationSignal::install();
  QApplication application(argc, argv);
  QApplication::setApplicationName("Brelunt");
  brelunt::PolishTranslation::install();
  brelunt::QtUserInterface ui;
  // The path's bytes as the file system has them: Qt would decode them, and a folder name that is
  // not UTF-8 would then name another folder.
  std::string executable;
  try {
    executable = brelunt::AppPaths::currentExecutable();
  } catch (const std::exception& e) {
    ui.showException(e.what());
    return 0;
  }
  const brelunt::AppPaths paths(executable);
  // The whole job runs before the message loop would start; the loop would end at once, so it is
  // not entered.
  return brelunt::WinMain(ui, paths);
}
