/*
 * Checks a frameless message window whose one-second timer, already running once the window is
 * built, closes it on its own. The tests check its layout, and that exec returns by itself after
 * about a second while still showing the label and bar the caller set. They also check that a tick
 * fired before the window is shown still lets a later exec return, and that Escape does not close
 * the window. Each exec has a watchdog single shot that sets a flag and calls done(-1), so a
 * window that never closes fails the test instead of blocking it.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "forms/TFormMessage.h"
#include "tests/forms/FormsTestSupport.h"

using brelunt::TFormMessage;

namespace {

// Far beyond the window's second; only there so that a window that never closes fails the test
// instead of hanging it.
constexpr int kWatchdogMs = 30000;

}  // namespace

class TFormMessageTest : public brelunt::test::QtTestObject {
  Q_OBJECT

private slots:
  void layout() {
    TFormMessage form;
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(form.size(), QSize(688, 65));
    QCOMPARE(form.Komunikat->objectName(), QStringLiteral("Komunikat"));
    QCOMPARE(form.Komunikat->geometry(), QRect(16, 16, 665, 13));
    QCOMPARE(form.Komunikat->text(), QStringLiteral("Komunikat"));
    QVERIFY(form.Komunikat->alignment().testFlag(Qt::AlignHCenter));
    QVERIFY(form.Komunikat->font().bold());
    QCOMPARE(form.ProgressBar->objectName(), QStringLiteral("ProgressBar"));
    QCOMPARE(form.ProgressBar->geometry(), QRect(7, 41, 674, 16));
    QCOMPARE(form.ProgressBar->minimum(), 0);
    QCOMPARE(form.ProgressBar->maximum(), 100);
    QVERIFY(!form.ProgressBar->isTextVisible());
    QCOMPARE(form.Timer1->interval(), 1000);
    QVERIFY(form.Timer1->isActive());
  }

  void execReturnsByItselfAfterAboutASecond() {
    QElapsedTimer clock;
    // The clock starts before the form is built because Timer1 is already active after
    // construction, as layout checks; 900 rather than 1000 ms leaves a margin for timer
    // imprecision.
    clock.start();
    TFormMessage form;
    form.Komunikat->setText(QStringLiteral("Eksport osób: 10 z 25"));
    form.ProgressBar->setMaximum(25);
    form.ProgressBar->setValue(10);
    bool watchdogFired = false;
    QTimer::singleShot(kWatchdogMs, &form, [&] {
      watchdogFired = true;
      form.done(-1);
    });

    bool labelSeenWhileShown = false;
    // A zero-delay single shot runs only once exec's event loop is turning, so it sees the window
    // while it is shown, before the timer closes it.
    QTimer::singleShot(0, &form, [&] {
      labelSeenWhileShown = form.isVisible() && form.Komunikat->text() == QStringLiteral("Eksport osób: 10 z 25") &&
                            form.ProgressBar->maximum() == 25 && form.ProgressBar->value() == 10;
    });
    form.exec();

    QVERIFY(!watchdogFired);
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(labelSeenWhileShown);
    QVERIFY(!form.isVisible());
  }

  void tickBeforeShowStillCloses() {
    // A caller that shows the window only after its second has passed must not wait for ever.
    TFormMessage form;
    // Waiting until Timer1 is no longer active lets its tick pass before exec has shown the
    // window; exec must still return without the watchdog.
    QTRY_VERIFY_WITH_TIMEOUT(!form.Timer1->isActive(), kWatchdogMs);
    bool watchdogFired = false;
    QTimer::singleShot(kWatchdogMs, &form, [&] {
      watchdogFired = true;
      form.done(-1);
    });
    form.exec();
    QVERIFY(!watchdogFired);
    QVERIFY(!form.isVisible());
  }

  void escapeDoesNotCloseIt() {
    TFormMessage form;
    form.Timer1->stop();  // held, so that a slow start cannot close the window before the key
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    form.Timer1->start();
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kWatchdogMs);
  }
};

QTEST_MAIN(TFormMessageTest)
#include "TFormMessageTest.moc"
