#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRect;

namespace brelunt {

// The user-and-password dialog. The caller fills the boxes, shows it modally, then reads Accepted
// and the text of EditPass. Only Accepted tells a confirmed dialog from a cancelled one: whatever
// way the dialog closes, its own result is Rejected.
class TFormPass : public QDialog {
  Q_OBJECT

public:
  explicit TFormPass(QWidget* parent = nullptr);
  ~TFormPass() override;

  QLineEdit* EditUzytkownik;
  QLineEdit* EditPass;
  QPushButton* BitBtnOK;
  QPushButton* BitBtnCancel;
  QLabel* LabelImie;
  QLabel* Label1;

  bool Accepted = false;

  // Confirms the dialog when a user is given; otherwise warns and keeps it open.
  void BitBtnOKClick();

  // Places a label of the form left of the edit boxes, which begin at boxLeft, so that it never runs
  // into them: at its own place when its text fits there; otherwise moved to the left, then in a
  // smaller font, and only as the last resort with its text cut short ("…", the whole text as its
  // tooltip). The label's top stays; its place is the one that the form gives it.
  static void FitLabel(QLabel* label, const QRect& place, int boxLeft);

  // Enter (Return or the keypad's Enter) runs BitBtnOKClick; gives true when the key was handled.
  bool EditUzytkownikKeyPress(int key);
  bool EditPassKeyPress(int key);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace brelunt
