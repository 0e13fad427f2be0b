/*
 * Installs Qt's Polish standard texts once for each application object. An earlier install is
 * recognised by the translator's object name among the application's direct children.
 */
#include "forms/PolishTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace brelunt {

namespace {
const char* const kTranslatorName = "brelunt_qtbase_pl";
}

bool PolishTranslation::install() { return install(translationsFolder()); }

bool PolishTranslation::install(const QString& folder) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  // A second call finds the named translator and returns true without loading the file again.
  if (app->findChild<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly) != nullptr) {
    return true;
  }
  auto* translator = new QTranslator(app);
  translator->setObjectName(QLatin1String(kTranslatorName));
  // If loading or installing fails, the translator is deleted, so no unused child stays under the
  // application.
  if (!translator->load(QStringLiteral("qtbase_pl"), folder) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

QString PolishTranslation::translationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

}  // namespace brelunt
