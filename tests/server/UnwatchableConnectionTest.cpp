// A connection that its worker's epoll set refuses (here on the descriptor
// of a regular file, which epoll cannot watch): left unwatched, its client
// would wait for ever. It is closed, the server hears that it has gone, so
// its place is free again, and the reason is logged for the operator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "linkor/server/ConnectionActivity.h"
#include "linkor/server/ServerCore.h"
#include "linkor/server/Store.h"
#include "linkor/server/Worker.h"

namespace {

constexpr int LimitMs = 10000;
constexpr quint64 ConnectionId = 7;

// The warnings logged while it lives.
class CapturedWarnings {
  public:
    CapturedWarnings() : previous_(qInstallMessageHandler(&CapturedWarnings::Handle)) {
        lines_.clear();
    }
    ~CapturedWarnings() { qInstallMessageHandler(previous_); }
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;

    const QStringList& Lines() const { return lines_; }

  private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) {
            lines_.append(text);
        }
    }
    static inline QStringList lines_;
    QtMessageHandler previous_;
};

TEST(UnwatchableConnection, IsClosedReportedGoneAndLogged) {
    QTemporaryDir directory;
    const QString database = directory.filePath("server.db");
    QString error;
    Store store;
    ASSERT_TRUE(store.Open(database, error)) << error.toStdString();
    ASSERT_TRUE(store.FinishCreation(error)) << error.toStdString();
    ServerCore core(store);
    Worker worker(core, std::nullopt);
    ASSERT_TRUE(worker.Begin(database, error)) << error.toStdString();
    std::vector<quint64> closed;
    QObject::connect(&worker, &Worker::Closed, [&closed](quint64 id) { closed.push_back(id); });

    const QString path = directory.filePath("not-a-socket");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The worker takes this descriptor over and closes it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);

    CapturedWarnings warnings;
    worker.Adopt(descriptor, false, ConnectionId, std::make_shared<ConnectionActivity>());
    const QDeadlineTimer deadline(LimitMs);
    while (closed.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    ASSERT_FALSE(closed.empty()) << "the server never heard that the connection had gone";
    EXPECT_EQ(closed, std::vector<quint64>{ConnectionId});
    ASSERT_EQ(warnings.Lines().size(), 1) << warnings.Lines().join('\n').toStdString();
    EXPECT_TRUE(warnings.Lines()[0].contains(QLatin1String("cannot watch its socket")))
        << warnings.Lines()[0].toStdString();
}

}  // namespace
