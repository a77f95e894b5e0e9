/*
 * Keeps the shell's past lines in a file and decides which lines may go there. Keeps is the one
 * filter, applied by Append before writing and by Load after reading, so a change to it also
 * affects lines already stored. An empty path switches the file off: Load returns nothing and
 * Append reports success. Failures to write are reported through Complain and do not throw.
 */
#include "linkor/cli/ShellHistory.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linkor/cli/LinkorText.h"
#include "linkor/cli/ShellWords.h"
#include "linkor/wire/ServerProcedures.h"

namespace {

// Appended to, never inherited by child programs; off Windows a symbolic
// link put in its place is refused. Windows: binary, so lines keep their ends.
#ifdef _WIN32
constexpr int HistoryOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_BINARY | O_NOINHERIT;
#else
constexpr int HistoryOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
#endif

constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
// Lines are searched for a secret anywhere in them, so one of a character or two would rule out a
// great many ordinary lines.
constexpr qsizetype ShortestSecret = 3;

// Procedures whose parameters carry codes, tokens, phrases or secrets.
bool CarriesSecrets(const QString& procedure) {
    using namespace ServerProcedure;
    // Brought to one form because the name is compared whole, and the user may have typed it in
    // lower case.
    const QString name = procedure.trimmed().toUpper();
    for (const QString& secret : {AvCode, ChangeVerifyCode, EssoValidate, IamBindUser, SignonSetup,
                                  SetVisitor, GetToken, GetCcowToken, CcowVaultParam}) {
        if (name == secret) {
            return true;
        }
    }
    return false;
}

QStringList Words(const QString& line) {
    try {
        return SplitShellWords(line);
    } catch (const std::exception&) {
        // Unsplittable: judged by its blank-separated pieces.
        return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
}

}  // namespace

QString ShellHistory::DefaultPath(const QProcessEnvironment& environment) {
    QString state = environment.value(QStringLiteral("XDG_STATE_HOME"));
    // An unset variable reads as an empty text, which is not absolute either, so unset and
    // relative values both fall back to HOME.
    if (!QDir::isAbsolutePath(state)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        if (!QDir::isAbsolutePath(home)) {
            return {};
        }
        state = home + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/linkor/history");
}

ShellHistory::ShellHistory(const QString& path, const QStringList& secrets) : path_(path) {
    for (const QString& secret : secrets) {
        if (secret.size() >= ShortestSecret) {
            secrets_.append(secret);
        }
    }
}

bool ShellHistory::Keeps(const QString& line) const {
    // The test for a blank line comes first: it also covers the empty line, for which at(0) would
    // be out of range.
    if (line.trimmed().isEmpty() || line.at(0).isSpace()) {
        return false;
    }
    for (const QString& secret : secrets_) {
        if (line.contains(secret, Qt::CaseInsensitive)) {
            return false;
        }
    }
    const QStringList words = Words(line);
    if (!words.isEmpty() && CarriesSecrets(words.first())) {
        return false;
    }
    // Matches a whole word with exactly one semicolon and text on both sides, such as "abc;def".
    static const QRegularExpression codePair(QStringLiteral("^[^\\s;]+;[^\\s;]+$"));
    for (const QString& word : words) {
        if (codePair.match(word).hasMatch()) {
            return false;
        }
    }
    return true;
}

QStringList ShellHistory::Load() {
    QFile file(path_);
    if (path_.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    if (file.size() > MaxFileSize) {
        // Only the end of a large file is read. The first piece may then start in the middle of a
        // line; being the oldest, it is the first to go when there are too many entries.
        file.seek(file.size() - MaxFileSize);
    }
    QStringList lines = QString::fromUtf8(file.read(MaxFileSize)).split(QLatin1Char('\n'));
    file.close();
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // Lines from an older rule, or written by hand, obey the rule of today.
    lines.removeIf([this](const QString& line) { return !Keeps(line); });
    // Noted before the list is shortened. The file is rewritten only past twice the limit: 1500
    // lines return the last 1000 and leave it alone, 2001 also cut it, which spares a rewrite at
    // each start.
    const bool cut = lines.size() > 2 * MaxEntries;
    if (lines.size() > MaxEntries) {
        lines = lines.mid(lines.size() - MaxEntries);
    }
    if (cut) {
        // QSaveFile writes to a temporary file and replaces the old one at commit, so a failure
        // midway leaves the history as it was. The entries are returned either way.
        QSaveFile shorter(path_);
        if (shorter.open(QIODevice::WriteOnly)) {
            shorter.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            shorter.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            shorter.commit();
        }
    }
    return lines;
}

bool ShellHistory::Append(const QString& line) {
    // A line left out on purpose is no failure, hence true.
    if (path_.isEmpty() || !Keeps(line)) {
        return true;
    }
    const QString directory = QFileInfo(path_).absolutePath();
    if (!QFileInfo::exists(directory)) {
        if (!QDir().mkpath(directory)) {
            Complain(LinkorText::tr("cannot make the directory %1").arg(directory));
            return false;
        }
        // Only a directory made here is narrowed to its owner; an existing one keeps its
        // permissions.
        QFile::setPermissions(
            directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray name = QFile::encodeName(path_);
    // The mode counts only when this call creates the file.
    const int fd = ::open(name.constData(), HistoryOpenFlags, 0600);
    if (fd < 0) {
        Complain(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Line and newline go out in one write, so that shells appending to the same file do not come
    // between them.
    const QByteArray bytes = line.toUtf8() + '\n';
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                         static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) {
        Complain(LinkorText::tr("a write failed"));
    }
    return written;
}

void ShellHistory::Complain(const QString& why) {
    // Said once per object, or a read-only directory would bring the message after each line.
    if (!complained_) {
        complained_ = true;
        std::fputs(
            qUtf8Printable(
                LinkorText::tr("linkor: the history is not kept in %1: %2.\n").arg(path_, why)),
            stderr);
    }
}
