// What the programs that render windows to PNG files share.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

#include "linkor/base/MFunStr.h"

// Renders on the offscreen platform unless the environment names another;
// before the application object is made.
inline void PreferOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// An empty registry of the program's own while it lives, so that rendering
// leaves the user's settings alone.
class ScratchRegistry {
  public:
    ScratchRegistry() { qputenv(RegistryDirectoryVariable, directory_.path().toLocal8Bit()); }

  private:
    QTemporaryDir directory_;
};

// The intro text of a demo server's seed file; empty when no file is given,
// it cannot be read, or it has no intro.
inline QStringList SeedIntroLines(const QString& seedFile) {
    QStringList lines;
    QFile file(seedFile);
    if (seedFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QJsonValue& line :
         QJsonDocument::fromJson(file.readAll()).object().value("intro").toArray()) {
        lines.append(line.toString());
    }
    return lines;
}

// Shows the window, saves its picture as `name`.png in `out`, says so on
// standard output, and hides it again; whether the picture was saved.
inline bool SaveWindowPicture(QWidget& widget, const QDir& out, const QString& name) {
    widget.show();
    QApplication::processEvents();
    const QString path = out.filePath(name + ".png");
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    widget.hide();
    return saved;
}
