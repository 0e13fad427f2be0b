#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/UserInterface.h"

namespace brelunt::test {

// A user interface for tests: answers come from queues filled beforehand, and everything shown is
// recorded in order. A dialog or question without a scripted answer fails the test.
class ScriptedUi : public UserInterface {
public:
  struct Shown {
    std::string kind;     // "message", "save", "password", "progress", "exception"
    std::string text;     // message text, dialog title, progress label, exception text
    std::string caption;  // message caption; save: proposed file name; password: user
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    std::string folder;  // save: start folder
    int maximum = 0;     // progress bar; password: MaxLength of the password box
    int position = 0;    // progress bar; password: 1 when the user box is enabled
  };

  std::deque<MessageResult> questionAnswers;           // for Yes/No boxes
  std::deque<std::optional<std::string>> saveAnswers;  // nullopt: Cancel
  std::deque<PasswordDialogResult> passwordAnswers;

  std::vector<Shown> shown;
  // Called each time the progress window would show, after it is recorded: a test's hook into the
  // middle of an export.
  std::function<void(const ProgressRequest&)> onProgress;

  MessageResult messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  std::optional<std::string> saveDialog(const SaveDialogRequest& request) override;
  PasswordDialogResult passwordDialog(const PasswordDialogRequest& request) override;
  void showProgress(const ProgressRequest& request) override;
  void showException(const std::string& message) override;

  // The texts of the message boxes shown, in order.
  std::vector<std::string> messageTexts() const;
};

}  // namespace brelunt::test
