// The window while a connect waits on a server that does not answer: it
// shows that it waits, repaints and takes input, and "Cancel" ends the wait;
// a refused server's error box names the server and port. Where the window
// opens when another sample's window is open already.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "linkor/client/Trpcl.h"
#include "linkor/sample/WindowSlot.h"
#include "linkor/sample/fQvnSample1.h"
#include "tests/sample/SampleTesting.h"
#include "tests/support/RegistrySandbox.h"
#include "tests/support/ScriptedServer.h"

namespace {

constexpr int WaitMs = 10'000;

// Counts the paints of a widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints() const { return paints_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
        }
        return false;
    }

  private:
    int paints_ = 0;
};

class SampleWait : public testing::Test {
  protected:
    void SetUp() override {
        form.RemoteServer->setText(QStringLiteral("127.0.0.1"));
        form.show();
        // A window manager on a loaded machine can take longer than Qt's
        // default 5 s to map the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 30'000));
    }

    RegistrySandbox registry;
    TForm1 form{ReferencePhrases()};
    QStringList messages;
};

TEST_F(SampleWait, AConnectToASilentServerShowsItWaitsAndCancelEndsIt) {
    // The server takes the connection and never answers the handshake.
    ScriptedServer server;
    server.ExpectRequest().Stall();
    server.Start();
    form.RemotePort->setText(QString::number(server.Port()));
    EXPECT_FALSE(form.busyIndicator->isVisible());
    EXPECT_FALSE(form.btnCancel->isVisible());

    ModalScript noBoxes;
    QTest::mouseClick(form.btnHTTP, Qt::LeftButton);
    // The click returned while the connect waits.
    ASSERT_TRUE(form.Waiting());
    EXPECT_TRUE(form.busyIndicator->isVisible());
    EXPECT_TRUE(form.btnCancel->isVisible());
    EXPECT_TRUE(form.lblWaiting->text().contains(QString::number(server.Port())))
        << form.lblWaiting->text().toStdString();
    EXPECT_FALSE(form.btnHTTP->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&server] { return server.Requests().size() == 1; }, WaitMs));

    // It repaints and takes input meanwhile.
    PaintCounter painted(&form);
    form.update();
    ASSERT_TRUE(QTest::qWaitFor([&painted] { return painted.Paints() > 0; }, WaitMs));
    form.edtPhrase->setFocus();
    QTest::keyClicks(form.edtPhrase, QStringLiteral("typed while waiting"));
    EXPECT_EQ(form.edtPhrase->text(), QStringLiteral("typed while waiting"));
    // Enter does not start an echo while the connect waits.
    QTest::keyClick(form.edtPhrase, Qt::Key_Return);
    EXPECT_TRUE(form.Waiting());

    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(form.Waiting());
    EXPECT_FALSE(form.busyIndicator->isVisible());
    EXPECT_FALSE(form.btnCancel->isVisible());
    EXPECT_FALSE(form.RPCL->Connected());
    // The buttons are as they were before the click, and no box came up.
    EXPECT_TRUE(form.btnHTTP->isEnabled());
    EXPECT_TRUE(form.btnTCPIP->isEnabled());
    EXPECT_FALSE(form.btnEcho->isEnabled());
    EXPECT_TRUE(noBoxes.Seen().isEmpty());
    EXPECT_TRUE(server.WaitForClientCloses(1, WaitMs));
}

TEST_F(SampleWait, ARefusedServerIsNamedInTheErrorBox) {
    int port = 0;
    {
        ScriptedServer gone;  // a port that was just free
        port = gone.Port();
    }
    form.RemotePort->setText(QString::number(port));
    {
        ModalScript script;
        AnswerMessages(script, messages);
        QTest::mouseClick(form.btnHTTP, Qt::LeftButton);
        EXPECT_TRUE(form.Waiting());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.Waiting(); }, WaitMs));
    }
    ASSERT_EQ(messages.size(), 1);
    const QString& text = messages.at(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error encountered.\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Function was: WSAConnectByName")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Server was: 127.0.0.1, port %1").arg(port)))
        << text.toStdString();
    EXPECT_FALSE(form.busyIndicator->isVisible());
    EXPECT_TRUE(form.btnHTTP->isEnabled());
}

TEST(SampleWindowSlot, ASecondWindowOpensAStepAwayFromTheFirst) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    auto first = std::make_unique<WindowSlot>(directory.path());
    const WindowSlot second(directory.path());
    EXPECT_EQ(first->Offset(), QPoint(0, 0));
    EXPECT_EQ(second.Number(), 1);
    EXPECT_NE(second.Offset(), first->Offset());
    // A place given up is taken by the next window.
    first.reset();
    const WindowSlot third(directory.path());
    EXPECT_EQ(third.Number(), 0);
}

}  // namespace
