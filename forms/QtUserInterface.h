#pragma once

#include <memory>
#include <optional>
#include <string>

#include "util/UserInterface.h"

namespace brelunt {

// The program's windows with Qt Widgets: message boxes, the save dialog, TFormPass, TFormMessage
// and the standard error box. Needs a QApplication; every window is modal and owned by the
// application (no parent), so it shows centred on the screen.
// Once the program has been asked to end (TerminationSignal), the windows open at that moment close
// as if cancelled, and no further window opens: each call returns at once with the answer of a
// cancelled window (OK, No, Cancel, a cancelled password dialog).
class QtUserInterface : public UserInterface {
public:
  QtUserInterface();
  ~QtUserInterface() override;
  QtUserInterface(const QtUserInterface&) = delete;
  QtUserInterface& operator=(const QtUserInterface&) = delete;

  MessageResult messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  std::optional<std::string> saveDialog(const SaveDialogRequest& request) override;
  PasswordDialogResult passwordDialog(const PasswordDialogRequest& request) override;
  void showProgress(const ProgressRequest& request) override;

  // Critical icon, the message, OK; titled with the application's name (QCoreApplication's
  // applicationName, which is the executable's name unless the entry sets another).
  void showException(const std::string& message) override;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelunt
