/*
 * Lets the user change the verify code in a modal window, while a TVCEdit object applies the rules
 * and makes the change. OK hands the three field texts to that object and shows what comes back:
 * texts to write into the fields, a field to focus, or the end of the window. The controls start
 * at designed coordinates, and FitControlsToText then shifts the columns to the right where the
 * fonts need more room. RunVCEditWindow places the window, runs it and turns an accepted result
 * into true.
 */
#include "linkor/signon/fVCEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "linkor/signon/SignonCodeField.h"
#include "linkor/signon/VCEdit.h"
#include "linkor/util/AccessibleText.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRColor.h"
#include "linkor/util/ZQRFont.h"

namespace {

const QString SansSerif = QStringLiteral("MS Sans Serif");
constexpr QSize DesignedSize(406, 126);
// The designed places: the fields, then the buttons, and the window's right
// margin beyond them.
constexpr int FieldsLeft = 184;
// The longest caption starts at 8 and is 169 wide, so it ends at 177 and leaves 184 - 177 = 7
// before the fields.
constexpr int FieldsGap = FieldsLeft - (8 + 169);
constexpr int ButtonsLeft = 298;
// The fields are designed 110 wide and end at 294, which leaves a gap of 4.
constexpr int ButtonsGap = ButtonsLeft - (FieldsLeft + 110);
// The buttons are 85 wide and end at 383, so 23 of the 406 remain.
constexpr int RightMargin = 406 - (ButtonsLeft + 85);

// The buddy receives the focus when the caption's Alt shortcut is pressed, so the field has to
// exist before its label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  QLineEdit* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(NamedFont(SansSerif, 13, true));
    label->setGeometry(geometry);
    label->setBuddy(buddy);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        QStyle::StandardPixmap icon, const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setGeometry(geometry);
    // Enter presses OK only while OK is the default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The window keeps a reference to the change, which must therefore outlive it. The fields are
// filled before their signals are connected, so the closing call to edtOldVCChange() is what gives
// OK its first default state.
TfrmVCEdit::TfrmVCEdit(TVCEdit& change, QWidget* owner) : QDialog(owner), FVCEdit(change) {
    setObjectName(QStringLiteral("frmVCEdit"));
    setWindowTitle(tr("Change Mervo Verify Code"));
    setFont(NamedFont(SansSerif, 11));
    setFixedSize(DesignedSize);
    move(197, 197);

    edtOldVC = MakeSignonCodeField(this, "edtOldVC", QRect(184, 12, 110, 24));
    edtNewVC = MakeSignonCodeField(this, "edtNewVC", QRect(184, 48, 110, 24));
    edtConfirmVC = MakeSignonCodeField(this, "edtConfirmVC", QRect(184, 83, 110, 24));
    lblOldVC =
        MakeLabel(this, "lblOldVC", tr("&Old verify code:"), QRect(8, 12, 110, 16), edtOldVC);
    lblNewVC =
        MakeLabel(this, "lblNewVC", tr("&New verify code:"), QRect(7, 48, 116, 16), edtNewVC);
    lblConfirmVC = MakeLabel(this, "lblConfirmVC", tr("Con&firm new verify code:"),
                             QRect(8, 84, 169, 16), edtConfirmVC);

    btnOK = MakeButton(this, "btnOK", tr("&OK"), QStyle::SP_DialogOkButton, QRect(298, 7, 85, 26));
    btnCancel = MakeButton(this, "btnCancel", tr("&Cancel"), QStyle::SP_DialogCancelButton,
                           QRect(298, 48, 85, 26));
    btnHelp = MakeButton(this, "btnHelp", tr("&Help"), QStyle::SP_DialogHelpButton,
                         QRect(298, 84, 85, 26));

    FitControlsToText();

    DescribeControls({
        {edtOldVC, tr("Old Verify Code"), tr("Your present verify code, shown as stars")},
        {edtNewVC, tr("New Verify Code"), tr("The verify code you want, shown as stars")},
        {edtConfirmVC, tr("Confirm New Verify Code"), tr("The new verify code once more")},
        {btnOK, tr("OK"), tr("Changes the verify code")},
        {btnCancel, tr("Cancel"), tr("Keeps the present verify code")},
        {btnHelp, tr("Help"), tr("Shows the help on verify codes")},
    });

    setTabOrder(edtOldVC, edtNewVC);
    setTabOrder(edtNewVC, edtConfirmVC);
    setTabOrder(edtConfirmVC, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnHelp);

    // A disabled field cannot take the focus, so typing starts in the new code when the old one is
    // locked and already filled in.
    if (FVCEdit.OldCodeLocked()) {
        QPalette greyed = edtOldVC->palette();
        greyed.setColor(QPalette::Base, ColorToQColor(clBtnFace, greyed));
        edtOldVC->setPalette(greyed);
        edtOldVC->setEnabled(false);
        edtOldVC->setText(FVCEdit.OldVC());
        edtNewVC->setFocus();
    } else {
        edtOldVC->setFocus();
    }

    // One handler serves all three fields because OkIsDefault() judges their texts together.
    for (QLineEdit* field : {edtOldVC, edtNewVC, edtConfirmVC}) {
        connect(field, &QLineEdit::textChanged, this, &TfrmVCEdit::edtOldVCChange);
    }
    edtNewVC->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmVCEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmVCEdit::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmVCEdit::btnHelpClick);
    edtOldVCChange();
}

