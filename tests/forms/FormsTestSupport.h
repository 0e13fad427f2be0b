#pragma once

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace brelunt::test {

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
