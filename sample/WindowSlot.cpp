#include "linkor/sample/WindowSlot.h"

#include <QDir>

WindowSlot::WindowSlot(const QString& directory) {
    QDir().mkpath(directory);
    for (int slot = 0; slot < Slots; ++slot) {
        auto lock = std::make_unique<QLockFile>(
            QDir(directory).filePath(QStringLiteral("QvnSample1-window-%1.lock").arg(slot)));
        // A lock left by a sample that ended without removing it is taken over.
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            number_ = slot;
            return;
        }
    }
    // Every slot is held: the window opens one step past the last.
    number_ = Slots;
}
