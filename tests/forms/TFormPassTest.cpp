/*
 * Drives the login dialog with real key presses and clicks, and checks how it ends. Enter in
 * either box or a click on OK confirms it and sets Accepted. Escape, the Cancel button, Return on
 * Cancel or the close box reject it. A user made only of whitespace or control characters raises
 * one warning box and keeps the dialog open. Message boxes are answered through a ModalDriver
 * whose handler records each box and clicks its OK. Other slots check the fixed layout, names, tab
 * order, masking and length limits, and FitLabel, which moves, shrinks or cuts a label so that it
 * ends left of the boxes.
 */
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "forms/TFormPass.h"
#include "tests/forms/FormsTestSupport.h"

using brelunt::TFormPass;
using brelunt::test::ModalDriver;
using brelunt::test::typeText;

namespace {

// What a message box showed, and its answer given by clicking OK.
struct SeenBox {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// The handler records each message box it is given and answers it with OK; any other widget is
// passed over. The list is captured by reference, so it must be declared before the driver and
// outlive it, as every caller here does.
ModalDriver::Handler pressOkOn(QList<SeenBox>& seen) {
  return [&seen](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr) return;
    seen.append({box->text(), box->windowTitle(), box->icon(), box->standardButtons()});
    // Clicking OK ends the box, so the key press or click that opened it can return to the test.
    box->button(QMessageBox::Ok)->click();
  };
}

}  // namespace

// Each slot builds its own TFormPass, so no text, focus or Accepted state carries from one test to
// the next.
class TFormPassTest : public brelunt::test::QtTestObject {
  Q_OBJECT

private:
  // The dialog on screen (not modal: the test drives it directly), focus in the given box.
  static void showWithFocus(TFormPass& form, QWidget* focus) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    focus->setFocus();
  }

  // The label ends before the boxes, lies within the form at its own height, and shows its whole
  // text unless that could not fit in any font down to the smallest.
  static void verifyFitted(QLabel* label, const QRect& place, int boxLeft, bool wholeText = true) {
    // right() is left + width - 1, so this leaves at least one pixel clear before the boxes; with
    // boxLeft 69 the label may end at x 67 at most.
    QVERIFY2(label->geometry().right() < boxLeft - 1, qPrintable(label->objectName()));
    QVERIFY(label->x() >= 0);
    QCOMPARE(label->y(), place.y());
    // At least the size hint in both directions, so the geometry itself clips neither the text nor
    // the font's height.
    QVERIFY(label->width() >= label->sizeHint().width());
    QVERIFY(label->height() >= label->sizeHint().height());
    // A cut label carries an ellipsis and keeps its full text in the tooltip, so the whole-text
    // checks below apply only to the other labels.
    if (!wholeText) return;
    QVERIFY(label->toolTip().isEmpty());
    // The text is measured in the label's current font, which FitLabel may have shrunk, against
    // the room inside its margins.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
  }

