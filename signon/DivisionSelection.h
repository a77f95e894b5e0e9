#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <QStringList>

class SignonUserInterface;
class TRPCLinkor;

// The division selection window's logic: the display entries "(number) name"
// of division lines 1 to the count, sorted without regard to case, the user's
// default, and what OK, Cancel and Help do.
class LINKOR_EXPORT DivisionChoice {
  public:
    DivisionChoice(const QStringList& divisionLines, int divisionCount, SignonUserInterface& ui);

    const QStringList& Entries() const { return entries_; }
    // The entry of the line marked default (the last one marked), or -1.
    int DefaultIndex() const { return defaultIndex_; }

    // btnOKClick with the selected entry (-1: none); true when the window closes.
    bool Ok(int selectedIndex);
    void Cancel();
    void Help();

    // The entry chosen with OK; empty after Cancel or closing.
    const QString& ChosenEntry() const { return chosen_; }

    static QString DisplayEntry(const QString& divisionLine);
    static QString DivisionNumber(const QString& entry);

  private:
    SignonUserInterface& ui_;
    QStringList entries_;
    int defaultIndex_ = -1;
    QString chosen_;
};

// The division count of the last "KMV DIVISION GET", process-wide.
LINKOR_EXPORT int DivisionCount();
LINKOR_EXPORT void SetDivisionCount(int count);

// Asks the server for the user's divisions and lets the user choose one:
// true when none are listed or one was chosen.
LINKOR_EXPORT bool ChooseDivision(TRPCLinkor& component);
// As ChooseDivision, from lines already read (asks the server when empty).
LINKOR_EXPORT bool ChooseDivisionFromList(const QStringList& divisionLines, TRPCLinkor& component);
