/*
 * Builds the sign-on properties form and a two-button question box, and turns the ways of closing
 * them into the mr codes that their callers test. The form stores no settings: its font button and
 * background group call the controller, which later reads the radio groups and does the saving or
 * resetting once the form has closed. The controller has to be set before those controls have an
 * effect. AskSignonQuestion runs the question box and reduces its result to yes or no.
 */
#include "linkor/settings/fSgnonDlg.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "linkor/settings/RadioGroup.h"
#include "linkor/settings/SgnonCnf.h"
#include "linkor/util/AccessibleText.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"
#include "linkor/util/fRPCLErrMsg.h"

namespace {

constexpr int PropertiesHelpContext = 2;

// The icon comes from the parent's style, so the parent must not be null; it also owns the button.
QPushButton* GlyphButton(const QString& caption, QStyle::StandardPixmap glyph, QWidget* parent) {
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
    return button;
}

// Needs the final size, so it is called last in the constructor. For the 366 by 236 form on an
// available area of 1920 by 1040 at the origin, the centre (959, 519) less (183, 118) gives (776,
// 401). Without a screen the window stays where it is.
void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

}  // namespace

TfrmSignonConfig::TfrmSignonConfig(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSignonConfig"));
    setWindowTitle(tr("Sign-on Properties"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(NamedFont(QStringLiteral("Courier New"), 11, true));
    // The children are placed by fixed coordinates for this size, not by a layout, so a longer
    // caption or a new control needs its geometry changed by hand.
    setFixedSize(366, 236);

    // The frame first, so that it lies under the groups it frames.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(7, 7, 264, 228);

    CancelBtn = GlyphButton(tr("Cancel"), QStyle::SP_DialogCancelButton, this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(286, 44, 70, 25);
    // Enter closes the form without saving unless another button has the focus.
    CancelBtn->setDefault(true);

    btnDefaults = GlyphButton(tr("&Defaults"), QStyle::SP_DialogResetButton, this);
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    btnDefaults->setGeometry(286, 81, 70, 24);

    // The order of the items is part of the stored format: SaveSettings writes the index as the
    // first piece of the position, and 0 is stored without a place. Reordering them would change
    // the meaning of values already in the registry. The size group follows the same rule.
    rgrWindowPosition = new TRadioGroup(tr("Window Position"),
                                        {tr("Center"), tr("Current"), tr("Remember")}, 1, this);
    rgrWindowPosition->SetName(QStringLiteral("rgrWindowPosition"));
    rgrWindowPosition->setGeometry(22, 22, 111, 74);

    rgrWindowSize =
        new TRadioGroup(tr("Window Size"), {tr("Normal"), tr("Current"), tr("Remember")}, 1, this);
    rgrWindowSize->SetName(QStringLiteral("rgrWindowSize"));
    rgrWindowSize->setGeometry(146, 22, 111, 74);

    GroupBox1 = new QGroupBox(tr("Intro Text"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(22, 110, 235, 110);

    // SelectIntroBackColor tests these indexes, 0 for the colour in force and 1 for a new one. The
    // group is a child of GroupBox1, so its geometry counts from that box: (14, 22) lies at (36,
    // 132) in the form.
    rgrIntroBackClr =
        new TRadioGroup(tr("Background Color"), {tr("Current"), tr("Select New")}, 2, GroupBox1);
    rgrIntroBackClr->SetName(QStringLiteral("rgrIntroBackClr"));
    rgrIntroBackClr->setFont(NamedFont(QStringLiteral("Courier New"), 10, true));
    rgrIntroBackClr->setGeometry(14, 22, 206, 37);

    Button1 = new QPushButton(tr("Change Font"), GroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(14, 73, 89, 25);

    OKBtn = GlyphButton(tr("OK"), QStyle::SP_DialogOkButton, this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(286, 7, 70, 25);

    HelpBtn = GlyphButton(tr("&Help"), QStyle::SP_DialogHelpButton, this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(286, 117, 70, 25);

    for (QPushButton* button : {CancelBtn, btnDefaults, OKBtn, HelpBtn}) {
        button->setIconSize(QSize(12, 12));
    }

    DescribeControls({
        {OKBtn, tr("OK"), tr("Saves the choices and applies them")},
        {CancelBtn, tr("Cancel"), tr("Closes the dialog without saving")},
        {btnDefaults, tr("Defaults"), tr("Puts back the designed look")},
        {HelpBtn, tr("Help"), tr("Shows the help on these properties")},
        {rgrWindowPosition, tr("Window Position"), tr("Where the sign-on window opens")},
        {rgrWindowSize, tr("Window Size"), tr("How large the sign-on window opens")},
        {rgrIntroBackClr, tr("Background Color"), tr("The intro text's background colour")},
        {Button1, tr("Change Font"), tr("Chooses the intro text's font and colour")},
    });

    // The buttons end the form with done and an mr code because accept and reject know two
    // results, while ShowModal has to tell three apart.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnDefaults, &QPushButton::clicked, this, [this] { done(mrDefaults); });
    connect(HelpBtn, &QPushButton::clicked, this, &TfrmSignonConfig::HelpBtnClick);
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (controller_) {
            controller_->SelectIntroFont();
        }
    });
    // Prepare also arrives here when it selects item 0, so the controller must be set before that.
    // Until then a click does nothing.
    rgrIntroBackClr->OnClick = [this] {
        if (controller_) {
            controller_->SelectIntroBackColor();
        }
    };
    CentreOnScreen(*this);
}

// Escape and the window's close button come through here. QDialog would return 0, which is not one
// of the results ShowModal promises.
void TfrmSignonConfig::reject() {
    done(mrCancel);
}

// The focus is set at showing, so that the keyboard starts on Cancel whatever order the controls
// were created in.
void TfrmSignonConfig::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CancelBtn->setFocus();
}

// ShowModal has switched the application to the sign-on help file while the form is open, so both
// the topic and the name in the message refer to that file.
void TfrmSignonConfig::HelpBtnClick() {
    if (!TLinkorApplication::ShowHelp(PropertiesHelpContext)) {
        ShowErrorText(
            tr("The help file \"%1\" could not be opened.").arg(TLinkorApplication::HelpFile()));
    }
}

TfrmSignonDialog::TfrmSignonDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSignonDialog"));
    setWindowTitle(tr("Configuration Selection Question"));
    // The properties form stays on top as well; without this flag the question could end up
    // beneath it.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(318, 154);

    Label1 =
        new QLabel(tr("Do you want to use the standard Windows Window Background Color?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(32, 8, 214, 96);
    // AskSignonQuestion puts in questions of different lengths, which have to wrap within the
    // fixed 214 by 96 area.
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFont(NamedFont(QStringLiteral("MS Sans Serif"), 19, true));

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(48, 120, 75, 25);
    // Enter answers yes here, unlike in the properties form, where it cancels.
    btnOK->setDefault(true);

    btnNO = new QPushButton(tr("NO"), this);
    btnNO->setObjectName(QStringLiteral("btnNO"));
    btnNO->setGeometry(160, 120, 75, 25);

    DescribeControls({
        {btnOK, tr("OK"), tr("Answers yes")},
        {btnNO, tr("NO"), tr("Answers no")},
    });

    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnNO, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Closing the box without an answer counts as no, which leads the controller on to its colour or
// font dialog.
void TfrmSignonDialog::reject() {
    done(mrCancel);
}

// The text replaces the one the constructor gave the label, so one box serves different questions.
// The call blocks until the box closes, and a result other than mrOk gives false.
bool AskSignonQuestion(const QString& question, QWidget* parent) {
    TfrmSignonDialog dialog(parent);
    dialog.Label1->setText(question);
    dialog.raise();
    dialog.activateWindow();
    return ExecModal(dialog) == mrOk;
}
