#include "linkor/signon/SelDiv.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "linkor/signon/DivisionSelection.h"
#include "linkor/util/AccessibleText.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRFont.h"

namespace {

// The System face is a bitmap face of a single size; its stand-in takes that
// size whatever height is asked for, as the original face does.
QFont SystemBoldFont() {
    return NamedFont(QStringLiteral("System"), 12, true);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

}  // namespace

TSelDivForm::TSelDivForm(DivisionChoice& choice, QWidget* owner) : QDialog(owner), choice_(choice) {
    setObjectName(QStringLiteral("SelDivForm"));
    setWindowTitle(tr("Select Division"));
    setFont(NamedFont(QStringLiteral("MS Sans Serif"), 8, true));
    setFixedSize(360, 173);
    move(368, 193);

    DivLabel1 = new QLabel(tr("Must Select Division To Continue Signon!"), this);
    DivLabel1->setObjectName(QStringLiteral("DivLabel1"));
    DivLabel1->setFont(SystemBoldFont());
    DivLabel1->setGeometry(8, 4, 268, 16);

    DivListBox = new QListWidget(this);
    DivListBox->setObjectName(QStringLiteral("DivListBox"));
    DivListBox->setFont(SystemBoldFont());
    DivListBox->setGeometry(7, 24, 346, 105);
    DivListBox->setSelectionMode(QAbstractItemView::SingleSelection);

    btnOK = MakeButton(this, "btnOK", tr("&OK"), QRect(7, 136, 80, 30));
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", tr("&Cancel"), QRect(139, 136, 80, 30));
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btnHelp = MakeButton(this, "btnHelp", tr("&Help"), QRect(273, 136, 80, 30));
    btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));

    DescribeControls({
        {DivListBox, tr("Divisions"), tr("The divisions you may sign on to; choose one")},
        {btnOK, tr("OK"), tr("Signs on to the chosen division")},
        {btnCancel, tr("Cancel"), tr("Ends the sign-on without a division")},
        {btnHelp, tr("Help"), tr("Shows the help on divisions")},
    });

    setTabOrder(DivListBox, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnHelp);
    DivListBox->setFocus();

    connect(btnOK, &QPushButton::clicked, this, &TSelDivForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TSelDivForm::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TSelDivForm::btnHelpClick);
    connect(DivListBox, &QListWidget::itemDoubleClicked, this, &TSelDivForm::btnOKClick);

    FormCreate();
}

void TSelDivForm::FormCreate() {
    // The choice holds the entries already in the list box's order.
    DivListBox->addItems(choice_.Entries());
    // A negative index means there is no default, and no row is selected here.
    if (choice_.DefaultIndex() >= 0) {
        DivListBox->setCurrentRow(choice_.DefaultIndex());
    }
}

void TSelDivForm::Enter() {
    raise();
    activateWindow();
    ExecModal(*this);
}

void TSelDivForm::btnOKClick() {
    const QList<QListWidgetItem*> selected = DivListBox->selectedItems();
    // With nothing selected the choice is asked with -1, so it decides about an empty selection
    // too. The window stays open as long as Ok answers false.
    const int index = selected.isEmpty() ? -1 : DivListBox->row(selected.constFirst());
    if (choice_.Ok(index)) {
        accept();
    }
}

void TSelDivForm::btnCancelClick() {
    reject();
}

void TSelDivForm::btnHelpClick() {
    choice_.Help();
}

// Qt routes Escape and the close box here without passing through btnCancelClick, so the choice is
// told in this one place. Calling choice_.Cancel() in the button's handler as well would tell it
// twice.
void TSelDivForm::reject() {
    choice_.Cancel();
    QDialog::reject();
}

void RunSelDivForm(DivisionChoice& choice) {
    TSelDivForm form(choice);
    form.Enter();
}
