#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/util/ZQRRtf.h"

namespace {

constexpr qreal TwipsPerInch = 1440.0;

// The tables of fonts and colours in the order of first use.
struct Tables {
    QStringList fonts;
    QList<QColor> colors;

    // Returns the position of the face, adding it when new; the same number labels its entry in
    // the font table.
    int FontIndex(const QString& face) {
        qsizetype at = fonts.indexOf(face);
        if (at < 0) {
            fonts.append(face);
            at = fonts.size() - 1;
        }
        return static_cast<int>(at);
    }
    // 0 is the automatic colour; the table's entries start at 1.
    int ColorIndex(const QColor& color) {
        qsizetype at = colors.indexOf(color);
        if (at < 0) {
            colors.append(color);
            at = colors.size() - 1;
        }
        return static_cast<int>(at) + 1;
    }
};

QString FaceOf(const QFont& font) {
    return font.families().isEmpty() ? font.family() : font.families().constFirst();
}

// A font sized in pixels has no point size and is converted: 72 points of two halves make 144 to
// the inch, so 16 pixels at 96 per inch give 24, or 12 points.
int HalfPoints(const QFont& font, qreal pixelsPerInch) {
    if (font.pointSizeF() > 0) {
        return static_cast<int>(std::lround(font.pointSizeF() * 2));
    }
    return static_cast<int>(std::lround(font.pixelSize() * 144.0 / pixelsPerInch));
}

int Twips(qreal pixels, qreal pixelsPerInch) {
    return static_cast<int>(std::lround(pixels * TwipsPerInch / pixelsPerInch));
}

void AppendEscaped(QByteArray& out, const QString& text, const AnsiCodePage& codePage) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (c == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x20) {
            // Other control characters are left out.
            continue;
        } else {
            const QByteArray ansi = codePage.Encode(QStringView(&c, 1));
            // Encode returns "?" for a character the page lacks; a real question mark was already
            // written as ASCII above. Decoding again confirms that the byte gives back the same
            // character.
            if (ansi != "?" && codePage.Decode(ansi) == QString(c)) {
                out += "\\'" + ansi.toHex();
            } else {
                out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
            }
        }
    }
}

QByteArray ParagraphControls(const QTextBlockFormat& format, qreal ppi) {
    // \pard first clears what the previous paragraph set, so indents of zero and missing tab stops
    // need no word of their own.
    QByteArray out = "\\pard";
    switch (format.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignRight:
            out += "\\qr";
            break;
        case Qt::AlignHCenter:
            out += "\\qc";
            break;
        case Qt::AlignJustify:
            out += "\\qj";
            break;
        default:
            out += "\\ql";
    }
    if (format.leftMargin() != 0) {
        out += "\\li" + QByteArray::number(Twips(format.leftMargin(), ppi));
    }
    if (format.rightMargin() != 0) {
        out += "\\ri" + QByteArray::number(Twips(format.rightMargin(), ppi));
    }
    if (format.textIndent() != 0) {
        out += "\\fi" + QByteArray::number(Twips(format.textIndent(), ppi));
    }
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        out += "\\tx" + QByteArray::number(Twips(tab.position, ppi));
    }
    return out;
}

QByteArray CharacterControls(const QTextCharFormat& format, const QTextDocument& document,
                             Tables& tables, qreal ppi) {
    // Properties the fragment does not set itself come from the document's default font, so face
    // and size are always written.
    const QFont font = format.font().resolve(document.defaultFont());
    QByteArray out = "\\f" + QByteArray::number(tables.FontIndex(FaceOf(font))) + "\\fs" +
                     QByteArray::number(HalfPoints(font, ppi));
    if (font.bold()) {
        out += "\\b";
    }
    if (font.italic()) {
        out += "\\i";
    }
    if (font.underline()) {
        out += "\\ul";
    }
    if (font.strikeOut()) {
        out += "\\strike";
    }
    // Text without a colour of its own gets no \cf and stays in the automatic colour.
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        out += "\\cf" + QByteArray::number(tables.ColorIndex(format.foreground().color()));
    }
    return out;
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& document, qreal pixelsPerInch) {
    const AnsiCodePage codePage(QStringLiteral("windows-1252"));
    Tables tables;
    // Entered first so that the default font gets number 0, which \deff0 in the header refers to.
    tables.FontIndex(FaceOf(document.defaultFont()));
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += ParagraphControls(block.blockFormat(), pixelsPerInch) + ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A group for each fragment keeps its bold, colour and so on from reaching the next
            // one.
            body += '{' +
                    CharacterControls(fragment.charFormat(), document, tables, pixelsPerInch) + ' ';
            AppendEscaped(body, fragment.text(), codePage);
            body += '}';
        }
        // \par separates paragraphs; one after the last would make ReadRtf add an empty paragraph.
        if (block.next().isValid()) {
            body += "\\par\r\n";
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (qsizetype i = 0; i < tables.fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        AppendEscaped(out, tables.fonts.at(i), codePage);
        out += ";}";
    }
    // The semicolon before any colour is the empty entry 0, the automatic colour, so listed
    // colours start at 1 as ColorIndex counts them.
    out += "}\r\n{\\colortbl ;";
    for (const QColor& color : tables.colors) {
        out += "\\red" + QByteArray::number(color.red()) + "\\green" +
               QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) +
               ';';
    }
    out += "}\r\n\\uc1" + body + "}\r\n";
    return out;
}
