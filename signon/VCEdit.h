#pragma once

#include "linkor/base/Export.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "linkor/client/Trpcl.h"

// The three fields of the verify-code change window.
struct LINKOR_EXPORT VerifyCodeFields {
    QString oldCode;
    QString newCode;
    QString confirmCode;
};

enum class VerifyCodeFocus { None, NewCode, ConfirmCode };

// What the change window shows after an OK.
struct LINKOR_EXPORT VerifyCodeOkAnswer {
    bool changed = false;  // the window ends with the OK result
    VerifyCodeFields fields;
    VerifyCodeFocus focus = VerifyCodeFocus::None;
};

// Changes the signed-on user's verify code through the change window of the
// installed sign-on user interface; the window's handlers come here for the
// rules (same code, confirmation mismatches, the server's answer).
class LINKOR_EXPORT TVCEdit : public QObject {
    Q_OBJECT
  public:
    explicit TVCEdit(QObject* AOwner = nullptr);

    // The connected, signed-on component that makes the calls.
    TRPCLinkor* RPCLinkor() const { return FRPCLinkor; }
    void SetRPCLinkor(TRPCLinkor* component) { FRPCLinkor = component; }

    // Shows the current code locked when it has 8 or more characters.
    bool ChangeVCKnowOldVC(const QString& strOldVC);
    bool ChangeVC();
    void ReportVerifyCodeNotChanged(const QString& reason);

    // The window's side.
    bool OldCodeLocked() const { return FOldVCSet; }
    const QString& OldVC() const { return FOldVC; }
    VerifyCodeOkAnswer Ok(const VerifyCodeFields& fields);    // btnOKClick
    QString Cancel(const QString& oldCode);                   // btnCancelClick: the old field
    void Help();                                              // btnHelpClick
    void NewCodeLeft(bool edited);                            // edtNewVCExit
    static bool OkIsDefault(const VerifyCodeFields& fields);  // edtOldVCChange
    int ConfirmFailCount() const { return FConfirmFailCnt; }

  private:
    QPointer<TRPCLinkor> FRPCLinkor;
    QString FOldVC;
    bool FOldVCSet = false;
    int FConfirmFailCnt = 0;
    QString FHelp;
};
