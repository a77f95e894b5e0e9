#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// The local computer's fully qualified DNS name (the host name resolved to
// its canonical name), or empty when the computer has no name. The look-up
// runs beside the calling thread, whose events go on; when it takes longer
// than `limit` the host name as it stands is the answer.
QString GetLocalComputerName(std::chrono::milliseconds limit);

// GetLocalComputerName through the event loop: `found` hears the name
// once, from the event loop, when the look-up has ended. Destroying the
// look-up first ends the wait; the look-up's thread then finishes alone.
class LocalComputerNameLookUp {
  public:
    using Found = std::function<void(const QString& name)>;

    explicit LocalComputerNameLookUp(Found found);
    ~LocalComputerNameLookUp();
    LocalComputerNameLookUp(const LocalComputerNameLookUp&) = delete;
    LocalComputerNameLookUp& operator=(const LocalComputerNameLookUp&) = delete;

    void Start();
    // The host name as it stands, the answer when the look-up takes too
    // long (empty: the computer has no name, or the look-up has not started).
    const QString& HostName() const { return hostName_; }

  private:
    struct Shared;

    void Ended(const QString& name);

    Found found_;
    QString hostName_;
    std::shared_ptr<Shared> shared_;
    // Takes what the thread posts; posts to it end with the look-up.
    QObject receiver_;
};

// The running program's file name, without its directory.
QString ProgramFileName();
