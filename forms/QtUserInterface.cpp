#include "forms/QtUserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

#include "forms/TFormMessage.h"
#include "forms/TFormPass.h"

namespace brelunt {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon toQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

MessageResult QtUserInterface::messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                          MessageButtons buttons) {
  QMessageBox box(toQtIcon(icon), qs(caption), qs(text));
  if (buttons == MessageButtons::Ok) {
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageResult::Ok;
  }
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);  // Esc and the close box answer No
  box.exec();
  return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageResult::Yes : MessageResult::No;
}

std::optional<std::string> QtUserInterface::saveDialog(const SaveDialogRequest& request) {
  QFileDialog dialog(nullptr, qs(request.title), qs(request.initialDir));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Pliki XML (*.xml)"));
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  dialog.setSizeGripEnabled(true);
  // Overwriting an existing file is confirmed: DontConfirmOverwrite stays off.
  dialog.selectFile(qs(request.fileName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()).toStdString();
}

PasswordDialogResult QtUserInterface::passwordDialog(const PasswordDialogRequest& request) {
  TFormPass form;
  form.EditPass->setMaxLength(request.passwordMaxLength);
  form.EditUzytkownik->setText(qs(request.user));
  form.EditUzytkownik->setEnabled(request.userEnabled);
  form.exec();
  return PasswordDialogResult{form.Accepted, form.EditPass->text().toStdString()};
}

void QtUserInterface::showProgress(const ProgressRequest& request) {
  TFormMessage form;
  form.Komunikat->setText(qs(request.text));
  form.ProgressBar->setMaximum(request.maximum);
  form.ProgressBar->setValue(request.position);
  form.exec();
}

void QtUserInterface::showException(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), qs(message), QMessageBox::Ok);
  box.exec();
}

}  // namespace brelunt
