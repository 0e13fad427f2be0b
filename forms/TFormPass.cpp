#include "forms/TFormPass.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>

#include "util/Text.h"

namespace brelunt {

namespace {

// The password box masks with '#', whatever character the platform's style would use.
class HashPasswordStyle : public QProxyStyle {
public:
  // Built on a fresh instance of the application's style, so the box looks like every other one.
  HashPasswordStyle() : QProxyStyle(QApplication::style()->name()) {}

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '#';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void makeBaseWhite(QLineEdit* edit) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::All, QPalette::Base, Qt::white);
  edit->setPalette(palette);
}

}  // namespace

TFormPass::TFormPass(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormPass"));
  setWindowTitle(QStringLiteral("Użytkownik i hasło"));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setFixedSize(217, 89);  // a dialog border: no resizing; with no parent Qt centres it on the screen

  EditUzytkownik = new QLineEdit(this);
  EditUzytkownik->setObjectName(QStringLiteral("EditUzytkownik"));
  EditUzytkownik->setGeometry(69, 6, 140, 21);
  EditUzytkownik->setMaxLength(25);
  makeBaseWhite(EditUzytkownik);

  EditPass = new QLineEdit(this);
  EditPass->setObjectName(QStringLiteral("EditPass"));
  EditPass->setGeometry(69, 30, 140, 21);
  EditPass->setMaxLength(10);
  makeBaseWhite(EditPass);
  // The style is a child of the box: the box keeps only a guarded pointer to it.
  auto* passwordStyle = new HashPasswordStyle;
  passwordStyle->setParent(EditPass);
  EditPass->setStyle(passwordStyle);
  EditPass->setEchoMode(QLineEdit::Password);

  // Enter is handled by the boxes' key handlers below, so neither button may act as the dialog's
  // default button (that would confirm a second time, or without the check).
  BitBtnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
  BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
  BitBtnOK->setGeometry(26, 58, 75, 25);
  BitBtnOK->setToolTip(QStringLiteral("Zatwierdzenie użytkownika i hasła"));
  BitBtnOK->setAutoDefault(false);
  BitBtnOK->setDefault(false);

  BitBtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Anuluj"), this);
  BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
  BitBtnCancel->setGeometry(117, 58, 75, 25);
  BitBtnCancel->setToolTip(QStringLiteral("Opuszczenie programu"));
  BitBtnCancel->setAutoDefault(false);
  BitBtnCancel->setDefault(false);

  LabelImie = new QLabel(QStringLiteral("Użytkownik"), this);
  LabelImie->setObjectName(QStringLiteral("LabelImie"));
  LabelImie->setGeometry(8, 9, 55, 13);

  Label1 = new QLabel(QStringLiteral("Hasło"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(33, 33, 29, 13);

  // Where the font falls back to a wider one the labels would run into the boxes.
  FitLabel(LabelImie, QRect(8, 9, 55, 13), EditUzytkownik->x());
  FitLabel(Label1, QRect(33, 33, 29, 13), EditPass->x());

  setTabOrder(EditUzytkownik, EditPass);
  setTabOrder(EditPass, BitBtnOK);
  setTabOrder(BitBtnOK, BitBtnCancel);

  connect(BitBtnOK, &QPushButton::clicked, this, &TFormPass::BitBtnOKClick);
  // Cancel, the Esc key (QDialog rejects on it) and the close box all end the dialog unconfirmed.
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  EditUzytkownik->installEventFilter(this);
  EditPass->installEventFilter(this);
  BitBtnOK->installEventFilter(this);
  BitBtnCancel->installEventFilter(this);
}

TFormPass::~TFormPass() = default;

void TFormPass::BitBtnOKClick() {
  // Only characters of code 32 or below count as blank (Unicode white space beyond that, such as the
  // no-break space, is a user name).
  if (Text::trim(EditUzytkownik->text().toStdString()).empty()) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Użytkownik"), QStringLiteral("Proszę podać użytkownika !"),
                    QMessageBox::Ok, this);
    box.exec();
    EditUzytkownik->setFocus(Qt::OtherFocusReason);
    return;
  }
  Accepted = true;
  close();
}

void TFormPass::FitLabel(QLabel* label, const QRect& place, int boxLeft) {
  constexpr int kGap = 4;         // between a label and its box
  constexpr int kFormMargin = 2;  // between a label and the form's left edge
  constexpr qreal kSmallestPoint = 6;
  const int right = boxLeft - kGap;  // the label ends before this
  const int room = right - kFormMargin;
  const QString text = label->text();
  const auto needed = [label] { return label->sizeHint().width(); };

  QFont font = label->font();
  while (needed() > room && font.pointSizeF() - 0.5 >= kSmallestPoint) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
  }
  if (needed() > room) {
    label->setToolTip(text);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, room));
  }
  const int width = std::max(place.width(), needed());
  const int left = std::min(place.x(), right - width);
  const int height = std::max(place.height(), label->sizeHint().height());
  label->setGeometry(std::max(left, kFormMargin), place.y(), std::min(width, room), height);
}

bool TFormPass::EditUzytkownikKeyPress(int key) {
  if (!isEnterKey(key)) return false;
  BitBtnOKClick();
  return true;
}

bool TFormPass::EditPassKeyPress(int key) {
  if (!isEnterKey(key)) return false;
  BitBtnOKClick();
  return true;
}

bool TFormPass::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == EditUzytkownik) return EditUzytkownikKeyPress(key);
    if (watched == EditPass) return EditPassKeyPress(key);
    // Neither button is a default button; Enter on the focused one presses it, as Space does.
    if ((watched == BitBtnOK || watched == BitBtnCancel) && isEnterKey(key)) {
      static_cast<QPushButton*>(watched)->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace brelunt
