#pragma once

#include <QString>

class QTranslator;

namespace brelunt {

// Qt's own Polish texts ("Tak", "Nie", "Anuluj", the file dialog's labels), installed once after the
// QApplication exists: PolishTranslation::install(). The translator belongs to the application
// object and lives as long as it does.
class PolishTranslation {
public:
  // Loads "qtbase_pl" from Qt's translations folder and installs it. Gives false, changing nothing,
  // when the file is missing there (the standard texts then stay English); installing again does
  // nothing and gives true.
  static bool install();

  // Loads "qtbase_pl" from the given folder instead.
  static bool install(const QString& folder);

  // Qt's translations folder (QLibraryInfo::TranslationsPath).
  static QString translationsFolder();
};

}  // namespace brelunt
