#include "linkor/util/WindowMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

QAction* AppendWindowMenuEntry(QWidget& window, int id, const QString& text,
                               const std::function<void(int id)>& onCommand) {
    // With this policy Qt builds the menu from the window's action list, so entries appear in the
    // order of the calls.
    window.setContextMenuPolicy(Qt::ActionsContextMenu);
    // The window is the parent and deletes the action with itself.
    auto* action = new QAction(text, &window);
    action->setObjectName(QStringLiteral("windowMenuEntry%1").arg(id));
    action->setData(id);
    QObject::connect(action, &QAction::triggered, &window, [onCommand, id] {
        if (onCommand) {
            onCommand(id);
        }
    });
    window.addAction(action);
    return action;
}

void AppendSignonWindowMenu(QWidget& window, const std::function<void(int id)>& onCommand) {
    AppendWindowMenuEntry(window, WindowMenuProperties,
                          QCoreApplication::translate("WindowMenu", "&Properties..."), onCommand);
    AppendWindowMenuEntry(window, WindowMenuAbout,
                          QCoreApplication::translate("WindowMenu", "&About RPCLinkor"), onCommand);
}
