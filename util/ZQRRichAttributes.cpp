/*
 * Reads and changes the character and paragraph formatting of a rich edit control through two
 * views that keep a reference to the control and no formatting of their own. The character view
 * serves either the selection or the control's defaults, and its setters branch on that: defaults
 * go into the document font and fields of the control, while selection changes pass as a lambda
 * through Apply. Font getters resolve the text's font against the default one. The paragraph view
 * rewrites whole blocks and converts between points outside and pixels in the document.
 */
#include "linkor/util/ZQRRichAttributes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cmath>

#include "linkor/util/ZQRRich20.h"

namespace {

constexpr int CharsetProperty = CharsetTextProperty;
constexpr int ProtectedProperty = ProtectedTextProperty;
constexpr int MaxFaceLength = 31;
// Tab stops added by a larger tab count stand half an inch apart.
constexpr int DefaultTabPoints = 36;

// Rounds to the nearest whole number, halves away from zero: 13 pixels at 96 an inch give 13 * 72
// / 96 = 9.75, so 10 points. The product is formed in double, so it can't overflow an int.
int MulDiv(int number, int numerator, int denominator) {
    return denominator == 0 ? 0
                            : static_cast<int>(std::lround(static_cast<double>(number) * numerator /
                                                           denominator));
}

QString FaceOf(const QFont& font) {
    return font.families().isEmpty() ? font.family() : font.families().constFirst();
}

// A QFont sized in pixels reports a point size of -1, so its pixel size is converted instead.
// Fractions are lost: 10.5 points come back as 11.
int PointsOf(const QFont& font, int pixelsPerInch) {
    if (font.pointSizeF() > 0) {
        return static_cast<int>(std::lround(font.pointSizeF()));
    }
    return MulDiv(font.pixelSize(), 72, pixelsPerInch);
}

struct FragmentRange {
    int start;
    int end;
    QTextCharFormat format;
};

// Lists the stretches of uniform format from start up to, but not including, end, each cut to that
// range: fragments at 0-5 and 5-9 with a range of 3-7 give 3-5 and 5-7. Empty blocks hold no
// fragments, so empty paragraphs alone give an empty list.
QList<FragmentRange> FragmentsIn(const QTextDocument& document, int start, int end) {
    QList<FragmentRange> ranges;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to) {
                ranges.append({from, to, fragment.charFormat()});
            }
        }
    }
    return ranges;
}

}  // namespace

TZQRTextAttributes::TZQRTextAttributes(TZQRCustomRichEdit& AOwner, TAttributeType AttributeType)
    : RichEdit(AOwner), FType(AttributeType) {}

QFont TZQRTextAttributes::DefaultFont() const {
    return RichEdit.document()->defaultFont();
}

void TZQRTextAttributes::SetDefaultFont(const QFont& font) {
    RichEdit.setFont(font);
}

QTextCharFormat TZQRTextAttributes::Format() const {
    if (FType == TAttributeType::atSelected) {
        // With a selection this is still the format of one character, the one next to the cursor
        // position; ConsistentAttributes tells whether the rest agrees.
        return RichEdit.textCursor().charFormat();
    }
    QTextCharFormat format;
    format.setFont(DefaultFont());
    return format;
}

QFont TZQRTextAttributes::ResolvedFont() const {
    if (FType == TAttributeType::atDefaultText) {
        return DefaultFont();
    }
    // Text carries just the properties set on it, and resolve fills in the others: a fragment made
    // bold and nothing else reports the default face and size.
    return Format().font().resolve(DefaultFont());
}

// Doesn't look at FType, so a setter must deal with atDefaultText before it calls this. It runs
// modify before returning, so lambdas may refer to the caller's locals.
void TZQRTextAttributes::Apply(const std::function<void(QTextCharFormat&)>& modify) {
    QTextCursor cursor = RichEdit.textCursor();
    if (!cursor.hasSelection()) {
        // Starting from the cursor's present format keeps the properties that modify doesn't
        // touch.
        QTextCharFormat format = cursor.charFormat();
        modify(format);
        RichEdit.setCurrentCharFormat(format);
        return;
    }
    // Collected before the first edit, because setting a format can split or merge the fragments
    // an iterator would stand on. The positions stay right, since a format change moves no text.
    const auto ranges =
        FragmentsIn(*RichEdit.document(), cursor.selectionStart(), cursor.selectionEnd());
    QTextCursor editor(RichEdit.document());
    // The edit block makes the change to all fragments a single undo step.
    editor.beginEditBlock();
    for (FragmentRange range : ranges) {
        modify(range.format);
        editor.setPosition(range.start);
        editor.setPosition(range.end, QTextCursor::KeepAnchor);
        editor.setCharFormat(range.format);
    }
    editor.endEditBlock();
}

