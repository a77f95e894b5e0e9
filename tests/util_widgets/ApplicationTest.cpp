/*
 * Exercises the application-wide services of the widget layer: the handler for escaped exceptions,
 * the help file name, the wait cursor, the window menu and bringing the program to the front. Most
 * of this state is static and outlives a test, so the tests put back or clear what they set. Where
 * a modal box is expected, its answer is scripted before the call that opens it, because that call
 * returns only once the box is closed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QWidget>

#include "linkor/base/Exception.h"
#include "linkor/base/WaitCursor.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/WidgetWaitCursor.h"
#include "linkor/util/WindowMenu.h"
#include "tests/support/ModalScript.h"

namespace {

// An object whose event handler raises, as a faulty window handler would.
class Raising : public QObject {
  public:
    // Only QEvent::User raises; other events take the normal path, so the object can be created
    // and destroyed without trouble.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw Exception("handler failed");
        }
        return QObject::event(event);
    }
};

// Installs a handler for one test and puts the one before back.
class HandlerGuard {
  public:
    // The old handler is saved in the initialiser list, before the body installs the new one.
    // Declare the guard after the variables its handler captures by reference, so that it is
    // destroyed before them.
    explicit HandlerGuard(TExceptionEvent handler) : previous_(TLinkorApplication::OnException()) {
        TLinkorApplication::SetOnException(std::move(handler));
    }
    ~HandlerGuard() { TLinkorApplication::SetOnException(previous_); }

  private:
    TExceptionEvent previous_;
};

TEST(ApplicationObject, EscapingExceptionsReachTheInstalledHandler) {
    QObject* sender = nullptr;
    QString message;
    HandlerGuard guard([&](QObject* s, const std::exception& e) {
        sender = s;
        message = TLinkorApplication::MessageOf(e);
    });
    Raising raising;
    QEvent event(QEvent::User);
    // sendEvent delivers at once on this thread, so the handler has already run when the next line
    // checks its results.
    QCoreApplication::sendEvent(&raising, &event);
    EXPECT_EQ(sender, &raising);
    EXPECT_EQ(message, QStringLiteral("handler failed"));
}

TEST(ApplicationObject, WithoutHandlerTheMessageIsShownInAnErrorBox) {
    HandlerGuard guard({});
    QString shown;
    ModalScript script;
    script.Expect(MessageBoxObjectName, [&shown](QDialog& dialog) {
        shown = static_cast<QMessageBox&>(dialog).text();
        AnswerMessageBox(dialog, QMessageBox::Ok);
    });
    Raising raising;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&raising, &event);
    EXPECT_EQ(shown, QStringLiteral("handler failed"));
}

TEST(ApplicationObject, KeepsTheHelpFileName) {
    // The name is shared by the process, so the earlier value is put back at the end.
    const QString before = TLinkorApplication::HelpFile();
    TLinkorApplication::SetHelpFile("/opt/linkor/novhelp.hlp");
    EXPECT_EQ(TLinkorApplication::HelpFile(), QStringLiteral("/opt/linkor/novhelp.hlp"));
    TLinkorApplication::SetHelpFile(before);
}

TEST(WaitCursor, ShowsAndRestoresTheOverrideCursorAndSetDefaultDropsAll) {
    InstallWidgetWaitCursorHooks();
    // A cursor left over from another test would make the checks below meaningless, so the test
    // stops here if there is one.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        ScopedWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A nested call leaves the cursor alone.
        ScopedWaitCursor nested;
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Qt keeps override cursors on a stack. Two are pushed, so a single restore would leave the
    // cross cursor showing.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    SetDefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowMenu, TheTwoEntriesAreOnTheWindowsOwnMenu) {
    QWidget window;
    QList<int> chosen;
    AppendSignonWindowMenu(window, [&chosen](int id) { chosen.append(id); });
    // With this policy Qt builds the context menu from the widget's own actions, so adding the
    // actions is enough.
    EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(window.actions().size(), 2);
    EXPECT_EQ(window.actions().at(0)->text(), QStringLiteral("&Properties..."));
    EXPECT_EQ(window.actions().at(1)->text(), QStringLiteral("&About RPCLinkor"));
    // The second entry is triggered first, so the ids must follow the entry and not the order of
    // the clicks.
    window.findChild<QAction*>("windowMenuEntry2")->trigger();
    window.findChild<QAction*>("windowMenuEntry1")->trigger();
    EXPECT_EQ(chosen, (QList<int>{WindowMenuAbout, WindowMenuProperties}));
}

TEST(ForceApplicationForeground, RestoresAMinimisedApplication) {
    QWidget main;
    TLinkorApplication::SetMainForm(&main);
    main.showMinimized();
    EXPECT_TRUE(ForceApplicationForeground());
    // Qt also counts a minimised window as visible, so this flag, not isVisible, shows that the
    // window was restored.
    EXPECT_FALSE(main.windowState().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(main.isVisible());
    // The window is a local variable, so the shared pointer to it is cleared before it is
    // destroyed.
    TLinkorApplication::SetMainForm(nullptr);
}

TEST(ForceApplicationForeground, ShowsAHiddenMainWindow) {
    QWidget main;
    TLinkorApplication::SetMainForm(&main);
    ASSERT_FALSE(main.isVisible());
    EXPECT_TRUE(ForceApplicationForeground());
    EXPECT_TRUE(main.isVisible());
    TLinkorApplication::SetMainForm(nullptr);
}

TEST(ForceApplicationForeground, WithoutAnyWindowDoesNothingHarmful) {
    TLinkorApplication::SetMainForm(nullptr);
    EXPECT_TRUE(ForceApplicationForeground());
    EXPECT_EQ(ForegroundWindow(), nullptr);
    // There is no result to check; the call just has to return when given no window.
    RestoreForegroundWindow(nullptr);
}

}  // namespace
