#pragma once

#include <QFlags>
#include <QString>
#include <QTextCharFormat>
#include <functional>

#include "linkor/util/ZQRFont.h"

class TZQRCustomRichEdit;

enum class TAttributeType { atSelected, atDefaultText };

enum class TConsistentAttribute {
    caBold = 1,
    caColor = 2,
    caFace = 4,
    caItalic = 8,
    caSize = 16,
    caStrikeOut = 32,
    caUnderline = 64,
    caProtected = 128
};
Q_DECLARE_FLAGS(TConsistentAttributes, TConsistentAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(TConsistentAttributes)

// The character sets a face may be asked in; only kept and handed back here.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

// The character properties of ours: the character set asked for, and text
// that an edit may change only when the control's handler allows it.
inline constexpr int CharsetTextProperty = QTextFormat::UserProperty + 1;
inline constexpr int ProtectedTextProperty = QTextFormat::UserProperty + 2;

// A view of character formatting: of the selection, or the control's default.
class TZQRTextAttributes {
  public:
    TZQRTextAttributes(TZQRCustomRichEdit& AOwner, TAttributeType AttributeType);

    int Charset() const;
    void SetCharset(int value);
    TColor Color() const;
    void SetColor(TColor value);
    QString Name() const;
    void SetName(const QString& value);
    TFontPitch Pitch() const;
    void SetPitch(TFontPitch value);
    bool Protected() const;
    void SetProtected(bool value);
    int Size() const;  // points
    void SetSize(int value);
    TFontStyles Style() const;
    void SetStyle(TFontStyles value);
    int Height() const;  // pixels
    void SetHeight(int value);
    TConsistentAttributes ConsistentAttributes() const;

    // From a font (all of it) or another view (all but the size), and back.
    void Assign(const TFont& font);
    void Assign(const TZQRTextAttributes& other);
    void AssignTo(TFont& font) const;

    // The format these attributes stand for.
    QTextCharFormat Format() const;

  private:
    // Changes the format of the selection (or of the text typed next),
    // fragment by fragment, so that properties can also be removed.
    void Apply(const std::function<void(QTextCharFormat&)>& modify);
    QFont ResolvedFont() const;
    QFont DefaultFont() const;
    void SetDefaultFont(const QFont& font);

    TZQRCustomRichEdit& RichEdit;
    TAttributeType FType;
};

enum class TNumberingStyle { nsNone, nsBullet };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

inline constexpr int MaxTabStops = 32;

// A view of the paragraph formatting of the selection; sizes in points.
class TParaAttributes {
  public:
    explicit TParaAttributes(TZQRCustomRichEdit& AOwner);

    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    int FirstIndent() const;
    void SetFirstIndent(int value);
    int LeftIndent() const;
    void SetLeftIndent(int value);
    int RightIndent() const;
    void SetRightIndent(int value);
    TNumberingStyle Numbering() const;
    void SetNumbering(TNumberingStyle value);
    int Tab(int Index) const;
    void SetTab(int Index, int value);
    int TabCount() const;
    void SetTabCount(int value);

    void Assign(const TParaAttributes& other);

  private:
    QTextBlockFormat Current() const;
    void Apply(const std::function<void(QTextBlockFormat&)>& modify);
    qreal ToPixels(int points) const;
    int ToPoints(qreal pixels) const;

    TZQRCustomRichEdit& RichEdit;
};