int TZQRTextAttributes::Charset() const {
    if (FType == TAttributeType::atDefaultText) {
        return RichEdit.defaultCharset_;
    }
    const QTextCharFormat format = Format();
    return format.hasProperty(CharsetProperty) ? format.intProperty(CharsetProperty)
                                               : RichEdit.defaultCharset_;
}

void TZQRTextAttributes::SetCharset(int value) {
    if (FType == TAttributeType::atDefaultText) {
        RichEdit.defaultCharset_ = value;
        return;
    }
    Apply([value](QTextCharFormat& format) { format.setProperty(CharsetProperty, value); });
}

TColor TZQRTextAttributes::Color() const {
    if (FType == TAttributeType::atSelected) {
        const QTextCharFormat format = Format();
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            return QColorToColor(format.foreground().color());
        }
    }
    return RichEdit.defaultColor_;
}

void TZQRTextAttributes::SetColor(TColor value) {
    if (FType == TAttributeType::atDefaultText) {
        RichEdit.defaultColor_ = value;
        RichEdit.ApplyDefaultFormat();
        return;
    }
    // The window text colour is the automatic colour: it follows the default.
    const QColor shown = ColorToQColor(value, RichEdit.palette());
    Apply([value, shown](QTextCharFormat& format) {
        if (value == clWindowText) {
            format.clearForeground();
        } else {
            format.setForeground(shown);
        }
    });
}

QString TZQRTextAttributes::Name() const {
    return FaceOf(ResolvedFont());
}

void TZQRTextAttributes::SetName(const QString& value) {
    const QStringList families = FontFamiliesFor(value.left(MaxFaceLength));
    if (FType == TAttributeType::atDefaultText) {
        QFont font = DefaultFont();
        font.setFamilies(families);
        SetDefaultFont(font);
        return;
    }
    Apply([&families](QTextCharFormat& format) { format.setFontFamilies(families); });
}

// The font's fixedPitch is a yes or no, so the default view answers from defaultPitch_, which
// keeps the exact value. On selected text, a pitch other than fpFixed reads back as fpDefault.
TFontPitch TZQRTextAttributes::Pitch() const {
    if (FType == TAttributeType::atDefaultText) {
        return RichEdit.defaultPitch_;
    }
    return ResolvedFont().fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault;
}

void TZQRTextAttributes::SetPitch(TFontPitch value) {
    if (FType == TAttributeType::atDefaultText) {
        RichEdit.defaultPitch_ = value;
        QFont font = DefaultFont();
        font.setFixedPitch(value == TFontPitch::fpFixed);
        SetDefaultFont(font);
        return;
    }
    Apply([value](QTextCharFormat& format) {
        format.setFontFixedPitch(value == TFontPitch::fpFixed);
    });
}

bool TZQRTextAttributes::Protected() const {
    if (FType == TAttributeType::atDefaultText) {
        return RichEdit.defaultProtected_;
    }
    // A missing property reads as false here; unlike the charset, it doesn't fall back to the
    // control's default.
    return Format().boolProperty(ProtectedProperty);
}

void TZQRTextAttributes::SetProtected(bool value) {
    if (FType == TAttributeType::atDefaultText) {
        RichEdit.defaultProtected_ = value;
        return;
    }
    Apply([value](QTextCharFormat& format) { format.setProperty(ProtectedProperty, value); });
}

int TZQRTextAttributes::Size() const {
    return PointsOf(ResolvedFont(), RichEdit.FScreenLogPixels);
}

void TZQRTextAttributes::SetSize(int value) {
    // A font needs a size above zero, so other values leave the present size alone, also when they
    // come from SetHeight.
    if (value <= 0) {
        return;
    }
    if (FType == TAttributeType::atDefaultText) {
        QFont font = DefaultFont();
        font.setPointSize(value);
        SetDefaultFont(font);
        return;
    }
    Apply([value](QTextCharFormat& format) { format.setFontPointSize(value); });
}

