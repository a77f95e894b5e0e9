#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <optional>

#include "DemoServerProcess.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/QtSignonUserInterface.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/wire/ELinkorError.h"
#include "tests/support/ModalScript.h"
#include "tests/support/RegistrySandbox.h"

class TfrmSignon;
class TfrmVCEdit;

inline const QString SignonWindow = QStringLiteral("frmSignon");
inline const QString VerifyCodeWindow = QStringLiteral("frmVCEdit");
inline const QString MessageBoxName = QString::fromLatin1(MessageBoxObjectName);

TfrmSignon& AsSignon(QDialog& dialog);
TfrmVCEdit& AsVerifyCodeChange(QDialog& dialog);

// Types both codes into the sign-on window.
void TypeCodes(QDialog& signon, const QString& accessCode, const QString& verifyCode);

// What a message box showed.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// A step that records the box into shown and presses OK.
ModalScript::Step AcknowledgeBox(ShownBox& shown);

// What the sign-on windows are made from, without a server: a fresh
// registry, the Qt sign-on windows installed, a component with the sign-on
// window's logic, and a verify-code change for its window.
struct SignonWindowMakings {
    RegistrySandbox registry;
    QtSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
    SignonWindowLogic logic{component, ui};
    TVCEdit change;
};

// The Qt sign-on windows installed, a fresh registry, a demo server of the
// test's own (codes change and failures count in its store) and a component
// aimed at it.
class DemoServerSignon : public testing::Test {
  protected:
    void SetUp() override;

    void Aim(TRPCLinkor& c) const;
    // Connects (which signs on); the error when it failed.
    static std::optional<ELinkorError> Connect(TRPCLinkor& c);

    RegistrySandbox registry;
    DemoServerProcess server;
    QtSignonUserInterface ui;
    ScopedSignonUserInterface installed{ui};
    TRPCLinkor component;
    ModalScript script;
};
