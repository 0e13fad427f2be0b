/*
 * Shows the program's modal Qt windows. Each call first checks whether a termination signal has
 * been received and, if so, returns at once with the answer of a cancelled window. The constructor
 * attaches a socket notifier to the termination signal's pipe. When data arrives on it, the
 * handler empties the pipe, disables the notifier and rejects every visible dialog, which ends the
 * modal loop that was running.
 */
#include "forms/QtUserInterface.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>

#include <unistd.h>

#include "forms/TFormMessage.h"
#include "forms/TFormPass.h"
#include "util/TerminationSignal.h"

namespace brelunt {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon toQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Error:
      return QMessageBox::Critical;
  }
  // This is reached only for a value outside the four enumerators.
  return QMessageBox::NoIcon;
}

bool ending() { return TerminationSignal::received() != 0; }

// Closes every dialog that is showing as if it had been cancelled, which ends its modal loop.
void closeDialogs() {
  // The windows here have no parent, so they are all top-level widgets. reject() makes their
  // exec() return Rejected.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace

// Watches the termination signal's pipe from the event loop that runs at the time: the modal loop
// of a window, since the program never runs the application's own loop.
struct QtUserInterface::Impl {
  std::unique_ptr<QSocketNotifier> notifier;
};

QtUserInterface::QtUserInterface() : impl_(std::make_unique<Impl>()) {
  const int fd = TerminationSignal::notifier();
  // Without a pipe, no notifier exists. Calls still check ending(), but a window that is already
  // open stays open.
  if (fd < 0) return;
  impl_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QSocketNotifier* notifier = impl_->notifier.get();
  // Using the notifier as the context object ends the connection when Impl destroys the notifier.
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd] {
    char byte;
    // Reads every pending byte, so the pipe is emptied before the notifier is switched off.
    while (::read(fd, &byte, 1) > 0) {
    }
    notifier->setEnabled(false);  // the request stands for the rest of the run
    closeDialogs();
  });
}

QtUserInterface::~QtUserInterface() = default;

MessageResult QtUserInterface::messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                          MessageButtons buttons) {
  // The cancelled answer is OK for an OK box and No for a Yes/No box.
  if (ending()) return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::No;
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
  // Any close other than the Yes button, such as Esc, the close box or a reject from closeDialogs,
  // counts as No.
  return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageResult::Yes : MessageResult::No;
}

std::optional<std::string> QtUserInterface::saveDialog(const SaveDialogRequest& request) {
  if (ending()) return std::nullopt;
  QFileDialog dialog(nullptr, qs(request.title), qs(request.initialDir));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Pliki XML (*.xml)"));
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  dialog.setSizeGripEnabled(true);
  // Overwriting an existing file is confirmed: DontConfirmOverwrite stays off.
  dialog.selectFile(qs(request.fileName));
  // A cancel, including a reject from closeDialogs, gives nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // The first selected file as an absolute path, with separators converted to the platform's
  // native form.
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()).toStdString();
}

PasswordDialogResult QtUserInterface::passwordDialog(const PasswordDialogRequest& request) {
  if (ending()) return {};
  TFormPass form;
  form.EditPass->setMaxLength(request.passwordMaxLength);
  form.EditUzytkownik->setText(qs(request.user));
  form.EditUzytkownik->setEnabled(request.userEnabled);
  form.exec();
  // The password text is returned even when the form was cancelled, so the caller must check the
  // Accepted flag.
  return PasswordDialogResult{form.Accepted, form.EditPass->text().toStdString()};
}

void QtUserInterface::showProgress(const ProgressRequest& request) {
  if (ending()) return;
  TFormMessage form;
  form.Komunikat->setText(qs(request.text));
  form.ProgressBar->setMaximum(request.maximum);
  form.ProgressBar->setValue(request.position);
  // Blocks until the form closes. The caller's work does not go on while the progress form is
  // showing.
  form.exec();
}

void QtUserInterface::showException(const std::string& message) {
  if (ending()) return;
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), qs(message), QMessageBox::Ok);
  box.exec();
}

}  // namespace brelunt
