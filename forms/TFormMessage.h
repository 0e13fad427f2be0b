#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

namespace brelunt {

// The borderless progress window: one line of text and a bar. Its timer starts at creation and
// closes the window about a second later, which ends exec(); the user has nothing to do.
class TFormMessage : public QDialog {
  Q_OBJECT

public:
  explicit TFormMessage(QWidget* parent = nullptr);
  ~TFormMessage() override;

  QLabel* Komunikat;
  QProgressBar* ProgressBar;
  QTimer* Timer1;

  // The timer's tick: closes the window. A tick that comes before the window is shown closes it as
  // soon as it shows, so a late exec() cannot wait for ever.
  void Timer1Timer();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool closeDue_ = false;
};

}  // namespace brelunt
