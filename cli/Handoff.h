#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "linkor/cli/TerminalSignonUserInterface.h"

class TRPCLinkor;

// What a program that starts linkor hands over after linkor's own arguments:
// "s=SERVER" "p=PORT" "h=TOKEN" "d=DIVISION", the four last and in that order.
struct Handoff {
    QString server;
    int port = 0;
    QString token;
    QString division;
};

// Takes the hand-off arguments off the end of the list, when they are there.
// Throws UsageError for a hand-off that cannot be used.
std::optional<Handoff> TakeHandoffArguments(QStringList& arguments);

// Signs the component on with the token as an application handle, in the
// division handed over, without asking for codes.
void ApplyHandoff(TRPCLinkor& component, const Handoff& handoff);

// The terminal sign-on of a started linkor: when the token is refused it says
// so in place of asking for codes, since the program that started linkor, not
// its user, chose how to sign on.
class HandoffSignonUserInterface : public TerminalSignonUserInterface {
  public:
    using TerminalSignonUserInterface::TerminalSignonUserInterface;
    void ShowSignonWindow(SignonWindowLogic& window) override;
};
