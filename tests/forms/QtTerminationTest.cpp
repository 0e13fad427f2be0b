#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <string>

#include "forms/QtUserInterface.h"
#include "tests/forms/FormsTestSupport.h"
#include "util/TerminationSignal.h"

using namespace brelunt;

// SIGTERM while a window waits for the clerk (a separate program: a signal, once received, stays).
class QtTerminationTest : public brelunt::test::QtTestObject {
  Q_OBJECT

private slots:
  void openWindowClosesAndNoneOpensAfterwards() {
    TerminationSignal::install();
    QtUserInterface ui;
    QTimer::singleShot(300, [] { ::raise(SIGTERM); });
    QElapsedTimer clock;
    clock.start();
    // Nobody clicks: only the signal can end the box.
    const MessageResult answer = ui.messageBox("Czy zapisać?", "Pytanie", MessageIcon::Question, MessageButtons::YesNo);
    QCOMPARE(answer, MessageResult::No);
    QVERIFY2(clock.elapsed() < 10000, "the box stayed open after the signal");
    QCOMPARE(TerminationSignal::received(), SIGTERM);

    // Every later window gives the answer of a cancelled one without showing.
    clock.restart();
    QCOMPARE(ui.saveDialog({"dane", QDir::tempPath().toStdString(), "Zapisz"}), std::optional<std::string>());
    QVERIFY(!ui.passwordDialog({"SYSDBA", false, 25}).accepted);
    QCOMPARE(ui.messageBox("Koniec", "Info", MessageIcon::Information, MessageButtons::Ok), MessageResult::Ok);
    ui.showProgress({"Trwa zapisywanie", 10, 5});
    ui.showException("error");
    QVERIFY(clock.elapsed() < 500);
  }
};

QTEST_MAIN(QtTerminationTest)
#include "QtTerminationTest.moc"
