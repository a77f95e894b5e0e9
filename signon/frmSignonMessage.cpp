/*
 * Shows the server's notice and a line about the connection in a modal window with an OK button.
 * RunSignonMessageWindow creates the window, fills the connection line and calls ShowModal, which
 * loads the notice and then runs the window. The help file switched in FormShow is restored
 * through done(). From FormCreate on, the window is registered as the one the appearance dialog
 * acts on, and the destructor withdraws that registration.
 */
#include "linkor/signon/frmSignonMessage.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "linkor/client/Trpcl.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/SignonWindowLook.h"
#include "linkor/util/AccessibleText.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/WindowMenu.h"
#include "linkor/util/ZQRFont.h"
#include "linkor/util/ZQRRich20.h"

namespace {

constexpr int DesignedWidth = 712;
constexpr int DesignedHeight = 509;
constexpr int Panel2Height = 79;
// Panel1 keeps its designed distance to the right edge and to Panel2.
constexpr int Panel1RightGap = 7;
constexpr int Panel1BottomGap = 5;

}  // namespace

// The controls are built first because FormCreate(), called last, already uses the viewer and the
// connection label.
TfrmSignonMsg::TfrmSignonMsg(SignonNotification& notification, QWidget* owner)
    : QDialog(owner), notification_(notification), ownComponent_(new TRPCLinkor(this)) {
    setObjectName(QStringLiteral("frmSignonMsg"));
    setWindowTitle(tr("System Use Notification"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 11));
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent() finds
    // both panels already created.
    resize(DesignedWidth, DesignedHeight);

    // Within this class the component is only asked for its version, by the window menu's handler.
    // As a child object it is deleted with the window.
    ownComponent_->setObjectName(QStringLiteral("RPCLinkor1"));
    ownComponent_->SetLoading(true);
    ownComponent_->SetListenerPort(9200);
    ownComponent_->SetServer(QStringLiteral("LINKORSERVER"));
    ownComponent_->Loaded();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The same size that resizeEvent() works out for the designed window: 712 - 7 = 705 and 509 -
    // 79 - 5 = 425.
    Panel1->setGeometry(0, 0, 705, 425);
    // The border of 4 around the viewer, whose own sunken frame is the inner
    // lowered bevel.
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(4, 4, 4, 4);

    mmoMsg = new TZQRRichEdit(Panel1);
    mmoMsg->setObjectName(QStringLiteral("mmoMsg"));
    mmoMsg->setReadOnly(true);
    mmoMsg->SetScrollBars(TScrollStyle::ssVertical);
    mmoMsg->SetHideScrollBars(false);
    mmoMsg->SetTabStop(false);
    TFont introFont;
    introFont.Name = QStringLiteral("Courier New");
    introFont.Size = 10;
    mmoMsg->SetFont(introFont);
    panel1Layout->addWidget(mmoMsg);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::NoFrame);
    Panel2->installEventFilter(this);

    lblConnection = new QLabel(Panel2);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblConnection->move(16, 56);

    BitBtn1 = new QPushButton(tr("&OK"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setFont(NamedFont(QStringLiteral("MS Sans Serif"), 13));
    BitBtn1->setGeometry(296, 11, 121, 26);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSignonMsg::BitBtn1Click);

    Panel2->setGeometry(0, DesignedHeight - Panel2Height, DesignedWidth, Panel2Height);
    DescribeControls({
        {mmoMsg, tr("Notification"), tr("The server's notice to everyone who signs on")},
        {lblConnection, tr("Connection"), tr("The server and port of the connection")},
        {BitBtn1, tr("OK"), tr("Goes on with the sign-on")},
    });
    FormCreate();
}

TfrmSignonMsg::~TfrmSignonMsg() {
    // Another window may have registered since; its registration must survive this one's end.
    if (SignonAppearanceWindow() == this) {
        SetSignonAppearanceWindow(nullptr, nullptr);
    }
}

void TfrmSignonMsg::FormCreate() {
    const QRect screen = PrimaryScreenGeometry();
    if (WantsLargeScreen(screen.width())) {
        setWindowState(windowState() | Qt::WindowMaximized);
        TFont font = mmoMsg->Font();
        font.Size = LargeScreenFontSize(screen.width());
        mmoMsg->SetFont(font);
    }
    // Changing a window flag hides a visible window in Qt, so this is done before the first show.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    CentreOnScreen(*this);
    try {
        ApplyStoredSignonLook(*this, *mmoMsg, DefaultSignonConfiguration);
    } catch (const std::exception& error) {
        // A stored value that does not convert: the window keeps its designed
        // look and the user learns why.
        TLinkorApplication::HandleException(this, error);
    }
    // Without a sign-on window the appearance dialog acts on this one.
    SetSignonAppearanceWindow(this, mmoMsg);
    mmoMsg->SetURLDetect(true);
    // Leaves the label empty in case DescribeConnection() gets no line or fails.
    lblConnection->clear();
}

void TfrmSignonMsg::DescribeConnection() {
    try {
        const QString line = notification_.ConnectionLine();
        if (!line.isEmpty()) {
            lblConnection->setText(line);
            // The label is in no layout, so it has to be fitted to its new text here.
            lblConnection->adjustSize();
        }
    } catch (const std::exception&) {
        // The connection line is a courtesy; the sign-on goes on without it.
    }
}

// The notice is fetched before the old lines are cleared and before the help file is switched. If
// the fetch throws, the modal loop and done() are not reached, so there must be no switch waiting
// to be restored.
void TfrmSignonMsg::FormShow() {
    AppendSignonWindowMenu(*this, [this](int id) {
        RunSignonWindowMenuCommand(*this, id, ownComponent_->LinkorVersion());
    });
    const QStringList lines = notification_.IntroText();
    mmoMsg->Lines().Clear();
    mmoMsg->Lines().AddStrings(lines);
    helpFile_.Switch();
}

void TfrmSignonMsg::ShowModal() {
    FormShow();
    raise();
    activateWindow();
    ExecModal(*this);
}

// accept(), reject() and the close box all arrive here. FormClose() goes first because
// QDialog::done() hides the window, and the placement is to be recorded while it is still shown.
void TfrmSignonMsg::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TfrmSignonMsg::FormClose() {
    RememberSignonPlacement(*this);
    helpFile_.Restore();
}

void TfrmSignonMsg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Panel2->setGeometry(0, height() - Panel2Height, width(), Panel2Height);
    // The lower limit of 0 matters for a very low window: at height 80 the sum is 80 - 79 - 5 =
    // -4.
    Panel1->resize(std::max(0, width() - Panel1RightGap),
                   std::max(0, height() - Panel2Height - Panel1BottomGap));
}

bool TfrmSignonMsg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize) {
        Panel2Resize();
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the button centred across the panel: at the designed width, (712 - 121) / 2 gives 295. Its
// height in the panel is left alone.
void TfrmSignonMsg::Panel2Resize() {
    BitBtn1->move((Panel2->width() - BitBtn1->width()) / 2, BitBtn1->y());
}

void TfrmSignonMsg::BitBtn1Click() {
    accept();
}

// The form lives on the stack, so its destructor also runs when ShowModal() throws.
void RunSignonMessageWindow(SignonNotification& notification) {
    TfrmSignonMsg form(notification);
    form.DescribeConnection();
    form.ShowModal();
}
