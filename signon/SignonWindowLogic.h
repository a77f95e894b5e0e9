#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <QStringList>
#include <functional>

class SignonUserInterface;
class TRPCLinkor;

// What the sign-on window shows after an OK.
struct LINKOR_EXPORT SignonOkAnswer {
    bool close = false;  // the window closes
    QString accessCode;  // the texts the two code fields hold now
    QString verifyCode;
    bool focusAccessCode = false;  // refused: the user types again
};

// The part of the sign-on window that decides the sign-on: the labels that
// the set-up call filled, the intro text, and what OK and Cancel do with the
// server's "KMV AV CODE" answer. The window's outcome is Tag(): 1 signed on.
class LINKOR_EXPORT SignonWindowLogic {
  public:
    SignonWindowLogic(TRPCLinkor& component, SignonUserInterface& ui);

    TRPCLinkor& Component() const { return component_; }

    const QString& ServerLabel() const { return server_; }
    const QString& VolumeLabel() const { return volume_; }
    const QString& UciLabel() const { return uci_; }
    const QString& PortLabel() const { return port_; }
    void SetLabels(const QString& server, const QString& volume, const QString& uci,
                   const QString& port);

    // The server's introductory text, fetched when the window opens.
    QStringList IntroText();

    // btnOkClick: the typed codes (access;verify typed into the access field
    // alone is split) and the "Change Verify Code" check box.
    SignonOkAnswer Ok(const QString& accessCode, const QString& verifyCode, bool changeVerifyCode);
    // btnCancelClick.
    void Cancel();

    int Tag() const { return tag_; }

    // Disables (false) and enables (true) the window around a verify-code
    // change that the check box asked for; may be left empty.
    std::function<void(bool enabled)> OnEnableWindow;

    // The text of the About box.
    QString AboutText() const;

  private:
    bool ChangeVerifyCodeFromWindow(const QString& verifyCode);

    TRPCLinkor& component_;
    SignonUserInterface& ui_;
    QString server_, volume_, uci_, port_;
    int tag_ = 0;
};

// The fields of a text split as delimited text: ";" and blanks separate
// fields, double quotes group one (a doubled quote inside stands for itself).
LINKOR_EXPORT QStringList SplitDelimitedText(const QString& text);
