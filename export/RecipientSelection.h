#pragma once

namespace brelunt {

class TFormPup;

// Whom an export writes: the recipients of the run (IBQuery2) and, for each of them, the
// applications that count (IBQuery3, joined into ApplicationIds). A P transfer takes only what
// lies beyond the stored export position, a C transfer everything.
class RecipientSelection {
public:
  explicit RecipientSelection(TFormPup& form) : form_(form) {}

  // Opens the recipient query, sets RecipientCount and stands on the first recipient.
  void SelectRecipients();
  // Sets ApplicationIds for the current recipient; IBQuery3 stays on the last application.
  void SelectApplications();

private:
  TFormPup& form_;
};

}  // namespace brelunt
