#include <QApplication>
#include <QCoreApplication>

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
  const brelunt::AppPaths paths(QCoreApplication::applicationFilePath().toStdString());
  // The whole job runs before the message loop would start; the loop would end at once, so it is
  // not entered.
  return brelunt::WinMain(ui, paths);
}
