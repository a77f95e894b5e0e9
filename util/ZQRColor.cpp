/*
 * Turns stored colour numbers into QColor, either by unpacking their bytes or, for system colours,
 * by looking up a palette role.
 */
#include "linkor/util/ZQRColor.h"

#include <QGuiApplication>

// An index without a case of its own gets the Window role.
QPalette::ColorRole SystemColorRole(int index) {
    switch (index) {
        case 5:  // window background
            return QPalette::Base;
        case 7:  // menu text
        case 9:  // caption text
            return QPalette::WindowText;
        case 8:  // window text
            return QPalette::Text;
        case 13:  // highlight
        case 29:  // menu highlight
            return QPalette::Highlight;
        case 14:
            return QPalette::HighlightedText;
        case 15:  // button face
            return QPalette::Button;
        case 16:
            return QPalette::Dark;
        case 18:
            return QPalette::ButtonText;
        case 20:
            return QPalette::Light;
        case 21:
            return QPalette::Shadow;
        case 22:
            return QPalette::Midlight;
        case 23:
            return QPalette::ToolTipText;
        case 24:
            return QPalette::ToolTipBase;
        case 26:
            return QPalette::Link;
        default:
            return QPalette::Window;
    }
}

QColor ColorToQColor(TColor color, const QPalette& palette) {
    if (IsSystemColor(color)) {
        // Handled before the role lookup, because disabled text differs by colour group and
        // SystemColorRole returns only a role.
        if ((color & 0xFF) == 17) {  // grey (disabled) text
            return palette.color(QPalette::Disabled, QPalette::Text);
        }
        // clBtnFace has 15 in its low byte and so gives the Button colour of the active group,
        // even while the window is inactive.
        return palette.color(QPalette::Active, SystemColorRole(color & 0xFF));
    }
    // Red is in the low byte: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor ColorToQColor(TColor color) {
    return ColorToQColor(color, qGuiApp ? QGuiApplication::palette() : QPalette());
}
