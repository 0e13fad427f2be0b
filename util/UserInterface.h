#pragma once

#include <optional>
#include <string>

// The narrow seam between the program's logic and its windows. The Qt side lives in forms/;
// tests drive the logic with scripted answers. All texts are UTF-8.
namespace brelunt {

enum class MessageIcon { Information, Warning, Question, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

struct SaveDialogRequest {
  std::string fileName;    // proposed file name
  std::string initialDir;  // folder the dialog starts in
  std::string title;
};

struct PasswordDialogRequest {
  std::string user;         // text put into the user box
  bool userEnabled = true;  // false: the user box is disabled, the focus starts in the password box
  int passwordMaxLength = 10;
};

struct PasswordDialogResult {
  bool accepted = false;
  std::string password;  // the password box's text, untrimmed
};

struct ProgressRequest {
  std::string text;  // the label
  int maximum = 100;
  int position = 0;
};

class UserInterface {
public:
  virtual ~UserInterface() = default;

  // A modal message box; gives the button pressed.
  virtual MessageResult messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                   MessageButtons buttons) = 0;

  // The save dialog (default extension xml, filter "Pliki XML (*.xml)|*.xml", asks before overwriting,
  // read-only box hidden, resizable). Gives the chosen full path, or nothing on Cancel.
  virtual std::optional<std::string> saveDialog(const SaveDialogRequest& request) = 0;

  // The user-and-password dialog, shown modally.
  virtual PasswordDialogResult passwordDialog(const PasswordDialogRequest& request) = 0;

  // The self-closing progress window, shown modally; returns once it has closed itself.
  virtual void showProgress(const ProgressRequest& request) = 0;

  // The standard error box for an exception that reached the program's entry.
  virtual void showException(const std::string& message) = 0;
};

}  // namespace brelunt