TFontStyles TZQRTextAttributes::Style() const {
    return StylesOf(ResolvedFont());
}

void TZQRTextAttributes::SetStyle(TFontStyles value) {
    if (FType == TAttributeType::atDefaultText) {
        QFont font = DefaultFont();
        ApplyStyles(font, value);
        SetDefaultFont(font);
        return;
    }
    Apply([value](QTextCharFormat& format) {
        // All four styles are written even when off, so that text can be plain where the default
        // font is bold.
        format.setFontWeight(value.testFlag(TFontStyle::fsBold) ? QFont::Bold : QFont::Normal);
        format.setFontItalic(value.testFlag(TFontStyle::fsItalic));
        format.setFontUnderline(value.testFlag(TFontStyle::fsUnderline));
        format.setFontStrikeOut(value.testFlag(TFontStyle::fsStrikeOut));
    });
}

// Goes through whole points, so a height may not come back as it was set: at 96 pixels an inch
// SetHeight(14) gives 10.5, rounded to 11 points, and Height then turns 14.67 into 15.
int TZQRTextAttributes::Height() const {
    return MulDiv(Size(), RichEdit.FScreenLogPixels, 72);
}

void TZQRTextAttributes::SetHeight(int value) {
    SetSize(MulDiv(value, 72, RichEdit.FScreenLogPixels));
}

// Starts with all flags and clears those in which a fragment differs from the first one. With no
// selection, or no text in it, nothing can differ and all flags stay; the default view gives none.
// A bold red word before a plain red one clears caBold and keeps caColor.
TConsistentAttributes TZQRTextAttributes::ConsistentAttributes() const {
    if (FType == TAttributeType::atDefaultText) {
        return {};
    }
    const QTextCursor cursor = RichEdit.textCursor();
    TConsistentAttributes consistent =
        TConsistentAttribute::caBold | TConsistentAttribute::caColor |
        TConsistentAttribute::caFace | TConsistentAttribute::caItalic |
        TConsistentAttribute::caSize | TConsistentAttribute::caStrikeOut |
        TConsistentAttribute::caUnderline | TConsistentAttribute::caProtected;
    if (!cursor.hasSelection()) {
        return consistent;
    }
    const QFont base = DefaultFont();
    const auto ranges =
        FragmentsIn(*RichEdit.document(), cursor.selectionStart(), cursor.selectionEnd());
    if (ranges.isEmpty()) {
        return consistent;
    }
    const QTextCharFormat& first = ranges.constFirst().format;
    const QFont firstFont = first.font().resolve(base);
    for (const FragmentRange& range : ranges) {
        const QFont font = range.format.font().resolve(base);
        // The old flag is part of each condition, so a flag once cleared stays cleared even if a
        // later fragment matches the first again.
        consistent.setFlag(
            TConsistentAttribute::caBold,
            consistent.testFlag(TConsistentAttribute::caBold) && font.bold() == firstFont.bold());
        consistent.setFlag(TConsistentAttribute::caItalic,
                           consistent.testFlag(TConsistentAttribute::caItalic) &&
                               font.italic() == firstFont.italic());
        consistent.setFlag(TConsistentAttribute::caUnderline,
                           consistent.testFlag(TConsistentAttribute::caUnderline) &&
                               font.underline() == firstFont.underline());
        consistent.setFlag(TConsistentAttribute::caStrikeOut,
                           consistent.testFlag(TConsistentAttribute::caStrikeOut) &&
                               font.strikeOut() == firstFont.strikeOut());
        consistent.setFlag(
            TConsistentAttribute::caFace,
            consistent.testFlag(TConsistentAttribute::caFace) && FaceOf(font) == FaceOf(firstFont));
        // Both sizes are compared because a font sized in points reports -1 as its pixel size, and
        // the other way round.
        consistent.setFlag(TConsistentAttribute::caSize,
                           consistent.testFlag(TConsistentAttribute::caSize) &&
                               font.pointSizeF() == firstFont.pointSizeF() &&
                               font.pixelSize() == firstFont.pixelSize());
        consistent.setFlag(TConsistentAttribute::caColor,
                           consistent.testFlag(TConsistentAttribute::caColor) &&
                               range.format.foreground() == first.foreground());
        consistent.setFlag(TConsistentAttribute::caProtected,
                           consistent.testFlag(TConsistentAttribute::caProtected) &&
                               range.format.boolProperty(ProtectedProperty) ==
                                   first.boolProperty(ProtectedProperty));
    }
    return consistent;
}