private slots:
  // Four cases, all with the boxes at x 69: "Hasło" at 8 pt fits where it stands, and at 12 pt it
  // fits only by moving left. "Użytkownik" at 16 pt needs a smaller font, and a long text cannot
  // fit even at the smallest font, so it is cut.
  void labelsFitLeftOfTheBoxes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("outcome");
    // labelImie ends at x 62 (8 + 55 - 1) and label1 at x 61 (33 + 29 - 1), both left of the boxes
    // at 69 at their design sizes.
    const QRect labelImie(8, 9, 55, 13);
    const QRect label1(33, 33, 29, 13);
    QTest::newRow("fits at its place") << QStringLiteral("Hasło") << label1 << 8.0 << QStringLiteral("place");
    QTest::newRow("moved left") << QStringLiteral("Hasło") << label1 << 12.0 << QStringLiteral("moved");
    QTest::newRow("smaller font") << QStringLiteral("Użytkownik") << labelImie << 16.0 << QStringLiteral("smaller");
    QTest::newRow("cut short") << QStringLiteral("Użytkownik bazy danych systemu dziedzinowego") << labelImie << 8.0
                               << QStringLiteral("cut");
  }

  void labelsFitLeftOfTheBoxes() {
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(qreal, points);
    QFETCH(QString, outcome);
    // A plain widget of the dialog's 217×89 size is the parent, so only FitLabel decides the
    // label's place and font here.
    QWidget form;
    form.resize(217, 89);
    auto* label = new QLabel(text, &form);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    // 69 is the boxes' left edge, the x of EditUzytkownik and EditPass.
    TFormPass::FitLabel(label, place, 69);
    verifyFitted(label, place, 69, outcome != QStringLiteral("cut"));
    // The font shrinks in exactly the "smaller" and "cut" rows; "place" and "moved" keep the point
    // size they were given.
    QCOMPARE(label->font().pointSizeF() < points,
             outcome == QStringLiteral("smaller") || outcome == QStringLiteral("cut"));
    if (outcome == QStringLiteral("place")) QCOMPARE(label->x(), place.x());
    if (outcome == QStringLiteral("moved")) QVERIFY(label->x() < place.x());
    if (outcome == QStringLiteral("cut")) {
      QCOMPARE(label->toolTip(), text);
      // U+2026 is the horizontal ellipsis, and the tooltip checked above keeps the whole text.
      QVERIFY(label->text().endsWith(QChar(0x2026)));
    } else {
      QCOMPARE(label->text(), text);
    }
  }

  void layoutNamesAndMasking() {
    TFormPass form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Użytkownik i hasło"));
    QCOMPARE(form.size(), QSize(217, 89));
    // With minimum and maximum equal to the size, the dialog cannot be resized.
    QCOMPARE(form.minimumSize(), QSize(217, 89));
    QCOMPARE(form.maximumSize(), QSize(217, 89));
    // Accepted starts false; only a confirmation sets it, as the tests below check.
    QVERIFY(!form.Accepted);

    struct Placed {
      QWidget* widget;
      const char* name;
      QRect geometry;  // the labels' places, which they leave only to fit their text left of the boxes
    };
    // Each entry checks the object name and that findChild returns that very widget. Labels are
    // checked with verifyFitted, because FitLabel may move or shrink them; every other widget must
    // match its geometry exactly.
    const Placed placed[] = {
        {form.EditUzytkownik, "EditUzytkownik", {69, 6, 140, 21}},
        {form.EditPass, "EditPass", {69, 30, 140, 21}},
        {form.BitBtnOK, "BitBtnOK", {26, 58, 75, 25}},
        {form.BitBtnCancel, "BitBtnCancel", {117, 58, 75, 25}},
        {form.LabelImie, "LabelImie", {8, 9, 55, 13}},
        {form.Label1, "Label1", {33, 33, 29, 13}},
    };
    for (const Placed& p : placed) {
      QCOMPARE(p.widget->objectName(), QString::fromLatin1(p.name));
      QCOMPARE(form.findChild<QWidget*>(QString::fromLatin1(p.name)), p.widget);
      if (auto* label = qobject_cast<QLabel*>(p.widget)) {
        verifyFitted(label, p.geometry, 69);
      } else {
        QCOMPARE(p.widget->geometry(), p.geometry);
      }
    }
    QCOMPARE(form.BitBtnOK->text(), QStringLiteral("&OK"));
    QCOMPARE(form.BitBtnOK->toolTip(), QStringLiteral("Zatwierdzenie użytkownika i hasła"));
    QCOMPARE(form.BitBtnCancel->text(), QStringLiteral("&Anuluj"));
    QCOMPARE(form.BitBtnCancel->toolTip(), QStringLiteral("Opuszczenie programu"));
    QCOMPARE(form.LabelImie->text(), QStringLiteral("Użytkownik"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Hasło"));
    // Neither button is default or auto-default, so Enter in a box does not also click a button;
    // the single warning counted in missingUserWarnsAndStaysOpen depends on this.
    QVERIFY(!form.BitBtnOK->isDefault() && !form.BitBtnOK->autoDefault());
    QVERIFY(!form.BitBtnCancel->isDefault() && !form.BitBtnCancel->autoDefault());

    // Tab order: the two boxes, then the two buttons, and round again.
    QCOMPARE(form.EditUzytkownik->nextInFocusChain(), form.EditPass);
    QCOMPARE(form.EditPass->nextInFocusChain(), form.BitBtnOK);
    QCOMPARE(form.BitBtnOK->nextInFocusChain(), form.BitBtnCancel);

    // The password shows as '#', one for each character; the user box shows its text.
    form.EditPass->setText(QStringLiteral("tajne"));
    QCOMPARE(form.EditPass->echoMode(), QLineEdit::Password);
    // Five characters show as five '#', so the mask shows the password's length but not its text.
    QCOMPARE(form.EditPass->displayText(), QStringLiteral("#####"));
    form.EditUzytkownik->setText(QStringLiteral("SYSDBA"));
    QCOMPARE(form.EditUzytkownik->displayText(), QStringLiteral("SYSDBA"));
  }

  // Both boxes, each with both Return and keypad Enter: four rows.
  void enterConfirms_data() {
    QTest::addColumn<bool>("inPasswordBox");
    QTest::addColumn<int>("key");
    QTest::newRow("password box, Return") << true << int(Qt::Key_Return);
    QTest::newRow("password box, keypad Enter") << true << int(Qt::Key_Enter);
    QTest::newRow("user box, Return") << false << int(Qt::Key_Return);
    QTest::newRow("user box, keypad Enter") << false << int(Qt::Key_Enter);
  }

  void enterConfirms() {
    QFETCH(bool, inPasswordBox);
    QFETCH(int, key);
    TFormPass form;
    QLineEdit* box = inPasswordBox ? form.EditPass : form.EditUzytkownik;
    // Focus goes to the box the key is sent to, since the form handles Enter from either box.
    showWithFocus(form, box);
    typeText(form.EditUzytkownik, QStringLiteral("SYSDBA"));
    typeText(form.EditPass, QStringLiteral("masterkey"));
    QList<SeenBox> seen;
    // The driver would answer and count any warning rather than let it block the test; handled()
    // of 0 then proves that none appeared.
    ModalDriver driver(pressOkOn(seen));

    QTest::keyClick(box, Qt::Key(key));

    QVERIFY(form.Accepted);
    QVERIFY(!form.isVisible());
    QCOMPARE(driver.handled(), 0);
    // Confirming leaves the password as it was typed.
    QCOMPARE(form.EditPass->text(), QStringLiteral("masterkey"));
  }

  void okButtonConfirms() {
    TFormPass form;
    showWithFocus(form, form.EditPass);
    form.EditUzytkownik->setText(QStringLiteral("jan"));
    // A user is given, so the click confirms at once, with no warning.
    QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    QVERIFY(form.Accepted);
    QVERIFY(!form.isVisible());
  }

  void emptyPasswordConfirms() {
    TFormPass form;
    showWithFocus(form, form.EditPass);
    form.EditUzytkownik->setText(QStringLiteral("SYSDBA"));
    // Only the user is required: an empty password still confirms.
    QTest::keyClick(form.EditPass, Qt::Key_Return);
    QVERIFY(form.Accepted);
    QCOMPARE(form.EditPass->text(), QString());
  }

  // Four ways to cancel; each must leave Accepted false, hide the dialog and emit rejected exactly
  // once.
  void cancelWays_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Esc in the password box") << QStringLiteral("esc");
    QTest::newRow("Cancel button") << QStringLiteral("button");
    QTest::newRow("Enter on the focused Cancel button") << QStringLiteral("enterOnCancel");
    QTest::newRow("close box") << QStringLiteral("close");
  }

  void cancelWays() {
    QFETCH(QString, way);
    TFormPass form;
    showWithFocus(form, form.EditPass);
    form.EditUzytkownik->setText(QStringLiteral("SYSDBA"));
    form.EditPass->setText(QStringLiteral("abc"));
    // The spy proves one rejection per way, not two.
    QSignalSpy rejected(&form, &QDialog::rejected);

    if (way == QLatin1String("esc")) {
      QTest::keyClick(form.EditPass, Qt::Key_Escape);
    } else if (way == QLatin1String("button")) {
      QTest::mouseClick(form.BitBtnCancel, Qt::LeftButton);
    } else if (way == QLatin1String("enterOnCancel")) {
      form.BitBtnCancel->setFocus();
      // Return on the focused Cancel button must cancel, although the button is neither default
      // nor auto-default.
      QTest::keyClick(form.BitBtnCancel, Qt::Key_Return);
    } else {
      // close() returns true when the window did close; the close must lead to rejected just as
      // the other ways do.
      QVERIFY(form.close());
    }

    QVERIFY(!form.Accepted);
    QVERIFY(!form.isVisible());
    QCOMPARE(rejected.count(), 1);
  }

  void enterOnFocusedOkButtonConfirms() {
    TFormPass form;
    showWithFocus(form, form.EditPass);
    form.EditUzytkownik->setText(QStringLiteral("SYSDBA"));
    form.BitBtnOK->setFocus();
    // Likewise, Return on the focused OK button confirms, with no default button involved.
    QTest::keyClick(form.BitBtnOK, Qt::Key_Return);
    QVERIFY(form.Accepted);
  }

  // Users holding nothing but blanks, tabs or control characters (U+0001, U+001F) count as
  // missing. The last row clicks OK instead of pressing a key, which key -1 marks.
  void missingUserWarnsAndStaysOpen_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("key");
    QTest::newRow("empty, Enter") << QString() << int(Qt::Key_Return);
    QTest::newRow("blanks, Enter") << QStringLiteral("    ") << int(Qt::Key_Return);
    QTest::newRow("tabs and blanks, Enter") << QStringLiteral("\t \t") << int(Qt::Key_Return);
    QTest::newRow("control characters, keypad Enter") << QStringLiteral("\x01 \x1f") << int(Qt::Key_Enter);
    QTest::newRow("blanks, OK button") << QStringLiteral("  ") << -1;
  }

  void missingUserWarnsAndStaysOpen() {
    QFETCH(QString, user);
    QFETCH(int, key);
    TFormPass form;
    showWithFocus(form, form.EditPass);
    form.EditUzytkownik->setText(user);
    form.EditPass->setText(QStringLiteral("abc"));
    QList<SeenBox> seen;
    ModalDriver driver(pressOkOn(seen));

    // The warning runs modally inside the key press; the driver answers it.
    if (key < 0) {
      QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    } else {
      QTest::keyClick(form.EditPass, Qt::Key(key));
    }

    QCOMPARE(seen.size(), 1);  // shown once: no default button fired a second time
    QCOMPARE(seen[0].text, QStringLiteral("Proszę podać użytkownika !"));
    QCOMPARE(seen[0].title, QStringLiteral("Użytkownik"));
    QCOMPARE(seen[0].icon, QMessageBox::Warning);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!form.Accepted);
    QVERIFY(form.isVisible());
    // After the warning, focus is back in the user box and the password already typed is kept.
    QCOMPARE(form.focusWidget(), form.EditUzytkownik);
    QCOMPARE(form.EditPass->text(), QStringLiteral("abc"));

    // Now with a user, Enter confirms.
    typeText(form.EditUzytkownik, QStringLiteral("SYSDBA"));
    QTest::keyClick(form.EditUzytkownik, Qt::Key_Return);
    QVERIFY(form.Accepted);
    QVERIFY(!form.isVisible());
  }

  void userWithBlanksAroundIsAccepted() {
    TFormPass form;
    showWithFocus(form, form.EditUzytkownik);
    // Blanks around a real character do not make the user missing, and the text is kept as typed,
    // untrimmed.
    typeText(form.EditUzytkownik, QStringLiteral("  x  "));
    QTest::keyClick(form.EditUzytkownik, Qt::Key_Return);
    QVERIFY(form.Accepted);
    QCOMPARE(form.EditUzytkownik->text(), QStringLiteral("  x  "));
  }

  void maxLengths() {
    TFormPass form;
    showWithFocus(form, form.EditUzytkownik);
    // Polish letters in the 30 characters make the cuts below count characters rather than bytes.
    const QString thirty = QStringLiteral("abcdefghijąęółżźćń0123456789!@").left(30);
    QCOMPARE(thirty.size(), 30);

    typeText(form.EditUzytkownik, thirty);
    // Typing stops at the limit: 25 characters for the user, 10 for the password.
    QCOMPARE(form.EditUzytkownik->maxLength(), 25);
    QCOMPARE(form.EditUzytkownik->text(), thirty.left(25));

    form.EditPass->setFocus();
    typeText(form.EditPass, thirty);
    QCOMPARE(form.EditPass->maxLength(), 10);
    QCOMPARE(form.EditPass->text(), thirty.left(10));

    // The recovery raises the password limit to 25.
    form.EditPass->clear();
    form.EditPass->setMaxLength(25);
    typeText(form.EditPass, thirty);
    QCOMPARE(form.EditPass->text(), thirty.left(25));
  }
};

QTEST_MAIN(TFormPassTest)
#include "TFormPassTest.moc"
