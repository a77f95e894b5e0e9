#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdio>

#include "linkor/context/TContextorControl.h"
#include "linkor/sample/SampleHelp.h"
#include "linkor/sample/SamplePhrases.h"
#include "linkor/sample/SampleText.h"
#include "linkor/sample/WindowSlot.h"
#include "linkor/sample/fQvnSample1.h"
#include "linkor/signon/QtSignonUserInterface.h"
#include "linkor/token/LinkorRuntime.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/LinkorTranslation.h"

int main(int argc, char** argv) {
    // Before the application, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (WantsSampleHelp(arguments)) {
        // No display needed: the help is read in the user's language all the same.
        const QCoreApplication core(argc, argv);
        InstallLinkorTranslation(QLocale(), LinkorTranslationDirectories());
        std::fputs(qUtf8Printable(SampleHelpText()), stdout);
        return 0;
    }
    TLinkorApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QvnSample1"));
    // Failures that no caller receives, such as a failing keep-alive pulse,
    // reach the same handler as those of the window's buttons.
    // The sign-on opens its windows through signonWindows, and a desktop with a
    // token service signs its user on with a token first.
    QtSignonUserInterface signonWindows;
    LinkorSetup setup;
    setup.userInterface = &signonWindows;
    setup.errorHandler = [](const std::exception& error) {
        TLinkorApplication::HandleException(nullptr, error);
    };
    Linkor::setup(setup);
    // With --shared-context the sample takes part in the desktop's shared
    // user context: a user signed on there signs on here without codes.
    std::unique_ptr<TContextorControl> sharedContext;
    if (QCoreApplication::arguments().contains(QStringLiteral("--shared-context"))) {
        try {
            sharedContext = JoinDesktopContext(QStringLiteral("QvnSample1#"));
        } catch (const EContextorError& error) {
            signonWindows.ShowWarning(
                SampleText::tr("The desktop's shared context is not available, so the sample "
                               "signs on without it.\n\n") +
                error.Message());
        }
    }
    try {
        TForm1 Form1(ReadSamplePhrases(QCoreApplication::arguments()));
        Form1.SetSharedContext(sharedContext.get());
        TLinkorApplication::SetMainForm(&Form1);
        const WindowSlot slot(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        Form1.move(Form1.pos() + slot.Offset());
        Form1.show();
        return QCoreApplication::exec();
    } catch (const std::exception& error) {
        // The window could not be made, for one a machine setting that does
        // not convert; there is nothing to run.
        TLinkorApplication::HandleException(nullptr, error);
        return 1;
    }
}
