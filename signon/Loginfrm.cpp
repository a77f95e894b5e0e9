#include "linkor/signon/Loginfrm.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "linkor/client/Trpcl.h"
#include "linkor/signon/SignonCodeField.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/signon/SignonWindowLook.h"
#include "linkor/util/AccessibleText.h"
#include "linkor/util/FocusFrame.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/WindowMenu.h"
#include "linkor/util/ZQRFont.h"
#include "linkor/util/ZQRRich20.h"
#include "linkor/util/fRPCLErrMsg.h"

namespace {

constexpr int DesignedWidth = 771;
constexpr int DesignedHeight = 546;
constexpr int Panel7Height = 144;
constexpr int Panel8Width = 349;
constexpr int Bevel1Height = 26;
// Panel1 keeps its designed distances to the window's edges.
constexpr QRect Panel1Designed(8, 3, 761, 409);
constexpr int Panel1RightGap = DesignedWidth - 8 - 761;
constexpr int Panel1BottomGap = DesignedHeight - 3 - 409;
// Where the code captions end, and the designed places right of them.
constexpr int CodeCaptionsRight = 124;
constexpr int CodeFieldsLeft = 128;
constexpr int CodeButtonsLeft = 252;
constexpr int CodePanelRightMargin = Panel8Width - 252 - 85;
// The designed places let the blank after a caption's colon, a pixel or two,
// reach under its value.
constexpr int StatusCaptionOverlap = 2;
const QString SansSerif = QStringLiteral("MS Sans Serif");

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint place,
                  const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(place);
    // Needs the font and text in place, as the size is taken from them.
    label->adjustSize();
    return label;
}

QFrame* MakeFrame(QWidget* parent, const char* name, int style, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(style);
    frame->setGeometry(geometry);
    return frame;
}

QLineEdit* MakeCodeField(QWidget* parent, const char* name, const QRect& geometry) {
    QLineEdit* field = MakeSignonCodeField(parent, name, geometry);
    // The codes are upper case; the field shows what will be sent.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = field->cursorPosition();
            field->setText(upper);
            field->setCursorPosition(cursor);
            field->setModified(true);
        }
    });
    return field;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        QStyle::StandardPixmap icon, const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFont(NamedFont(SansSerif, 13, true));
    button->setGeometry(geometry);
    return button;
}

// The picture beside the codes: a padlock on the house blue.
QPixmap SignonPicture() {
    QPixmap picture(117, 78);
    // A new pixmap has undefined content; the transparent fill also keeps the corners outside the
    // rounded rectangle see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 78);
    sky.setColorAt(0, QColor(32, 72, 140));
    sky.setColorAt(1, QColor(12, 36, 84));
    painter.setBrush(sky);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 116, 77), 8, 8);
    painter.setPen(QPen(QColor(220, 224, 232), 6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(46, 38);
    shackle.lineTo(46, 26);
    // The half circle starts at 180 degrees, the left side, and the negative sweep runs clockwise
    // over the top. The rectangle's middle is at y = 12 + 28 / 2 = 26, so the arc joins the line
    // ending at 46,26 and finishes at 71,26.
    shackle.arcTo(QRectF(46, 12, 25, 28), 180, -180);
    shackle.lineTo(71, 38);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(236, 188, 64));
    // Drawn after the shackle, so the body, which starts at y = 36, covers the shackle's ends at y
    // = 38.
    painter.drawRoundedRect(QRectF(38, 36, 41, 30), 4, 4);
    painter.setBrush(QColor(60, 44, 12));
    painter.drawEllipse(QPointF(58.5, 48), 4, 4);
    painter.drawRect(QRectF(57, 50, 3, 9));
    return picture;
}

}  // namespace

TfrmSignon::TfrmSignon(SignonWindowLogic& logic, QWidget* owner)
    : QDialog(owner), logic_(logic), ownComponent_(new TRPCLinkor(this)) {
    setObjectName(QStringLiteral("frmSignon"));
    setWindowTitle(tr("Mervo Sign-on"));
    setFont(NamedFont(SansSerif, 16));
    resize(DesignedWidth, DesignedHeight);

    ownComponent_->setObjectName(QStringLiteral("RPCLinkor1"));
    ownComponent_->SetLoading(true);
    ownComponent_->SetListenerPort(9300);
    ownComponent_->SetServer(QStringLiteral("LINKORSERVER"));
    ownComponent_->SetKernelLogIn(true);
    ownComponent_->LogIn()->SetMode(TLoginMode::lmAVCodes);
    ownComponent_->Loaded();

    MakeIntroPanel();
    MakeStatusPanel();
    MakeCodePanel();
    DescribeControls();
    FitControlsToText();
    // Panel1 reaches a little into Panel7's empty top edge; the viewer stays whole.
    Panel1->raise();

    setTabOrder(accessCode, verifyCode);
    setTabOrder(verifyCode, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, cbxChangeVerifyCode);
    setTabOrder(cbxChangeVerifyCode, introText);
    FrameTheFocus(*this);
    accessCode->setFocus();

    connect(btnOk, &QPushButton::clicked, this, &TfrmSignon::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSignon::btnCancelClick);
    logic_.OnEnableWindow = [this](bool enabled) { setEnabled(enabled); };

    FormCreate();
}

