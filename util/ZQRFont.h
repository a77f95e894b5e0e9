#pragma once

#include "linkor/base/Export.h"

#include <QFlags>
#include <QFont>
#include <QString>

#include "linkor/util/ZQRColor.h"

enum class TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A font as the windows and the stored settings describe it: a face asked for
// by name, a size in points, styles and a colour. Faces that this machine lacks
// fall back to a metric-compatible family.
struct LINKOR_WIDGETS_EXPORT TFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;
    TFontStyles Style;
    TColor Color = clWindowText;
    TFontPitch Pitch = TFontPitch::fpDefault;

    bool operator==(const TFont&) const = default;

    QFont ToQFont() const;
    static TFont FromQFont(const QFont& font, TColor color = clWindowText);
};

// The families to try for a face: the face itself, then families with the
// same metrics, then a generic one of the same kind.
LINKOR_WIDGETS_EXPORT QStringList FontFamiliesFor(const QString& face);

// A font by face and character height in pixels, as the window layouts give it.
LINKOR_WIDGETS_EXPORT QFont NamedFont(const QString& face, int pixelHeight, bool bold = false);

LINKOR_WIDGETS_EXPORT TFontStyles StylesOf(const QFont& font);
LINKOR_WIDGETS_EXPORT void ApplyStyles(QFont& font, TFontStyles styles);
