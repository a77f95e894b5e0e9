#pragma once

#include <QLockFile>
#include <QPoint>
#include <QString>
#include <memory>

// Which of a few places on the screen a sample's window takes: the first
// one no running sample holds, kept by a lock file in `directory` for the
// life of the object, so that a second sample's window does not open exactly
// over the first.
class WindowSlot {
  public:
    static constexpr int Slots = 8;
    // How far each slot lies from the one before, down and to the right.
    static constexpr int Step = 32;

    explicit WindowSlot(const QString& directory);

    int Number() const { return number_; }
    QPoint Offset() const { return QPoint(Step * number_, Step * number_); }

  private:
    std::unique_ptr<QLockFile> lock_;
    int number_ = 0;
};