TfrmSignon::~TfrmSignon() {
    logic_.OnEnableWindow = nullptr;
    // Another window may have registered itself since; its registration must survive the end of
    // this one.
    if (SignonAppearanceWindow() == this) {
        SetSignonAppearanceWindow(nullptr, nullptr);
    }
}

void TfrmSignon::MakeIntroPanel() {
    Panel1 = MakeFrame(this, "Panel1", QFrame::Panel | QFrame::Raised, Panel1Designed);
    // The border of 4 round the viewer, whose own sunken frame is the inner
    // lowered bevel.
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(4, 4, 4, 4);
    introText = new TZQRRichEdit(Panel1);
    introText->setObjectName(QStringLiteral("introText"));
    introText->setReadOnly(true);
    introText->SetScrollBars(TScrollStyle::ssVertical);
    introText->SetHideScrollBars(false);
    introText->SetURLDetect(false);
    TFont introFont;
    introFont.Name = QStringLiteral("Courier New");
    introFont.Size = 10;  // 13 pixels high
    introText->SetFont(introFont);
    layout->addWidget(introText);
}

void TfrmSignon::MakeStatusPanel() {
    Panel7 = MakeFrame(this, "Panel7", QFrame::NoFrame,
                       QRect(0, DesignedHeight - Panel7Height, DesignedWidth, Panel7Height));
    Image1 = new QLabel(Panel7);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 117, 78);
    Image1->setScaledContents(true);
    Image1->setPixmap(SignonPicture());

    Bevel1 = MakeFrame(Panel7, "Bevel1", QFrame::Panel | QFrame::Raised,
                       QRect(0, Panel7Height - Bevel1Height, DesignedWidth, Bevel1Height));
    const int sunkenBox = QFrame::Box | QFrame::Sunken;
    Bevel2 = MakeFrame(Panel7, "Bevel2", sunkenBox, QRect(4, 120, 269, 20));
    Bevel3 = MakeFrame(Panel7, "Bevel3", sunkenBox, QRect(276, 120, 155, 20));
    Bevel4 = MakeFrame(Panel7, "Bevel4", sunkenBox, QRect(434, 120, 125, 20));
    Bevel5 = MakeFrame(Panel7, "Bevel5", sunkenBox, QRect(561, 120, 198, 20));

    const QFont caption = NamedFont(SansSerif, 15);
    const QFont value = NamedFont(SansSerif, 15, true);
    Label3 = MakeLabel(Panel7, "Label3", tr("Server:"), {8, 122}, caption);
    Label4 = MakeLabel(Panel7, "Label4", tr("Volume:"), {279, 122}, caption);
    Label5 = MakeLabel(Panel7, "Label5", tr("UCI:"), {437, 124}, caption);
    Label6 = MakeLabel(Panel7, "Label6", tr("Port:"), {564, 122}, caption);
    lblServer = MakeLabel(Panel7, "lblServer", logic_.ServerLabel(), {55, 122}, value);
    lblVolume = MakeLabel(Panel7, "lblVolume", logic_.VolumeLabel(), {333, 122}, value);
    lblUCI = MakeLabel(Panel7, "lblUCI", logic_.UciLabel(), {466, 122}, value);
    lblPort = MakeLabel(Panel7, "lblPort", logic_.PortLabel(), {595, 122}, value);
    for (QLabel* label : {Label3, Label4, Label5, Label6, lblServer, lblVolume, lblUCI, lblPort}) {
        label->setFixedHeight(16);
        label->raise();
    }
}

