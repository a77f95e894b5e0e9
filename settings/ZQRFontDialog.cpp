/*
 * Combines Qt's font chooser, embedded without its own buttons, with a colour list in one dialog.
 * SetFont loads a TFont into both controls and remembers which family the chooser shows for it.
 * Font reads the controls back and compares against that family, so a face this machine lacks
 * keeps its requested name when the user leaves the family alone.
 */
#include "linkor/settings/ZQRFontDialog.h"

#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct NamedColor {
    const char* name;
    TColor color;
};

// The values hold blue in the high byte and red in the low one: 0x0000FF is Red and 0xFF0000 is
// Blue. A new entry must keep that order.
constexpr NamedColor StandardColors[] = {{"Window Text", clWindowText},
                                         {"Black", 0x000000},
                                         {"Maroon", 0x000080},
                                         {"Green", 0x008000},
                                         {"Olive", 0x008080},
                                         {"Navy", 0x800000},
                                         {"Purple", 0x800080},
                                         {"Teal", 0x808000},
                                         {"Gray", 0x808080},
                                         {"Silver", 0xC0C0C0},
                                         {"Red", 0x0000FF},
                                         {"Lime", 0x00FF00},
                                         {"Yellow", 0x00FFFF},
                                         {"Blue", 0xFF0000},
                                         {"Fuchsia", 0xFF00FF},
                                         {"Aqua", 0xFFFF00},
                                         {"White", 0xFFFFFF}};

// Prefers the first entry of the family list and falls back to family(), so constFirst is not
// called on an empty list.
QString FaceOf(const QFont& font) {
    return font.families().isEmpty() ? font.family() : font.families().constFirst();
}

}  // namespace

TZQRFontDialog::TZQRFontDialog(QWidget* parent)
    : QDialog(parent),
      fontChooser(new QFontDialog(this)),
      cbxColor(new QComboBox(this)),
      btnOK(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("Font"));
    fontChooser->setObjectName(QStringLiteral("fontChooser"));
    // This dialog's own OK and Cancel end it, and a native font dialog could not be embedded as a
    // child.
    fontChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QFontDialog is a top-level window even when it has a parent; as a plain widget it can sit
    // in the layout.
    fontChooser->setWindowFlags(Qt::Widget);
    cbxColor->setObjectName(QStringLiteral("cbxColor"));
    for (const NamedColor& named : StandardColors) {
        // The colour travels as item data, which SelectColor searches and Font reads back; the
        // name is only for display.
        cbxColor->addItem(QString::fromLatin1(named.name), named.color);
    }
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* colorLabel = new QLabel(QStringLiteral("&Color:"), this);
    colorLabel->setBuddy(cbxColor);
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

void TZQRFontDialog::SelectColor(TColor color) {
    // A colour outside the list gets an entry of its own. With the 17 standard entries, an
    // unlisted colour is appended as the 18th and selected at index 17; asking for it again finds
    // that entry.
    int index = cbxColor->findData(color);
    if (index < 0) {
        cbxColor->addItem(QStringLiteral("Custom"), color);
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
    ApplyStyles(shown, font.Style);
    fontChooser->setCurrentFont(shown);
    // Read back from the chooser rather than taken from the font handed in, because Font compares
    // against what the chooser itself reports.
    presetShownFamily_ = fontChooser->currentFont().family();
    SelectColor(font.Color);
}

TFont TZQRFontDialog::Font() const {
    const QFont chosen = fontChooser->currentFont();
    TFont font = TFont::FromQFont(chosen, cbxColor->currentData().toInt());
    // If a missing face "A" was shown as "B", leaving "B" selected returns "A", while picking "C"
    // returns "C". Size, styles and colour come from the controls in both cases.
    if (chosen.family() == presetShownFamily_) {
        font.Name = preset_.Name;
    } else {
        font.Name = FaceOf(chosen);
    }
    return font;
}