// Works from left to right, each column starting from the right edge of the one before. If the
// confirm caption needs 200 instead of 169, it ends at 208, the fields move to 215 and end at 325,
// the buttons move to 329 and end at 414, and the window becomes 437 wide. With the designed
// widths the same sums give 184, 298 and 406.
void TfrmVCEdit::FitControlsToText() {
    int captionsRight = 0;
    for (QLabel* label : {lblOldVC, lblNewVC, lblConfirmVC}) {
        const QSize needed = label->sizeHint();
        // Labels are compared with their current size, so repeated calls can only widen them; the
        // buttons below are measured from 85 by 26 afresh each time.
        label->resize(std::max(label->width(), needed.width()),
                      std::max(label->height(), needed.height()));
        // QRect::right() is the last pixel inside the rectangle, hence the 1 added to get the
        // edge.
        captionsRight = std::max(captionsRight, label->geometry().right() + 1);
    }
    const int fieldsLeft = std::max(FieldsLeft, captionsRight + FieldsGap);
    int fieldsRight = 0;
    for (QLineEdit* field : {edtOldVC, edtNewVC, edtConfirmVC}) {
        field->move(fieldsLeft, field->y());
        fieldsRight = std::max(fieldsRight, field->geometry().right() + 1);
    }
    const int buttonsLeft = std::max(ButtonsLeft, fieldsRight + ButtonsGap);
    int buttonsRight = 0;
    for (QPushButton* button : {btnOK, btnCancel, btnHelp}) {
        const QSize needed = button->sizeHint();
        button->setGeometry(buttonsLeft, button->y(), std::max(85, needed.width()),
                            std::max(26, needed.height()));
        buttonsRight = std::max(buttonsRight, button->geometry().right() + 1);
    }
    setFixedSize(std::max(DesignedSize.width(), buttonsRight + RightMargin), DesignedSize.height());
}

void TfrmVCEdit::showEvent(QShowEvent* event) {
    // The fonts may have changed since the window was made (a style sheet).
    FitControlsToText();
    QDialog::showEvent(event);
}

void TfrmVCEdit::btnOKClick() {
    try {
        const VerifyCodeOkAnswer answer =
            FVCEdit.Ok({edtOldVC->text(), edtNewVC->text(), edtConfirmVC->text()});
        // The texts are written back whether or not the code was changed. A throw from Ok() skips
        // this and leaves the fields as typed. setText() also clears a field's modified flag, so a
        // later edtNewVCExit() reports only what was typed after this point.
        edtOldVC->setText(answer.fields.oldCode);
        edtNewVC->setText(answer.fields.newCode);
        edtConfirmVC->setText(answer.fields.confirmCode);
        if (answer.changed) {
            accept();
            return;
        }
        if (answer.focus == VerifyCodeFocus::NewCode) {
            edtNewVC->setFocus();
        } else if (answer.focus == VerifyCodeFocus::ConfirmCode) {
            edtConfirmVC->setFocus();
        }
    } catch (const std::exception& error) {
        // A failed call: the user learns why and the window stays open.
        TLinkorApplication::HandleException(this, error);
    }
}

// Ends the window as rejected, which RunVCEditWindow reports as false.
void TfrmVCEdit::btnCancelClick() {
    edtOldVC->setText(FVCEdit.Cancel(edtOldVC->text()));
    reject();
}

void TfrmVCEdit::btnHelpClick() {
    try {
        FVCEdit.Help();
    } catch (const std::exception& error) {
        TLinkorApplication::HandleException(this, error);
    }
}

// isModified() is true after typing but not after setText(). Clearing it here makes the next exit
// report only newer edits.
void TfrmVCEdit::edtNewVCExit() {
    FVCEdit.NewCodeLeft(edtNewVC->isModified());
    edtNewVC->setModified(false);
}

void TfrmVCEdit::edtOldVCChange() {
    btnOK->setDefault(
        TVCEdit::OkIsDefault({edtOldVC->text(), edtNewVC->text(), edtConfirmVC->text()}));
}

void TfrmVCEdit::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button; the title bar's close box only closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Left to itself, QDialog would answer Escape with reject() and FVCEdit.Cancel() would not
        // run.
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Only watches: the event goes on to the field, which needs it for its own focus handling. Qt also
// sends FocusOut when another window is activated, and that counts as leaving the field too.
bool TfrmVCEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtNewVC && event->type() == QEvent::FocusOut) {
        edtNewVCExit();
    }
    return QDialog::eventFilter(watched, event);
}

bool RunVCEditWindow(TVCEdit& change) {
    // Taken before the form is activated, since afterwards the form itself would be in front. The
    // QPointer turns null if that window is destroyed during the modal loop.
    const QPointer<QWidget> foreground = ForegroundWindow();
    TfrmVCEdit form(change);
    // Over the window that asked for the change, so that the eye stays put;
    // alone it opens at its designed place. Placed by its inside (not its
    // frame, which is not known before it is shown), as the centres are.
    if (const QWidget* front = FrontWindow()) {
        // For a front window centred at (500, 400) and a form of 406 by 126, whose own centre is
        // (202, 62), the form's inside starts at (298, 338).
        form.setGeometry(QRect(front->geometry().center() - form.rect().center(), form.size()));
    }
    form.raise();
    form.activateWindow();
    const bool changed = ExecModal(form) == QDialog::Accepted;
    RestoreForegroundWindow(foreground);
    return changed;
}
