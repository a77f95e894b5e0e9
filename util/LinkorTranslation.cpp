#include "linkor/util/LinkorTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <memory>

QStringList LinkorTranslationDirectories() {
    QStringList directories;
    const QString named = qEnvironmentVariable("LINKOR_TRANSLATIONS_DIR");
    if (!named.isEmpty()) {
        directories << named;
    }
    const QDir programs(QCoreApplication::applicationDirPath());
    directories << QDir::cleanPath(
                       programs.filePath(QStringLiteral("../share/linkor/translations")))
                << programs.filePath(QStringLiteral("translations"));
    return directories;
}

QTranslator* InstallLinkorTranslation(const QLocale& locale, const QStringList& directories) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return nullptr;
    }
    for (const QString& directory : directories) {
        auto translator = std::make_unique<QTranslator>(application);
        if (translator->load(locale, QStringLiteral("linkor"), QStringLiteral("_"), directory) &&
            QCoreApplication::installTranslator(translator.get())) {
            return translator.release();
        }
    }
    return nullptr;
}
