#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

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

  // Enter (Return or the keypad's Enter) runs BitBtnOKClick; gives true when the key was handled.
  bool EditUzytkownikKeyPress(int key);
  bool EditPassKeyPress(int key);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace brelunt
