/*
 * Steers the sign-on dialogs for the tests and points components at a demo server. The two casts
 * hand a scripted step its concrete form, and the box step copies what a message box showed before
 * it answers it. SetUp starts the server first, since Aim reads host and port from it.
 */
#include <gtest/gtest.h>

#include "tests/signon_windows/SignonWindowDriving.h"

#include "linkor/signon/Loginfrm.h"
#include "linkor/signon/fVCEdit.h"
#include "tests/support/ConnectOutcome.h"

TfrmSignon& AsSignon(QDialog& dialog) {
    auto* form = qobject_cast<TfrmSignon*>(&dialog);
    if (form == nullptr) {
        // A reference cannot be null, so after recording the failure the run has to end here.
        ADD_FAILURE() << dialog.objectName().toStdString() << " is no sign-on window";
        std::abort();
    }
    return *form;
}

TfrmVCEdit& AsVerifyCodeChange(QDialog& dialog) {
    auto* form = qobject_cast<TfrmVCEdit*>(&dialog);
    if (form == nullptr) {
        ADD_FAILURE() << dialog.objectName().toStdString() << " is no verify-code change window";
        std::abort();
    }
    return *form;
}

void TypeCodes(QDialog& signon, const QString& accessCode, const QString& verifyCode) {
    TypeInto(signon, QStringLiteral("accessCode"), accessCode);
    TypeInto(signon, QStringLiteral("verifyCode"), verifyCode);
}

ModalScript::Step AcknowledgeBox(ShownBox& shown) {
    // Holds shown by reference, so the box must outlive the script's run.
    return [&shown](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            shown = {box->windowTitle(), box->text(), box->icon()};
        }
        AnswerMessageBox(dialog, QMessageBox::Ok);
    };
}

void DemoServerSignon::SetUp() {
    ASSERT_TRUE(server.Start()) << qPrintable(server.Error());
    Aim(component);
}

void DemoServerSignon::Aim(TRPCLinkor& c) const {
    c.SetServer(server.Host());
    c.SetListenerPort(server.Port());
}

std::optional<ELinkorError> DemoServerSignon::Connect(TRPCLinkor& c) {
    return ConnectError(c);
}
