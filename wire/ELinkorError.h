#pragma once

#include "linkor/base/Export.h"

#include <QString>

#include "linkor/base/Exception.h"

// The one exception class for everything the transport and the library report
// by number.
class LINKOR_EXPORT ELinkorError : public Exception {
  public:
    ELinkorError(const QString& message, const QString& action, int code, const QString& mnemonic)
        : Exception(message), action_(action), code_(code), mnemonic_(mnemonic) {}

    const QString& Action() const { return action_; }
    int Code() const { return code_; }
    const QString& Mnemonic() const { return mnemonic_; }

  private:
    QString action_;
    int code_;
    QString mnemonic_;
};

// "Error encountered." / "Function was: ACTION" / "Error was: MNEMONIC".
LINKOR_EXPORT QString ComposeErrorMessage(const QString& action, const QString& mnemonic);

// An ELinkorError with the three-line message for a code of the table.
LINKOR_EXPORT ELinkorError MakeLinkorError(const QString& action, int code);
