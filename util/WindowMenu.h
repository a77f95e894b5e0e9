#pragma once

#include <QString>
#include <functional>

class QAction;
class QWidget;

// The two commands that the sign-on windows add to their window menu.
inline constexpr int WindowMenuProperties = 1;
inline constexpr int WindowMenuAbout = 2;

// Adds an entry with the command identifier id to the window's own menu.
// Window managers on Linux keep the title-bar menu to themselves, so the entry
// goes on the window's context menu; onCommand runs with id when it is chosen.
// The action's object name is "windowMenuEntry" followed by id.
QAction* AppendWindowMenuEntry(QWidget& window, int id, const QString& text,
                               const std::function<void(int id)>& onCommand);

// Adds "&Properties..." (1) and "&About RPCLinkor" (2).
void AppendSignonWindowMenu(QWidget& window, const std::function<void(int id)>& onCommand);
