/*
 * Stands in for the user interface in tests. Each call first appends a Shown record to shown, then
 * takes its answer from the front of the matching queue. A missing answer records a non-fatal test
 * failure and returns a refusing default, so the code under test goes on.
 */
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace brelunt::test {

MessageResult ScriptedUi::messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                     MessageButtons buttons) {
  Shown s;
  s.kind = "message";
  s.text = text;
  s.caption = caption;
  s.icon = icon;
  s.buttons = buttons;
  shown.push_back(s);
  // A box with only an Ok button takes no answer from the queue; any other button set takes the
  // next one.
  if (buttons == MessageButtons::Ok) return MessageResult::Ok;
  if (questionAnswers.empty()) {
    ADD_FAILURE() << "unscripted question: " << text;
    // No is the fallback answer, so the code under test goes on along the refusing path.
    return MessageResult::No;
  }
  MessageResult answer = questionAnswers.front();
  questionAnswers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedUi::saveDialog(const SaveDialogRequest& request) {
  Shown s;
  s.kind = "save";
  // The dialog title goes in text, the proposed file name in caption and the start folder in
  // folder.
  s.text = request.title;
  s.caption = request.fileName;
  s.folder = request.initialDir;
  shown.push_back(s);
  if (saveAnswers.empty()) {
    ADD_FAILURE() << "unscripted save dialog: " << request.title;
    return std::nullopt;
  }
  // A queued nullopt stands for Cancel; an empty queue also returns nullopt, but only after
  // recording a failure.
  std::optional<std::string> answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

PasswordDialogResult ScriptedUi::passwordDialog(const PasswordDialogRequest& request) {
  Shown s;
  s.kind = "password";
  s.caption = request.user;
  s.maximum = request.passwordMaxLength;
  // position holds 1 when the user box is enabled and 0 otherwise.
  s.position = request.userEnabled ? 1 : 0;
  shown.push_back(s);
  if (passwordAnswers.empty()) {
    ADD_FAILURE() << "unscripted password dialog";
    // The fallback is a value-initialized result.
    return {};
  }
  PasswordDialogResult answer = passwordAnswers.front();
  passwordAnswers.pop_front();
  return answer;
}

void ScriptedUi::showProgress(const ProgressRequest& request) {
  Shown s;
  s.kind = "progress";
  s.text = request.text;
  s.maximum = request.maximum;
  s.position = request.position;
  shown.push_back(s);
  // The hook runs after the request is recorded, so it already finds that request at the end of
  // shown.
  if (onProgress) onProgress(request);
}

// An exception needs no answer and never fails the test; it is recorded with the Error icon.
void ScriptedUi::showException(const std::string& message) {
  Shown s;
  s.kind = "exception";
  s.text = message;
  s.icon = MessageIcon::Error;
  shown.push_back(s);
}

std::vector<std::string> ScriptedUi::messageTexts() const {
  std::vector<std::string> texts;
  for (const Shown& s : shown)
    if (s.kind == "message") texts.push_back(s.text);
  return texts;
}

}  // namespace brelunt::test
