#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace brelunt::test {

// The base of the Qt test classes: the test program gets a runtime folder of its own
// (XDG_RUNTIME_DIR, 0700), made before QTEST_MAIN makes the application object and removed when the
// program ends. Where XDG_RUNTIME_DIR is unset, Qt would make one in the temporary folder and leave
// it there.
class QtTestObject : public QObject {
public:
  // QTEST_MAIN calls it before it makes the application object.
  static void initMain() {
    static const QTemporaryDir folder(QDir::tempPath() + "/brelunt-qt-runtime-XXXXXX");
    if (!folder.isValid()) qFatal("cannot make a runtime folder: %s", qPrintable(folder.errorString()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
  }
};

// Answers modal windows for a test: while it lives, each modal widget that becomes the active one
// (a message box, a file dialog, a form run with exec()) is handed once to the handler, which acts
// on it like a user. The handler runs from the event loop, not from inside the poll, so a modal
// window that it opens in turn is seen and handled as well.
class ModalDriver : public QObject {
public:
  using Handler = std::function<void(QWidget*)>;

  explicit ModalDriver(Handler handler) : handler_(std::move(handler)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::poll);
    timer_.start();
  }

  // How many modal windows were handed to the handler.
  int handled() const { return handled_; }

private:
  void poll() {
    QWidget* widget = QApplication::activeModalWidget();
    if (widget == nullptr || !widget->isVisible()) return;
    // Guarded pointers: a window freed meanwhile no longer matches a new one at the same address.
    if (std::any_of(seen_.cbegin(), seen_.cend(), [widget](const QPointer<QWidget>& s) { return s == widget; })) {
      return;
    }
    seen_.append(widget);
    ++handled_;
    QPointer<QWidget> guarded(widget);
    QTimer::singleShot(0, this, [this, guarded] {
      if (guarded) handler_(guarded);
    });
  }

  Handler handler_;
  QTimer timer_;
  QList<QPointer<QWidget>> seen_;
  int handled_ = 0;
};

// Types the text into the widget one key at a time, letters outside Latin-1 included (which
// QTest::keyClicks does not take).
inline void typeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace brelunt::test
