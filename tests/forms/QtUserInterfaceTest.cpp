/*
 * Real Qt modal windows opened by QtUserInterface are answered through a ModalDriver. Its handler
 * runs inside the window's own modal loop, records what the window showed, then clicks, types or
 * presses keys like a user. Each test checks both that record and the value the interface call
 * returned. look() takes a snapshot of a message box into a SeenBox, and saveButton() finds the
 * file dialog's Save button. initTestCase installs the Polish translation once, before every test,
 * because later tests expect the translated texts "Tak", "Nie" and "Zachowaj".
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <optional>
#include <string>

#include "forms/PolishTranslation.h"
#include "forms/QtUserInterface.h"
#include "forms/TFormMessage.h"
#include "forms/TFormPass.h"
#include "tests/forms/FormsTestSupport.h"

using namespace brelunt;
using brelunt::test::ModalDriver;
using brelunt::test::typeText;

// QTest::addColumn and QFETCH can carry these enum types in data rows only once they are declared
// as metatypes.
Q_DECLARE_METATYPE(brelunt::MessageIcon)
Q_DECLARE_METATYPE(brelunt::MessageResult)
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Removes every '&' mnemonic marker, so "&Tak" compares as "Tak".
QString withoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// What a message box showed.
struct SeenBox {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  // A fixed order is used so the comparison does not depend on how the style lays the buttons out.
  QStringList buttonTexts;  // in the order Yes, No, OK, as far as present; mnemonics removed
};

SeenBox look(QMessageBox* box) {
  SeenBox seen{box->text(), box->windowTitle(), box->icon(), box->standardButtons(), QMessageBox::NoButton, {}};
  // defaultButton() is null when the box has no default, and then NoButton stays.
  if (box->defaultButton() != nullptr) seen.defaultButton = box->standardButton(box->defaultButton());
  for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok}) {
    if (QAbstractButton* button = box->button(b)) seen.buttonTexts << withoutMnemonic(button->text());
  }
  return seen;
}

// The file dialog's Save button ("Zachowaj" in Qt's Polish texts).
QPushButton* saveButton(QFileDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  // The button box exists only in the widget-based dialog. When it or its Save button is missing
  // this gives null, and the handlers then click nothing.
  return buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
}

QString fromStd(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : QStringLiteral("<none>");
}

}  // namespace

class QtUserInterfaceTest : public brelunt::test::QtTestObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // showExceptionIsTheStandardErrorBox expects this same name, "Brelunt", as the box title.
    QCoreApplication::setApplicationName(QStringLiteral("Brelunt"));
    // The widget-based file dialog, which the test can drive.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    // A folder without translations must fail, and the next line checks that the failure left Qt's
    // English texts in place.
    QVERIFY(!PolishTranslation::install(QStringLiteral("/nonexistent-brelunt-folder")));
    QCOMPARE(QMessageBox::tr("Yes"), QStringLiteral("Yes"));  // nothing installed by the failure
    // The failure message shows the folder that was searched.
    QVERIFY2(PolishTranslation::install(), qPrintable(PolishTranslation::translationsFolder()));
    QVERIFY(PolishTranslation::install());  // a second call changes nothing
    // Exactly one translator after two successful installs shows that the second call adds none.
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
  }

  void questionAnswers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<MessageResult>("expected");
    QTest::newRow("Tak") << QStringLiteral("yes") << MessageResult::Yes;
    QTest::newRow("Nie") << QStringLiteral("no") << MessageResult::No;
    // Enter gives Yes because Yes is the default button, which the test also checks below.
    QTest::newRow("Enter takes the default, Tak") << QStringLiteral("enter") << MessageResult::Yes;
    QTest::newRow("Esc") << QStringLiteral("escape") << MessageResult::No;
    QTest::newRow("close box") << QStringLiteral("close") << MessageResult::No;
  }

  void questionAnswers() {
    QFETCH(QString, action);
    QFETCH(MessageResult, expected);
    QList<SeenBox> seen;
    ModalDriver driver([&](QWidget* widget) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr) return;
      seen << look(box);
      if (action == QLatin1String("yes")) {
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
      } else if (action == QLatin1String("no")) {
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
      } else if (action == QLatin1String("enter")) {
        QTest::keyClick(box, Qt::Key_Return);
      } else if (action == QLatin1String("escape")) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        // This is the window's close request, the same as the title bar's close button.
        box->close();
      }
    });

    // The driver is built first so its timer is already running when messageBox blocks in its
    // modal loop. The timer fires inside that loop, and that is how the handler reaches the box.
    QtUserInterface ui;
    const MessageResult result = ui.messageBox("Czy zapisać położenie pliku konfiguracyjnego paror_p ?",
                                               "Plik konfiguracyjny", MessageIcon::Question, MessageButtons::YesNo);

    QCOMPARE(result, expected);
    // One entry proves the box was handed to the handler once, even though the driver polls every
    // 5 ms.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Czy zapisać położenie pliku konfiguracyjnego paror_p ?"));
    QCOMPARE(seen[0].title, QStringLiteral("Plik konfiguracyjny"));
    QCOMPARE(seen[0].icon, QMessageBox::Question);
    QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen[0].defaultButton, QMessageBox::Yes);
    // These texts come from the translation installed in initTestCase.
    QCOMPARE(seen[0].buttonTexts, QStringList({QStringLiteral("Tak"), QStringLiteral("Nie")}));
  }

  void okBoxes_data() {
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::newRow("information") << MessageIcon::Information << QMessageBox::Information;
    QTest::newRow("warning") << MessageIcon::Warning << QMessageBox::Warning;
    QTest::newRow("question") << MessageIcon::Question << QMessageBox::Question;
    // Error is the only icon whose Qt name differs: it maps to Critical.
    QTest::newRow("error") << MessageIcon::Error << QMessageBox::Critical;
  }

  void okBoxes() {
    QFETCH(MessageIcon, icon);
    QFETCH(QMessageBox::Icon, qtIcon);
    QList<SeenBox> seen;
    ModalDriver driver([&](QWidget* widget) {
      if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        seen << look(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      }
    });
    QtUserInterface ui;
    QCOMPARE(ui.messageBox("Plik z danymi nie został poprawnie zapisany.", "Dane dla PUP", icon, MessageButtons::Ok),
             MessageResult::Ok);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Plik z danymi nie został poprawnie zapisany."));
    QCOMPARE(seen[0].title, QStringLiteral("Dane dla PUP"));
    QCOMPARE(seen[0].icon, qtIcon);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Unlike Tak and Nie, the OK button reads "OK" in Polish too.
    QCOMPARE(seen[0].buttonTexts, QStringList({QStringLiteral("OK")}));
  }

  // A box with only OK still gives Ok when Esc closes it.
  void okBoxClosedByEscGivesOk() {
    ModalDriver driver([](QWidget* widget) {
      if (auto* box = qobject_cast<QMessageBox*>(widget)) QTest::keyClick(box, Qt::Key_Escape);
    });
    QtUserInterface ui;
    QCOMPARE(ui.messageBox("Tekst", "Podpis", MessageIcon::Information, MessageButtons::Ok), MessageResult::Ok);
    QCOMPARE(driver.handled(), 1);
  }

  void showExceptionIsTheStandardErrorBox() {
    QList<SeenBox> seen;
    ModalDriver driver([&](QWidget* widget) {
      if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        seen << look(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      }
    });
    QtUserInterface ui;
    // showException returns nothing, so only the box that it showed is checked.
    ui.showException("Table unknown PARAMETR");
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Table unknown PARAMETR"));
    QCOMPARE(seen[0].title, QStringLiteral("Brelunt"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void saveDialogSettingsAndChosenPath_data() {
    // The expected names show that the dialog adds the xml suffix only when the name lacks one:
    // "inny" becomes inny.xml, while inny.xml stays as typed.
    QTest::addColumn<QString>("typed");     // empty: keep the proposed name
    QTest::addColumn<QString>("expected");  // file name in the folder; empty: Cancel
    QTest::newRow("proposed name, suffix added") << QString() << QStringLiteral("paror_p.xml");
    QTest::newRow("typed name") << QStringLiteral("inny") << QStringLiteral("inny.xml");
    QTest::newRow("typed name with the suffix") << QStringLiteral("inny.xml") << QStringLiteral("inny.xml");
    QTest::newRow("Polish letters") << QStringLiteral("dane_łódź") << QStringLiteral("dane_łódź.xml");
    QTest::newRow("Cancel") << QStringLiteral("<cancel>") << QString();
  }

  void saveDialogSettingsAndChosenPath() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    struct Seen {
      QString title, directory, proposed, defaultSuffix;
      QStringList filters;
      QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
      bool confirmsOverwrite = false;
      bool sizeGrip = false;
    };
    std::optional<Seen> seen;
    QString saveText;
    ModalDriver driver([&](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (dialog == nullptr) return;
      // "fileNameEdit" is the name box of Qt's widget dialog. When it is missing, the placeholder
      // makes the proposed-name check fail visibly.
      auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      seen = Seen{dialog->windowTitle(),
                  dialog->directory().absolutePath(),
                  nameEdit != nullptr ? nameEdit->text() : QStringLiteral("<no name box>"),
                  dialog->defaultSuffix(),
                  dialog->nameFilters(),
                  dialog->acceptMode(),
                  !dialog->testOption(QFileDialog::DontConfirmOverwrite),
                  dialog->isSizeGripEnabled()};
      // Cancel happens after the snapshot, so the dialog's settings are checked in the Cancel row
      // too.
      if (typed == QLatin1String("<cancel>")) {
        dialog->reject();
        return;
      }
      if (!typed.isEmpty() && nameEdit != nullptr) nameEdit->setText(typed);
      if (QPushButton* save = saveButton(dialog)) {
        // The text is read before the click, which may close and free the dialog.
        saveText = withoutMnemonic(save->text());
        QTest::mouseClick(save, Qt::LeftButton);
      }
    });

    QtUserInterface ui;
    const auto result = ui.saveDialog({"paror_p", folder.path().toStdString(), "Zapisz plik konfiguracyjny"});

    QVERIFY(seen.has_value());
    QCOMPARE(seen->title, QStringLiteral("Zapisz plik konfiguracyjny"));
    QCOMPARE(seen->directory, QDir(folder.path()).absolutePath());
    QCOMPARE(seen->proposed, QStringLiteral("paror_p"));
    QCOMPARE(seen->defaultSuffix, QStringLiteral("xml"));
    QCOMPARE(seen->filters, QStringList({QStringLiteral("Pliki XML (*.xml)")}));
    QCOMPARE(seen->mode, QFileDialog::AcceptSave);
    QVERIFY(seen->confirmsOverwrite);
    QVERIFY(seen->sizeGrip);
    if (expected.isEmpty()) {
      QCOMPARE(fromStd(result), QStringLiteral("<none>"));
    } else if (saveText != QStringLiteral("Zachowaj")) {
      QFAIL(qPrintable(QStringLiteral("the Save button reads: ") + saveText));
    } else {
      // The returned path uses the platform's separators.
      QCOMPARE(fromStd(result), QDir::toNativeSeparators(QDir(folder.path()).absoluteFilePath(expected)));
    }
  }

  void saveDialogAsksBeforeOverwriting_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("Tak: the path is chosen") << true;
    QTest::newRow("Nie: the dialog stays, then Cancel") << false;
  }

  void saveDialogAsksBeforeOverwriting() {
    QFETCH(bool, replace);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString existing = QDir(folder.path()).absoluteFilePath(QStringLiteral("dane.xml"));
    {
      QFile file(existing);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("<stare/>");
    }

    QStringList questions;
    bool stayedOpenAfterNo = false;
    ModalDriver driver([&](QWidget* widget) {
      if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        questions << box->text();
        // The box is handled while the Save click below is still running, because the question's
        // modal loop keeps the driver's timer firing.
        QTest::mouseClick(box->button(replace ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        return;
      }
      if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
        QPushButton* save = saveButton(dialog);
        if (save == nullptr) return;
        QTest::mouseClick(save, Qt::LeftButton);  // the question runs modally inside the click
        // After No, the dialog stays open. Rejecting it then makes the call return no path.
        if (dialog->isVisible()) {
          stayedOpenAfterNo = true;
          dialog->reject();
        }
      }
    });

    QtUserInterface ui;
    const auto result = ui.saveDialog({"dane", folder.path().toStdString(), "Zapisz plik z danymi"});

    QCOMPARE(questions.size(), 1);
    // The question must name the file it would replace.
    QVERIFY2(questions[0].contains(QStringLiteral("dane.xml")), qPrintable(questions[0]));
    if (replace) {
      QCOMPARE(fromStd(result), QDir::toNativeSeparators(existing));
    } else {
      QVERIFY(stayedOpenAfterNo);
      QCOMPARE(fromStd(result), QStringLiteral("<none>"));
    }
    // The file keeps its old contents in both rows, including after Tak.
    QFile file(existing);  // the dialog itself never touches the file
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("<stare/>"));
  }

  void passwordDialogForTheRecovery_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thirty characters keep 25")
        << QStringLiteral("123456789012345678901234567890") << QStringLiteral("1234567890123456789012345");
    // Blanks are not trimmed from the password.
    QTest::newRow("blanks around stay") << QStringLiteral(" ab ") << QStringLiteral(" ab ");
    QTest::newRow("Polish letters") << QStringLiteral("zażółć gęślą") << QStringLiteral("zażółć gęślą");
    QTest::newRow("empty") << QString() << QString();
  }

  void passwordDialogForTheRecovery() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QString user;
    // The starting values are the opposite of what is expected, so a handler that never ran fails
    // the checks.
    bool userEnabled = true;
    int maxLength = 0;
    QWidget* focus = nullptr;
    QLineEdit* passwordBox = nullptr;
    ModalDriver driver([&](QWidget* widget) {
      auto* form = qobject_cast<TFormPass*>(widget);
      if (form == nullptr) return;
      user = form->EditUzytkownik->text();
      userEnabled = form->EditUzytkownik->isEnabled();
      maxLength = form->EditPass->maxLength();
      // The password box must hold the focus when the form opens, since the user box is disabled.
      focus = form->focusWidget();
      passwordBox = form->EditPass;
      // Typing key by key lets the box's length limit cut the text the way a user's typing would
      // be cut.
      typeText(form->EditPass, typed);
      QTest::keyClick(form->EditPass, Qt::Key_Return);
    });

    QtUserInterface ui;
    const PasswordDialogResult result = ui.passwordDialog({"SYSDBA", false, 25});

    QCOMPARE(user, QStringLiteral("SYSDBA"));
    QVERIFY(!userEnabled);
    QCOMPARE(maxLength, 25);
    QCOMPARE(focus, passwordBox);
    QVERIFY(result.accepted);
    QCOMPARE(QString::fromStdString(result.password), expected);
  }

  void passwordDialogWithItsOwnSettings() {
    bool userEnabled = false;
    int maxLength = 0;
    ModalDriver driver([&](QWidget* widget) {
      auto* form = qobject_cast<TFormPass*>(widget);
      if (form == nullptr) return;
      userEnabled = form->EditUzytkownik->isEnabled();
      maxLength = form->EditPass->maxLength();
      typeText(form->EditPass, QStringLiteral("abcdefghijkl"));
      // Return pressed in the user box also accepts the form.
      QTest::keyClick(form->EditUzytkownik, Qt::Key_Return);
    });
    QtUserInterface ui;
    // The second and third fields turn the user box on and set the limit, so 12 typed letters keep
    // 10.
    const PasswordDialogResult result = ui.passwordDialog({"jan", true, 10});
    QVERIFY(userEnabled);
    QCOMPARE(maxLength, 10);
    QVERIFY(result.accepted);
    QCOMPARE(QString::fromStdString(result.password), QStringLiteral("abcdefghij"));
  }

  void passwordDialogCancelled() {
    ModalDriver driver([&](QWidget* widget) {
      auto* form = qobject_cast<TFormPass*>(widget);
      if (form == nullptr) return;
      typeText(form->EditPass, QStringLiteral("tajne"));
      // Esc must cancel even after text was typed. The handled count then shows the form came up
      // exactly once.
      QTest::keyClick(form->EditPass, Qt::Key_Escape);
    });
    QtUserInterface ui;
    const PasswordDialogResult result = ui.passwordDialog({"SYSDBA", false, 25});
    QVERIFY(!result.accepted);
    QCOMPARE(driver.handled(), 1);
  }

  void showProgressReturnsByItself() {
    QString label;
    int maximum = -1;
    int position = -1;
    bool frameless = false;
    // The handler only reads the form. Nothing clicks, so the call must end by itself.
    ModalDriver driver([&](QWidget* widget) {
      auto* form = qobject_cast<TFormMessage*>(widget);
      if (form == nullptr) return;
      label = form->Komunikat->text();
      maximum = form->ProgressBar->maximum();
      position = form->ProgressBar->value();
      frameless = form->windowFlags().testFlag(Qt::FramelessWindowHint);
    });
    QElapsedTimer clock;
    clock.start();
    QtUserInterface ui;
    ui.showProgress({"Wyeksportowano 20 z 25 osób", 25, 20});
    // At least 900 ms shows that the progress form stays up for about a second before showProgress
    // returns.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(label, QStringLiteral("Wyeksportowano 20 z 25 osób"));
    QCOMPARE(maximum, 25);
    // The second and third fields of the request become the bar's maximum (25) and position (20).
    QCOMPARE(position, 20);
    QVERIFY(frameless);
  }
};

// The moc output is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(QtUserInterfaceTest)
#include "QtUserInterfaceTest.moc"
