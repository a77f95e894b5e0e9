#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedVariable.h"

// A directory put first on PATH, holding the stand-in SSH client
// (TUNNEL_STANDIN_PATH) under the names given.
class StandInPath {
  public:
    static constexpr int RecordLimitMs = 10000;

    explicit StandInPath(const QStringList& names)
        : path_("PATH", (directory_.path() + QLatin1Char(':')).toLocal8Bit() + qgetenv("PATH")),
          record_("LINKOR_STANDIN_RECORD", RecordPath().toLocal8Bit()) {
        for (const QString& name : names) {
            QFile::link(QStringLiteral(TUNNEL_STANDIN_PATH), directory_.filePath(name));
        }
    }
    QString RecordPath() const { return directory_.filePath(QStringLiteral("record")); }
    // The runs recorded so far, one line of arguments each.
    QStringList Runs() const {
        QFile file(RecordPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList runs = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        runs.removeLast();
        return runs;
    }
    // Waits, bounded, until a started program has recorded its run.
    QStringList AwaitRuns(qsizetype count) const {
        const QDeadlineTimer deadline(RecordLimitMs);
        while (Runs().size() < count && !deadline.hasExpired()) {
            QTest::qWait(20);
        }
        return Runs();
    }

  private:
    QTemporaryDir directory_;
    ScopedVariable path_;
    ScopedVariable record_;
};
