/*
 * Picks a sign-on passed in by a starting program off the end of the argument list, checks it and
 * loads it into the component. TakeHandoffArguments shortens the list it is given, so it has to
 * run before the remaining arguments are counted or read. Its result feeds ApplyHandoff, which
 * prepares the component for a sign-on by token.
 */
#include "linkor/cli/Handoff.h"

#include "linkor/cli/CommandLine.h"
#include "linkor/cli/LinkorText.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/SignonWindowLogic.h"

namespace {

constexpr qsizetype HandoffCount = 4;
constexpr qsizetype MaxTokenLength = 4096;

}  // namespace

std::optional<Handoff> TakeHandoffArguments(QStringList& arguments) {
    if (arguments.size() < HandoffCount) {
        return std::nullopt;
    }
    const QStringList tail = arguments.mid(arguments.size() - HandoffCount);
    const QStringList keys = {QStringLiteral("s="), QStringLiteral("p="), QStringLiteral("h="),
                              QStringLiteral("d=")};
    // One prefix out of place means these are ordinary arguments: the list stays untouched and
    // nothing is thrown. Four matching prefixes with bad values are an error instead.
    for (qsizetype i = 0; i < HandoffCount; ++i) {
        if (!tail.at(i).startsWith(keys.at(i))) {
            return std::nullopt;
        }
    }
    Handoff handoff;
    handoff.server = tail.at(0).mid(2);
    bool ok = false;
    handoff.port = tail.at(1).mid(2).toInt(&ok);
    handoff.token = tail.at(2).mid(2);
    handoff.division = tail.at(3).mid(2);
    // The division may be empty. "p=70000" converts, but fails the range check; "p=abc" leaves ok
    // false.
    if (handoff.server.isEmpty() || !ok || handoff.port < 1 || handoff.port > 65535 ||
        handoff.token.isEmpty() || handoff.token.size() > MaxTokenLength) {
        throw UsageError(LinkorText::tr(
            "The hand-off s=SERVER p=PORT h=TOKEN d=DIVISION needs a server, a port from 1 to "
            "65535 and a token of at most 4096 characters."));
    }
    arguments.resize(arguments.size() - HandoffCount);
    return handoff;
}

void ApplyHandoff(TRPCLinkor& component, const Handoff& handoff) {
    component.SetServer(handoff.server);
    component.SetListenerPort(handoff.port);
    component.SetAccessVerifyCodes(QString());
    component.SetKernelLogIn(false);
    component.LogIn()->SetMode(TLoginMode::lmAppHandle);
    component.LogIn()->SetLogInHandle(handoff.token);
    component.LogIn()->SetDivision(handoff.division);
}

void HandoffSignonUserInterface::ShowSignonWindow(SignonWindowLogic& window) {
    TMervoLogin& login = *window.Component().LogIn();
    // An error text already set is more specific, so it is kept.
    if (login.ErrorText().isEmpty()) {
        login.SetErrorText(LinkorText::tr("The hand-off token was not accepted."));
    }
}
