/*
 * Embeds Qt's own font chooser in a dialog that adds a colour box and its own two buttons. SetFont
 * loads a font and remembers both its face and the family the chooser shows for it. Font reads the
 * choice back and compares the family with the remembered one, to tell a face the user changed
 * from one that was merely substituted. SetFont therefore belongs before the dialog is run.
 */
#include "linkor/settings/ZQRFontDialog.h"

#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "linkor/util/AccessibleText.h"

namespace {

// The colours keep red in the lowest byte, so Red is 0x0000FF and Blue is 0xFF0000, the reverse of
// the usual RRGGBB notation.
struct NamedColor {
    const char* name;
    TColor color;
};

// The names are translated when listed.
constexpr NamedColor StandardColors[] = {
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Window Text"), clWindowText},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Black"), 0x000000},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Maroon"), 0x000080},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Green"), 0x008000},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Olive"), 0x008080},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Navy"), 0x800000},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Purple"), 0x800080},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Teal"), 0x808000},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Gray"), 0x808080},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Silver"), 0xC0C0C0},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Red"), 0x0000FF},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Lime"), 0x00FF00},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Yellow"), 0x00FFFF},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Blue"), 0xFF0000},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Fuchsia"), 0xFF00FF},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "Aqua"), 0xFFFF00},
    {QT_TRANSLATE_NOOP("TZQRFontDialog", "White"), 0xFFFFFF}};

// A QFont can carry a list of families; the first is the preferred one, and the single family
// serves when the list is empty.
QString FaceOf(const QFont& font) {
    return font.families().isEmpty() ? font.family() : font.families().constFirst();
}

}  // namespace

TZQRFontDialog::TZQRFontDialog(QWidget* parent)
    : QDialog(parent),
      fontChooser(new QFontDialog(this)),
      cbxColor(new QComboBox(this)),
      btnOK(new QPushButton(tr("OK"), this)),
      btnCancel(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(tr("Font"));
    fontChooser->setObjectName(QStringLiteral("fontChooser"));
    // A native chooser could not be embedded as a child widget, and its lists could not be found
    // below. Without its own buttons, this dialog's OK and Cancel alone decide the result.
    fontChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // QFontDialog is a window by default; this flag makes it a plain child that the layout can
    // place.
    fontChooser->setWindowFlags(Qt::Widget);
    cbxColor->setObjectName(QStringLiteral("cbxColor"));
    for (const NamedColor& named : StandardColors) {
        // The colour travels as the item's data, where SelectColor searches for it and Font reads
        // it, so neither depends on the translated name.
        cbxColor->addItem(tr(named.name), named.color);
    }
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* colorLabel = new QLabel(tr("&Color:"), this);
    colorLabel->setBuddy(cbxColor);
    // The chooser's three lists have no label of their own (their labels
    // name the edit fields above them); in order: face, style, size.
    const QList<QListView*> lists = fontChooser->findChildren<QListView*>();
    // The lists belong to the inner structure of Qt's dialog. With a different number of them the
    // order is unknown, so they get no description rather than a wrong one.
    if (lists.size() == 3) {
        DescribeControls({
            {lists.at(0), tr("Font"), tr("The font faces of this machine")},
            {lists.at(1), tr("Font style"), tr("The styles of the chosen face")},
            {lists.at(2), tr("Size"), tr("The sizes of the chosen face")},
        });
    }
    DescribeControls({
        {cbxColor, tr("Color"), tr("The colour of the text")},
        {btnOK, tr("OK"), tr("Takes the chosen font")},
        {btnCancel, tr("Cancel"), tr("Keeps the font as it was")},
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(colorLabel);
    bottom->addWidget(cbxColor);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontChooser);
    layout->addLayout(bottom);
}

// A colour outside the table gets an entry of its own, so it survives a round trip through the
// dialog: 0x123456 is added as "Custom" at index 17, after the 17 listed colours. Setting it again
// finds that entry.
void TZQRFontDialog::SelectColor(TColor color) {
    int index = cbxColor->findData(color);
    if (index < 0) {
        cbxColor->addItem(tr("Custom"), color);
        index = cbxColor->count() - 1;
    }
    cbxColor->setCurrentIndex(index);
}

void TZQRFontDialog::SetFont(const TFont& font) {
    preset_ = font;
    // The chooser lists the families of this machine: show the one that
    // stands in for the face.
    const QFont asked = font.ToQFont();
    QFont shown(QFontInfo(asked).family(), asked.pointSize());
    // The font above was built from family and size alone, so the styles have to be put on again.
    ApplyStyles(shown, font.Style);
    fontChooser->setCurrentFont(shown);
    // Read back from the chooser, not taken from the font passed in, because Font compares against
    // what the chooser itself reports.
    presetShownFamily_ = fontChooser->currentFont().family();
    SelectColor(font.Color);
}

TFont TZQRFontDialog::Font() const {
    const QFont chosen = fontChooser->currentFont();
    TFont font = TFont::FromQFont(chosen, cbxColor->currentData().toInt());
    // If the preset face is not installed and another family stands in for it, changing just the
    // size must not replace the stored name with the substitute's.
    if (chosen.family() == presetShownFamily_) {
        font.Name = preset_.Name;
    } else {
        font.Name = FaceOf(chosen);
    }
    return font;
}
