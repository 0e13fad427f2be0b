#include "forms/TFormMessage.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

namespace brelunt {

TFormMessage::TFormMessage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FormMessage"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setFixedSize(688, 65);  // with no parent Qt centres the dialog on the screen

  Komunikat = new QLabel(QStringLiteral("Komunikat"), this);
  Komunikat->setObjectName(QStringLiteral("Komunikat"));
  Komunikat->setGeometry(16, 16, 665, 13);
  Komunikat->setAlignment(Qt::AlignCenter);
  QFont bold(QStringLiteral("MS Sans Serif"), 8);
  bold.setBold(true);
  Komunikat->setFont(bold);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(7, 41, 674, 16);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TFormMessage::Timer1Timer);
  Timer1->start();
}

TFormMessage::~TFormMessage() = default;

void TFormMessage::Timer1Timer() {
  if (isVisible()) {
    close();
  } else {
    closeDue_ = true;
  }
}

void TFormMessage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (closeDue_) {
    closeDue_ = false;
    // Queued, so that exec() has entered its loop when the close arrives.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  }
}

void TFormMessage::keyPressEvent(QKeyEvent* event) {
  // The window takes no input: Esc does not close it early.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace brelunt