void TZQRTextAttributes::Assign(const TFont& font) {
    SetColor(font.Color);
    SetName(font.Name);
    SetCharset(DEFAULT_CHARSET);
    SetStyle(font.Style);
    SetSize(font.Size);
    SetPitch(font.Pitch);
}

void TZQRTextAttributes::Assign(const TZQRTextAttributes& other) {
    SetColor(other.Color());
    SetName(other.Name());
    SetCharset(other.Charset());
    SetStyle(other.Style());
    SetPitch(other.Pitch());
}

void TZQRTextAttributes::AssignTo(TFont& font) const {
    font.Color = Color();
    font.Name = Name();
    font.Style = Style();
    font.Size = Size();
    font.Pitch = Pitch();
}

TParaAttributes::TParaAttributes(TZQRCustomRichEdit& AOwner) : RichEdit(AOwner) {}

// Gives the format of the one block that holds the cursor position, so the getters speak for that
// paragraph even when the selection spans several.
QTextBlockFormat TParaAttributes::Current() const {
    return RichEdit.textCursor().blockFormat();
}

// Covers the blocks from the selection's start to its end, both included even if partly selected;
// without a selection that is the cursor's block. Each block's own format is the starting point,
// because setBlockFormat replaces it whole and the blocks may differ in what modify leaves alone.
void TParaAttributes::Apply(const std::function<void(QTextBlockFormat&)>& modify) {
    const QTextCursor cursor = RichEdit.textCursor();
    QTextDocument& document = *RichEdit.document();
    QTextCursor editor(&document);
    editor.beginEditBlock();
    const QTextBlock last = document.findBlock(cursor.selectionEnd());
    for (QTextBlock block = document.findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        modify(format);
        editor.setPosition(block.position());
        editor.setBlockFormat(format);
        if (block == last) {
            break;
        }
    }
    editor.endEditBlock();
}

// At 96 pixels an inch, 36 points become 48 pixels. The result stays fractional, so whole points
// survive the way back through ToPoints.
qreal TParaAttributes::ToPixels(int points) const {
    return points * static_cast<qreal>(RichEdit.FScreenLogPixels) / 72.0;
}

int TParaAttributes::ToPoints(qreal pixels) const {
    return static_cast<int>(std::lround(pixels * 72.0 / RichEdit.FScreenLogPixels));
}

