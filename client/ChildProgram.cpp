/*
 * Splits a command line into words, appends sign-on arguments fetched through the component when
 * one is given, and starts the result as a detached process.
 */
#include "linkor/client/ChildProgram.h"

#include <QProcess>

#include "linkor/base/CommandWords.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ServerProcedures.h"

QString FetchHandoffToken(TRPCLinkor& component) {
    component.SetRemoteProcedure(ServerProcedure::GetToken);
    component.Call();
    return component.Results().value(0);
}

QStringList HandoffArguments(TRPCLinkor& component) {
    const QString token = FetchHandoffToken(component);
    return {QStringLiteral("s=") + component.Server(),
            QStringLiteral("p=") + QString::number(component.ListenerPort()),
            QStringLiteral("h=") + token, QStringLiteral("d=") + component.User()->Division()};
}

bool StartChildProgram(const QString& commandLine, TRPCLinkor* component, QString& error) {
    QStringList words;
    try {
        words = SplitCommandWords(commandLine);
    } catch (const ECommandWordsError& failure) {
        error = QStringLiteral("The program to start cannot be read: ") + failure.Message();
        return false;
    }
    if (words.isEmpty()) {
        error = QStringLiteral("No program was named.");
        return false;
    }
    // Reached only with a usable command line, so a bad one costs no token call. An exception from
    // that call passes to the caller instead of becoming false.
    if (component != nullptr) {
        words += HandoffArguments(*component);
    }
    QProcess child;
    // takeFirst also removes the program's name: "tool -v" with a component leaves -v, s=, p=, h=,
    // d= as arguments.
    child.setProgram(words.takeFirst());
    child.setArguments(words);
    // Reading standard input gives the child end of file at once.
    child.setStandardInputFile(QProcess::nullDevice());
    if (!child.startDetached()) {
        error = QStringLiteral("\"%1\" could not be started: %2")
                    .arg(child.program(), child.errorString());
        return false;
    }
    return true;
}