void TfrmSignon::MakeCodePanel() {
    Panel8 =
        MakeFrame(Panel7, "Panel8", QFrame::NoFrame,
                  QRect(DesignedWidth - Panel8Width, 0, Panel8Width, Panel7Height - Bevel1Height));
    const QFont bold = NamedFont(SansSerif, 13, true);
    Label1 = MakeLabel(Panel8, "Label1", tr("Access Code:"), {24, 16}, bold);
    Label2 = MakeLabel(Panel8, "Label2", tr("Verify Code:"), {35, 56}, bold);
    // Right-aligned: both end just before their field.
    for (QLabel* label : {Label1, Label2}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(label->x(), label->y(), 124 - label->x(), 25);
    }
    accessCode = MakeCodeField(Panel8, "accessCode", QRect(128, 16, 97, 25));
    verifyCode = MakeCodeField(Panel8, "verifyCode", QRect(128, 56, 97, 25));
    Label1->setBuddy(accessCode);
    Label2->setBuddy(verifyCode);

    btnOk =
        MakeButton(Panel8, "btnOk", tr("&OK"), QStyle::SP_DialogOkButton, QRect(252, 16, 85, 26));
    btnOk->setDefault(true);
    btnCancel = MakeButton(Panel8, "btnCancel", tr("&Cancel"), QStyle::SP_DialogCancelButton,
                           QRect(252, 56, 85, 26));
    btnCancel->setAutoDefault(false);

    cbxChangeVerifyCode = new QCheckBox(tr("Change Verify Code"), Panel8);
    cbxChangeVerifyCode->setObjectName(QStringLiteral("cbxChangeVerifyCode"));
    cbxChangeVerifyCode->setFont(NamedFont(QStringLiteral("Microsoft Sans Serif"), 13, true));
    cbxChangeVerifyCode->setGeometry(128, 90, 161, 17);
    cbxChangeVerifyCode->setChecked(false);
}

void TfrmSignon::FitControlsToText() {
    // The status line: a value starts after its caption, at its designed
    // place at the least, and a long one stops at the edge of its frame.
    const struct {
        QLabel* caption;
        QLabel* value;
        int designedLeft;
        const QFrame* frame;
    } status[] = {{Label3, lblServer, 55, Bevel2},
                  {Label4, lblVolume, 333, Bevel3},
                  {Label5, lblUCI, 466, Bevel4},
                  {Label6, lblPort, 595, Bevel5}};
    for (const auto& s : status) {
        const int text = s.caption->fontMetrics().horizontalAdvance(s.caption->text());
        s.caption->resize(std::max(s.caption->sizeHint().width(), text), s.caption->height());
        const int left = std::max(s.designedLeft, s.caption->x() + text - StatusCaptionOverlap);
        s.value->move(left, s.value->y());
        s.value->setFixedWidth(std::max(0, s.frame->geometry().right() - 1 - left));
    }

    // The codes: both captions end just before their fields.
    const int captionsRight = std::max({CodeCaptionsRight, Label1->x() + Label1->sizeHint().width(),
                                        Label2->x() + Label2->sizeHint().width()});
    const int shift = captionsRight - CodeCaptionsRight;
    for (QLabel* label : {Label1, Label2}) {
        label->setGeometry(label->x(), label->y(), captionsRight - label->x(), label->height());
    }
    for (QLineEdit* field : {accessCode, verifyCode}) {
        field->move(CodeFieldsLeft + shift, field->y());
    }
    int right = 0;
    for (QPushButton* button : {btnOk, btnCancel}) {
        button->setGeometry(CodeButtonsLeft + shift, button->y(),
                            std::max(85, button->sizeHint().width()),
                            std::max(26, button->sizeHint().height()));
        right = std::max(right, button->geometry().right() + 1);
    }
    cbxChangeVerifyCode->setGeometry(CodeFieldsLeft + shift, cbxChangeVerifyCode->y(),
                                     std::max(161, cbxChangeVerifyCode->sizeHint().width()),
                                     std::max(17, cbxChangeVerifyCode->fontMetrics().height()));
    right = std::max(right, cbxChangeVerifyCode->geometry().right() + 1);
    const int panelWidth = std::max(Panel8Width, right + CodePanelRightMargin);
    Panel8->setGeometry(std::max(0, width() - panelWidth), 0, panelWidth, Panel8->height());
}

void TfrmSignon::DescribeControls() {
    ::DescribeControls({
        {introText, tr("Introduction"), tr("The server's introduction text")},
        {Image1, tr("Sign-on picture"), tr("A padlock")},
        {lblServer, tr("Server"), tr("The server of the connection")},
        {lblVolume, tr("Volume"), tr("The volume of the connection")},
        {lblUCI, tr("UCI"), tr("The UCI of the connection")},
        {lblPort, tr("Port"), tr("The port of the connection")},
        {accessCode, tr("Access Code"), tr("Your access code, shown as stars")},
        {verifyCode, tr("Verify Code"), tr("Your verify code, shown as stars")},
        {btnOk, tr("OK"), tr("Signs on with the codes")},
        {btnCancel, tr("Cancel"), tr("Closes the window without signing on")},
        {cbxChangeVerifyCode, tr("Change Verify Code"),
         tr("Asks for a new verify code after signing on")},
    });
}

