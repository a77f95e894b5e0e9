#include "linkor/signon/DivisionSelection.h"

#include <QCoreApplication>
#include <algorithm>

#include "linkor/base/MFunStr.h"
#include "linkor/client/CallSteps.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/signon/SignOnSteps.h"
#include "linkor/signon/SignonCalls.h"
#include "linkor/signon/SignonUserInterface.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

int divisionCount = 0;

const QString DefaultMark = QStringLiteral("1");
// Translated when shown.
const char* const NotSelected = QT_TRANSLATE_NOOP("DivisionChoice", "A Division was not selected!");
const char* const DivisionHelp = QT_TRANSLATE_NOOP(
    "DivisionChoice",
    "Select a division from the list and click OK.  A division must be selected in order to "
    "continue with your signon.  To abort process click on Cancel but signon will NOT be "
    "completed.");

// The count of a "KMV DIVISION GET" answer.
int TakeDivisionCount(TRPCLinkor& component) {
    const int count = SignonCalls::ServerInteger(SignonCalls::Line(component, 0),
                                                 QStringLiteral("the division count"));
    SetDivisionCount(count);
    return count;
}

int ReadDivisionCount(TRPCLinkor& component) {
    SignonCalls::CallWithLiterals(component, ServerProcedure::DivisionGet);
    return TakeDivisionCount(component);
}

// Shows the choice; the chosen entry, or empty.
QString Choose(const QStringList& lines, int count) {
    SignonUserInterface& ui = CurrentSignonUserInterface();
    DivisionChoice choice(lines, count, ui);
    ui.ForceApplicationForeground();
    ui.ShowDivisionChoice(choice);
    return choice.ChosenEntry();
}

CallSteps<void> ApplySteps(QString entry, TRPCLinkor& component, CallRunner& runner) {
    const QString division = DivisionChoice::DivisionNumber(entry);
    if (co_await ApplyDivisionSteps(division, component, runner)) {
        component.User()->SetDivision(division);
    }
}

void Apply(const QString& entry, TRPCLinkor& component) {
    BlockingCalls blocking;
    ApplySteps(entry, component, blocking).RunBlocking();
}

}  // namespace

int DivisionCount() {
    return divisionCount;
}

void SetDivisionCount(int count) {
    divisionCount = count;
}

DivisionChoice::DivisionChoice(const QStringList& divisionLines, int count, SignonUserInterface& ui)
    : ui_(ui) {
    QString defaultEntry;
    const qsizetype last = std::min<qsizetype>(count, divisionLines.size() - 1);
    for (qsizetype i = 1; i <= last; ++i) {
        const QString entry = DisplayEntry(divisionLines.at(i));
        entries_.append(entry);
        if (GetPiece(divisionLines.at(i), PieceDelimiter, 4) == DefaultMark) {
            defaultEntry = entry;
        }
    }
    // Sorts as text, so "(1000) X" comes before "(500) Y". Entries that differ only in case keep
    // the order of the lines.
    std::stable_sort(entries_.begin(), entries_.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // The index is looked up after sorting, because sorting moves the entries. A null string means
    // that no line was marked, as DisplayEntry returns at least the brackets.
    if (!defaultEntry.isNull()) {
        defaultIndex_ = static_cast<int>(entries_.indexOf(defaultEntry));
    }
}

bool DivisionChoice::Ok(int selectedIndex) {
    if (selectedIndex < 0 || selectedIndex >= entries_.size()) {
        ui_.ShowMessage(QCoreApplication::translate("DivisionChoice", NotSelected));
        return false;
    }
    chosen_ = entries_.at(selectedIndex);
    return true;
}

void DivisionChoice::Cancel() {
    chosen_.clear();
}

void DivisionChoice::Help() {
    ui_.ShowMessage(QCoreApplication::translate("DivisionChoice", DivisionHelp));
}

// Piece 3 is the number and piece 2 the name: 500 and EAST become "(500) EAST". DivisionNumber
// depends on this form.
QString DivisionChoice::DisplayEntry(const QString& divisionLine) {
    return QLatin1Char('(') + GetPiece(divisionLine, PieceDelimiter, 3) + QStringLiteral(") ") +
           GetPiece(divisionLine, PieceDelimiter, 2);
}

// For "(500) EAST" the piece after the first bracket is "500) EAST", and its part before ")" is
// "500". Brackets in the name come later and do not disturb this.
QString DivisionChoice::DivisionNumber(const QString& entry) {
    return GetPiece(GetPiece(entry, QStringLiteral("("), 2), QStringLiteral(")"), 1);
}

bool ChooseDivision(TRPCLinkor& component) {
    BlockingCalls blocking;
    return ChooseDivisionSteps(component, blocking).RunBlocking();
}

CallSteps<bool> ChooseDivisionSteps(TRPCLinkor& component, CallRunner& runner) {
    SignonCalls::SetLiterals(component, ServerProcedure::DivisionGet);
    co_await runner.Call(component);
    const int count = TakeDivisionCount(component);
    if (count <= 0) {
        co_return count == 0;
    }
    const QString entry = Choose(component.Results(), count);
    if (entry.isEmpty()) {
        co_return false;
    }
    co_await ApplySteps(entry, component, runner);
    co_return true;
}

bool ChooseDivisionFromList(const QStringList& divisionLines, TRPCLinkor& component) {
    QStringList lines = divisionLines;
    // Lines handed in go with the remembered count, so SetDivisionCount must have been called for
    // them. With 0 the function returns true without asking.
    int count = DivisionCount();
    if (lines.isEmpty()) {
        count = ReadDivisionCount(component);
        lines = component.Results();
    }
    if (count == 0) {
        return true;
    }
    // A negative count takes the same road as a cancelled choice: an empty entry, the error text
    // and false.
    const QString entry = count > 0 ? Choose(lines, count) : QString();
    if (entry.isEmpty()) {
        component.LogIn()->SetErrorText(SignonFailure::InvalidDivision);
        return false;
    }
    Apply(entry, component);
    return true;
}
