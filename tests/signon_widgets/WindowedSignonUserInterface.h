#pragma once

#include "signon/ScriptedSignonUserInterface.h"

// The scripted sign-on user interface with the division selection window, the
// notification window and the message boxes of the windows layer in place of
// their scripted stand-ins, so that a test drives those through the modal seam.
class WindowedSignonUserInterface : public ScriptedSignonUserInterface {
  public:
    void ShowDivisionChoice(DivisionChoice& choice) override;
    void ShowSignonNotification(SignonNotification& notification) override;
    void ShowMessage(const QString& text) override;
};
