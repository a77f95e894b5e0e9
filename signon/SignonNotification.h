#pragma once

#include "linkor/base/Export.h"

#include <QString>
#include <QStringList>

class TRPCLinkor;

// The system-use notification after a token sign-on: the server's intro text
// and one line that says who is connected, how, where and over which IP
// version.
class LINKOR_EXPORT SignonNotification {
  public:
    explicit SignonNotification(TRPCLinkor& component) : component_(component) {}

    TRPCLinkor& Component() const { return component_; }

    // The notification text, fetched when the window opens.
    QStringList IntroText();
    // DescribeConnection: empty when the component holds an error text or no
    // logon name is known.
    QString ConnectionLine() const;

  private:
    TRPCLinkor& component_;
};
