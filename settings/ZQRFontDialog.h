#pragma once

#include <QDialog>

#include "linkor/util/ZQRFont.h"

class QComboBox;
class QFontDialog;
class QPushButton;

// The font selection dialog of the appearance settings: face, size and styles
// as the platform's font chooser offers them, and the text colour, which that
// chooser lacks, from the sixteen standard colours and the window text colour.
class TZQRFontDialog : public QDialog {
    Q_OBJECT

  public:
    explicit TZQRFontDialog(QWidget* parent = nullptr);

    void SetFont(const TFont& font);
    // The chosen font; a face the chooser only stood in for keeps its name.
    TFont Font() const;

    QFontDialog* fontChooser;
    QComboBox* cbxColor;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  private:
    void SelectColor(TColor color);

    TFont preset_;
    QString presetShownFamily_;
};