// Undoes the swap made by SetAlignment: in a right-to-left control a block set to AlignLeft reads
// as taRightJustify.
TAlignment TParaAttributes::Alignment() const {
    const Qt::Alignment alignment = Current().alignment() & Qt::AlignHorizontal_Mask;
    const bool rightToLeft = RichEdit.layoutDirection() == Qt::RightToLeft;
    if (alignment & Qt::AlignHCenter) {
        return TAlignment::taCenter;
    }
    const bool right = (alignment & Qt::AlignRight) != 0;
    return right != rightToLeft ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

void TParaAttributes::SetAlignment(TAlignment value) {
    // Left and right mean the other side in a control that reads right to left.
    const bool rightToLeft = RichEdit.layoutDirection() == Qt::RightToLeft;
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (value != TAlignment::taCenter) {
        const bool right = (value == TAlignment::taRightJustify) != rightToLeft;
        // AlignAbsolute stops Qt from mirroring the side once more in right-to-left text, as the
        // swap is already done above.
        alignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    }
    Apply([alignment](QTextBlockFormat& format) { format.setAlignment(alignment); });
}

int TParaAttributes::FirstIndent() const {
    return ToPoints(Current().textIndent());
}

void TParaAttributes::SetFirstIndent(int value) {
    const qreal pixels = ToPixels(value);
    Apply([pixels](QTextBlockFormat& format) { format.setTextIndent(pixels); });
}

int TParaAttributes::LeftIndent() const {
    return ToPoints(Current().leftMargin());
}

void TParaAttributes::SetLeftIndent(int value) {
    const qreal pixels = ToPixels(value);
    Apply([pixels](QTextBlockFormat& format) { format.setLeftMargin(pixels); });
}

int TParaAttributes::RightIndent() const {
    return ToPoints(Current().rightMargin());
}

void TParaAttributes::SetRightIndent(int value) {
    const qreal pixels = ToPixels(value);
    Apply([pixels](QTextBlockFormat& format) { format.setRightMargin(pixels); });
}

TNumberingStyle TParaAttributes::Numbering() const {
    return RichEdit.textCursor().currentList() ? TNumberingStyle::nsBullet
                                               : TNumberingStyle::nsNone;
}

// Turning bullets on keeps an existing list as it is and raises a left indent below 10 points to
// 10. Turning them off takes the selected blocks out of their lists and clears their indents.
void TParaAttributes::SetNumbering(TNumberingStyle value) {
    QTextCursor cursor = RichEdit.textCursor();
    if (value == TNumberingStyle::nsBullet) {
        if (!cursor.currentList()) {
            cursor.createList(QTextListFormat::ListDisc);
        }
        if (LeftIndent() < 10) {
            SetLeftIndent(10);
        }
        return;
    }
    QTextDocument& document = *RichEdit.document();
    const QTextBlock last = document.findBlock(cursor.selectionEnd());
    for (QTextBlock block = document.findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        // The list is asked for anew at each block: the blocks may belong to different lists, and
        // Qt deletes a list once its last block leaves.
        if (QTextList* list = block.textList()) {
            list->remove(block);
        }
        if (block == last) {
            break;
        }
    }
    // QTextList::remove adds the list's indent to the block's own, so without this a paragraph
    // would stay indented after losing its bullet.
    Apply([](QTextBlockFormat& format) { format.setIndent(0); });
    SetLeftIndent(0);
}

int TParaAttributes::Tab(int Index) const {
    const auto tabs = Current().tabPositions();
    if (Index < 0 || Index >= tabs.size()) {
        return 0;
    }
    return ToPoints(tabs.at(Index).position);
}

// Adds default stops until Index exists, then moves that stop. In a paragraph without stops,
// SetTab(2, 50) adds stops at 36, 72 and 108 points and then moves the third to 50. The range
// check on Index also bounds the fill loop.
void TParaAttributes::SetTab(int Index, int value) {
    if (Index < 0 || Index >= MaxTabStops) {
        return;
    }
    const qreal pixels = ToPixels(value);
    Apply([this, Index, pixels](QTextBlockFormat& format) {
        auto tabs = format.tabPositions();
        while (tabs.size() <= Index) {
            tabs.append(QTextOption::Tab(ToPixels(DefaultTabPoints * (tabs.size() + 1)),
                                         QTextOption::LeftTab));
        }
        tabs[Index].position = pixels;
        format.setTabPositions(tabs);
    });
}

int TParaAttributes::TabCount() const {
    return static_cast<int>(Current().tabPositions().size());
}

// Surplus stops go from the end, and missing ones are added as in SetTab: going from one stop to
// three adds 72 and 108 points.
void TParaAttributes::SetTabCount(int value) {
    const int count = std::clamp(value, 0, MaxTabStops);
    Apply([this, count](QTextBlockFormat& format) {
        auto tabs = format.tabPositions();
        while (tabs.size() > count) {
            tabs.removeLast();
        }
        while (tabs.size() < count) {
            tabs.append(QTextOption::Tab(ToPixels(DefaultTabPoints * (tabs.size() + 1)),
                                         QTextOption::LeftTab));
        }
        format.setTabPositions(tabs);
    });
}

void TParaAttributes::Assign(const TParaAttributes& other) {
    SetAlignment(other.Alignment());
    SetFirstIndent(other.FirstIndent());
    SetLeftIndent(other.LeftIndent());
    SetRightIndent(other.RightIndent());
    SetNumbering(other.Numbering());
    // Copied as a list, because Tab and SetTab carry just the position and would lose the kind of
    // each stop.
    const auto tabs = other.Current().tabPositions();
    Apply([&tabs](QTextBlockFormat& format) { format.setTabPositions(tabs); });
}
