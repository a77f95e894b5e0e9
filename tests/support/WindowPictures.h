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
#include <QWidget>
#include <cstdio>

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
