#include "linkor/util/LinkorApplication.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/util/LinkorTranslation.h"
#include "linkor/util/WidgetWaitCursor.h"
#include "linkor/util/fRPCLErrMsg.h"

namespace {

struct ApplicationState {
    TExceptionEvent onException;
    QString helpFile;
    QPointer<QWidget> mainForm;
};

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

// An exception that is not a std::exception reaches the handler as this.
class EUnknownException : public Exception {
  public:
    EUnknownException() : Exception(QStringLiteral("An unknown error occurred.")) {}
};

}  // namespace

TLinkorApplication::TLinkorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallWidgetWaitCursorHooks();
    InstallLinkorTranslation(QLocale(), LinkorTranslationDirectories());
}

bool TLinkorApplication::notify(QObject* receiver, QEvent* event) {
    // Qt cannot carry an exception through its event loop: it stops here.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(receiver, e);
    } catch (...) {
        HandleException(receiver, EUnknownException());
    }
    return false;
}

TExceptionEvent TLinkorApplication::OnException() {
    return State().onException;
}

void TLinkorApplication::SetOnException(TExceptionEvent handler) {
    State().onException = std::move(handler);
}

void TLinkorApplication::HandleException(QObject* Sender, const std::exception& E) {
    // A copy, so that a handler that installs another stays valid while it runs.
    const TExceptionEvent handler = State().onException;
    if (handler) {
        handler(Sender, E);
    } else {
        ShowErrorText(MessageOf(E));
    }
}

QString TLinkorApplication::MessageOf(const std::exception& E) {
    if (const auto* own = dynamic_cast<const Exception*>(&E)) {
        return own->Message();
    }
    return QString::fromLocal8Bit(E.what());
}

QString TLinkorApplication::HelpFile() {
    return State().helpFile;
}

void TLinkorApplication::SetHelpFile(const QString& fileName) {
    State().helpFile = fileName;
}

QString TLinkorApplication::SignonHelpFile() {
    const QString directory =
        ReadRegistryString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Mervo\\Linkor"),
                           QStringLiteral("LinkorDr"));
    // The directory is a path of this machine, so its separator is the native one.
    return directory + QDir::separator() + QStringLiteral("novhelp.hlp");
}

bool TLinkorApplication::ShowHelp(int /*helpContext*/) {
    // The help viewers here open a file as a whole; the topic is not passed on.
    const QString file = HelpFile();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

QWidget* TLinkorApplication::MainForm() {
    return State().mainForm;
}

void TLinkorApplication::SetMainForm(QWidget* form) {
    State().mainForm = form;
}

void TLinkorApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}
