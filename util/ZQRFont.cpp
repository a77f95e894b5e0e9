/*
 * Translates between the stored font description and QFont, and builds fonts from a face name and
 * pixel height. FontFamiliesFor adds substitutes behind the requested face, so text keeps its
 * general look where that face is not installed.
 */
#include "linkor/util/ZQRFont.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// Compares whole names without regard to case; a fixed face outside this list is treated as
// proportional unless its Pitch says otherwise.
bool IsFixedFace(const QString& face) {
    static const QStringList fixed = {
        QStringLiteral("courier new"),    QStringLiteral("courier"),  QStringLiteral("fixedsys"),
        QStringLiteral("lucida console"), QStringLiteral("consolas"), QStringLiteral("terminal")};
    return fixed.contains(face.toLower());
}

// Bitmap faces have no glyphs below their smallest size, so their stand-ins
// take that size: small heights stay legible as they are on the original faces.
int SmallestHeight(const QString& face) {
    const QString name = face.toLower();
    if (name == QStringLiteral("ms sans serif")) {
        return 11;
    }
    if (name == QStringLiteral("fixedsys")) {
        return 12;
    }
    return 1;
}

// The fallback of 96 lets sizes be converted without a GUI application or a screen.
qreal ScreenDpi() {
    if (qGuiApp && QGuiApplication::primaryScreen()) {
        return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    }
    return 96.0;
}

}  // namespace

// The requested face stays first and the generic family comes last, as Qt tries them in order. "MS
// Sans Serif" contains "Serif" but also "Sans", so it takes the sans-serif list.
QStringList FontFamiliesFor(const QString& face) {
    QStringList families{face};
    if (IsFixedFace(face)) {
        families << QStringLiteral("Courier New") << QStringLiteral("Liberation Mono")
                 << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("monospace");
    } else if (face.contains(QStringLiteral("Times"), Qt::CaseInsensitive) ||
               (face.contains(QStringLiteral("Serif"), Qt::CaseInsensitive) &&
                !face.contains(QStringLiteral("Sans"), Qt::CaseInsensitive))) {
        families << QStringLiteral("Times New Roman") << QStringLiteral("Liberation Serif")
                 << QStringLiteral("DejaVu Serif") << QStringLiteral("serif");
    } else {
        // MS Sans Serif and Microsoft Sans Serif are close to Arial in width.
        families << QStringLiteral("Arial") << QStringLiteral("Liberation Sans")
                 << QStringLiteral("DejaVu Sans") << QStringLiteral("sans-serif");
    }
    // A face such as "Arial" would otherwise be listed twice, once as requested and once as a
    // substitute.
    families.removeDuplicates();
    return families;
}

TFontStyles StylesOf(const QFont& font) {
    TFontStyles styles;
    styles.setFlag(TFontStyle::fsBold, font.bold());
    styles.setFlag(TFontStyle::fsItalic, font.italic());
    styles.setFlag(TFontStyle::fsUnderline, font.underline());
    styles.setFlag(TFontStyle::fsStrikeOut, font.strikeOut());
    return styles;
}

// Sets all four attributes, so a style missing from the set is switched off in the font.
void ApplyStyles(QFont& font, TFontStyles styles) {
    font.setBold(styles.testFlag(TFontStyle::fsBold));
    font.setItalic(styles.testFlag(TFontStyle::fsItalic));
    font.setUnderline(styles.testFlag(TFontStyle::fsUnderline));
    font.setStrikeOut(styles.testFlag(TFontStyle::fsStrikeOut));
}

QFont NamedFont(const QString& face, int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies(FontFamiliesFor(face));
    // "MS Sans Serif" at height 8 becomes 11 pixels. For other faces the minimum of 1 keeps out
    // zero and negative heights, which Qt does not accept.
    font.setPixelSize(std::max(pixelHeight, SmallestHeight(face)));
    font.setBold(bold);
    if (IsFixedFace(face)) {
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

QFont TFont::ToQFont() const {
    QFont font;
    font.setFamilies(FontFamiliesFor(Name));
    // Without a positive size the font keeps the application's default size.
    if (Size > 0) {
        font.setPointSize(Size);
    }
    ApplyStyles(font, Style);
    // The hint follows either the pitch or the face name, while the fixed-pitch flag below follows
    // the pitch alone.
    if (Pitch == TFontPitch::fpFixed || IsFixedFace(Name)) {
        font.setStyleHint(QFont::Monospace);
    }
    font.setFixedPitch(Pitch == TFontPitch::fpFixed);
    return font;
}

TFont TFont::FromQFont(const QFont& font, TColor color) {
    TFont result;
    // The first family is the face that ToQFont was given, so the name survives the way there and
    // back without its substitutes.
    result.Name = font.families().isEmpty() ? font.family() : font.families().constFirst();
    // Qt reports -1 as the point size of a font set in pixels, so the pixel size is converted
    // instead: 16 pixels at 96 dpi are 12 points.
    if (font.pointSize() > 0) {
        result.Size = font.pointSize();
    } else if (font.pixelSize() > 0) {
        result.Size = static_cast<int>(std::lround(font.pixelSize() * 72.0 / ScreenDpi()));
    }
    result.Style = StylesOf(font);
    result.Color = color;
    result.Pitch = font.fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault;
    return result;
}
