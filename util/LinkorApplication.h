#pragma once

#include "linkor/base/Export.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

// The application's exception handler: the object whose event handler raised
// (may be none) and the exception.
using TExceptionEvent = std::function<void(QObject* Sender, const std::exception& E)>;

// The application-wide object of the windows layer: the exception handler that
// every exception escaping an event handler reaches, the help file name, the
// main window and message processing; it installs the windows' translation
// for the user's language when the deployment has one (LinkorTranslation.h).
// Create it in place of QApplication; the
// handler and the help file name work with any QApplication, but only this
// class routes escaping exceptions to the handler.
class LINKOR_WIDGETS_EXPORT TLinkorApplication : public QApplication {
  public:
    TLinkorApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The installed handler; empty shows the message in an error box.
    static TExceptionEvent OnException();
    static void SetOnException(TExceptionEvent handler);
    // Hands the exception to the installed handler or the default one.
    static void HandleException(QObject* Sender, const std::exception& E);
    // The message of any exception, for those not derived from the library's.
    static QString MessageOf(const std::exception& E);

    static QString HelpFile();
    static void SetHelpFile(const QString& fileName);
    // The help file of the sign-on windows: "novhelp.hlp" in the directory
    // that the machine value "LinkorDr" of "Software\Mervo\Linkor" names.
    static QString SignonHelpFile();
    // Opens the help file at a topic; false when it does not exist or cannot
    // be opened.
    static bool ShowHelp(int helpContext);

    // The application's main window, as the application set it (none before).
    static QWidget* MainForm();
    static void SetMainForm(QWidget* form);

    static void ProcessMessages();
};
