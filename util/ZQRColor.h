#pragma once

#include "linkor/base/Export.h"

#include <QColor>
#include <QPalette>
#include <QtGlobal>

// A colour as the stored settings and the controls carry it: a 32-bit number
// with red in the low byte, then green, then blue. A high byte of 0xFF marks a
// system colour whose index is the low byte; it follows the palette.
using TColor = qint32;

inline constexpr TColor SystemColorFlag = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clBtnFace = SystemColorFlag | 15;
inline constexpr TColor clWindow = SystemColorFlag | 5;
inline constexpr TColor clWindowText = SystemColorFlag | 8;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline bool IsSystemColor(TColor color) {
    return (color & SystemColorFlag) == SystemColorFlag;
}

inline TColor RGBToColor(int red, int green, int blue) {
    return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

inline TColor QColorToColor(const QColor& color) {
    return RGBToColor(color.red(), color.green(), color.blue());
}

// The palette role that stands for a system colour index.
LINKOR_WIDGETS_EXPORT QPalette::ColorRole SystemColorRole(int index);

// The colour shown for a colour number; system colours come from the palette.
LINKOR_WIDGETS_EXPORT QColor ColorToQColor(TColor color, const QPalette& palette);
LINKOR_WIDGETS_EXPORT QColor ColorToQColor(TColor color);