void TfrmSignon::FormCreate() {
    const QRect screen = PrimaryScreenGeometry();
    // A large screen gets a maximised window and an intro font sized from the screen's width; the
    // rest of the font is kept.
    if (WantsLargeScreen(screen.width())) {
        setWindowState(windowState() | Qt::WindowMaximized);
        TFont font = introText->Font();
        font.Size = LargeScreenFontSize(screen.width());
        introText->SetFont(font);
    }
    // Done before the first showing, since changing a window flag hides a window that is already
    // visible.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    CentreOnScreen(*this);
    try {
        // Comes after the font size and the centring, so that what it sets has the last word over
        // them.
        ApplyStoredSignonLook(*this, *introText, DefaultSignonConfiguration);
    } catch (const std::exception& error) {
        // A stored value that does not convert: the window keeps its designed
        // look and the user learns why.
        TLinkorApplication::HandleException(this, error);
    }
    // The appearance dialog acts on this window while it exists.
    SetSignonAppearanceWindow(this, introText);
}

// Runs once per ShowModal, before the window appears. The help file switched here is put back by
// FormClose, so the two calls belong together.
void TfrmSignon::FormShow() {
    AppendSignonWindowMenu(*this, [this](int id) {
        RunSignonWindowMenuCommand(*this, id, ownComponent_->LinkorVersion());
    });
    const QStringList lines = logic_.IntroText();
    introText->Lines().Clear();
    introText->Lines().AddStrings(lines);
    // Adding the lines can leave the view at the end of the text; moving the cursor to the start
    // shows the first line.
    introText->moveCursor(QTextCursor::Start);
    helpFile_.Switch();
}

void TfrmSignon::ShowModal() {
    FormShow();
    raise();
    activateWindow();
    ExecModal(*this);
}

// accept and reject both end here, so the clean-up runs for OK, Cancel and the close box alike. It
// precedes the base call, while the window is still shown and its placement can be read.
void TfrmSignon::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TfrmSignon::FormClose() {
    RememberSignonPlacement(*this);
    helpFile_.Restore();
}

// The logic returns the texts the fields should show next, and they are written back before the
// result is looked at. Without answer.close the window stays open for another try, with the focus
// on the access code if asked for.
void TfrmSignon::btnOkClick() {
    const SignonOkAnswer answer =
        logic_.Ok(accessCode->text(), verifyCode->text(), cbxChangeVerifyCode->isChecked());
    accessCode->setText(answer.accessCode);
    verifyCode->setText(answer.verifyCode);
    if (answer.close) {
        accept();
        return;
    }
    if (answer.focusAccessCode) {
        accessCode->setFocus();
    }
}

// The logic hears of the cancel before the window ends. The close box reaches reject directly and
// skips this call.
void TfrmSignon::btnCancelClick() {
    logic_.Cancel();
    reject();
}

void TfrmSignon::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button; the title bar's close box only closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button so that btnCancelClick runs; QDialog's own Escape handling would
        // call reject without logic_.Cancel().
        btnCancel->click();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        TLinkorApplication::ShowHelp(HelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSignon::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Panel1->resize(std::max(0, width() - Panel1Designed.x() - Panel1RightGap),
                   std::max(0, height() - Panel1Designed.y() - Panel1BottomGap));
    Panel7->setGeometry(0, height() - Panel7Height, width(), Panel7Height);
    Panel8->move(std::max(0, width() - Panel8->width()), 0);
    Bevel1->resize(width(), Bevel1Height);
}

void TfrmSignon::showEvent(QShowEvent* event) {
    // The fonts may have changed since the window was made (a style sheet,
    // the appearance settings).
    FitControlsToText();
    QDialog::showEvent(event);
}

void RunSignonWindow(SignonWindowLogic& window) {
    // Exceptions from the window's handlers go to an error box while it is up.
    struct HandlerBack {
        // Reads the current handler when the object is made, which must happen before
        // SetOnException below replaces it. The destructor puts it back even when an exception
        // leaves this function.
        TExceptionEvent before = TLinkorApplication::OnException();
        ~HandlerBack() { TLinkorApplication::SetOnException(before); }
    } handlerBack;
    TLinkorApplication::SetOnException(&TfrmErrMsg::RPCLShowException);

    struct ForegroundBack {
        // A QPointer turns null if that window is deleted while the sign-on is open, so no
        // dangling pointer is passed on.
        QPointer<QWidget> window = ForegroundWindow();
        ~ForegroundBack() { RestoreForegroundWindow(window); }
    } foregroundBack;
    // Locals are destroyed in reverse order: first the form, then the foreground window is
    // restored, and last the exception handler, which thus still covers the first two steps.
    TfrmSignon form(window);
    form.ShowModal();
}
