/*
 * Reads a rich-text stream in two stages: Parse() walks the bytes once and collects fonts, colours
 * and paragraphs of uniformly formatted runs, then Build() writes them into the document. A stream
 * that Parse() refuses therefore never touches the document. Braces push and pop a stack of groups
 * holding character formatting and a destination, while paragraph formatting lives outside the
 * stack. Decoded characters pass through Character(), where the destination of the innermost group
 * decides whether they become a font name, end a colour entry, join a run or are dropped.
 */
#include <QMap>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <vector>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/util/ZQRFont.h"
#include "linkor/util/ZQRRtf.h"

namespace {

constexpr qreal TwipsPerInch = 1440.0;
// Streams of ours nest three deep; others rarely more than a few dozen.
constexpr int MaxDepth = 256;
constexpr int MaxWordLength = 32;
constexpr int MaxParameterDigits = 10;

// Says what the characters of a group are for; nested groups inherit it.
enum class Destination { Text, FontTable, ColorTable, Skip };

// A font or size of -1 means that the stream has set none, and the document's default then
// applies.
struct CharState {
    int font = -1;
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
    int unicodeSkip = 1;
};

// Indents and tab stops are in twips, as they come from the stream.
struct ParaState {
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0;
    int right = 0;
    int first = 0;
    QList<int> tabs;
};

// What an opening brace copies and the matching closing brace restores. Paragraph formatting is
// not part of it, so an alignment set inside a group still holds after the group ends.
struct Group {
    CharState chars;
    Destination destination = Destination::Text;
};

struct Run {
    QString text;
    CharState chars;
};

struct Paragraph {
    ParaState format;
    QList<Run> runs;
};

class Reader {
  public:
    Reader(const QByteArray& bytes, qreal ppi) : in_(bytes), ppi_(ppi) {}

    bool Parse();
    void Build(QTextDocument& document) const;

  private:
    bool ParseControl();
    void ControlWord(const QByteArray& word, bool hasParameter, int parameter);
    void Text(const QString& text);
    void Character(QChar c);
    Group& Top() { return groups_.back(); }
    QTextCharFormat CharFormat(const CharState& chars) const;
    QTextBlockFormat BlockFormat(const ParaState& para) const;

    // Held by reference: the bytes must outlive the reader.
    const QByteArray& in_;
    qreal ppi_;
    qsizetype pos_ = 0;
    std::vector<Group> groups_;
    // How many characters after a Unicode character are still to be dropped as its fallback.
    int pendingSkip_ = 0;
    // True just after an opening brace, where the control words that make a group a skipped one
    // are recognised.
    bool groupStart_ = false;
    AnsiCodePage codePage_{QStringLiteral("windows-1252")};

    QMap<int, QString> fonts_;
    int fontNumber_ = 0;
    QString fontName_;
    QList<QColor> colors_;  // entry 0 is the automatic colour
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an entry without any control word, the automatic colour, from one that is black.
    bool colorSet_ = false;

    ParaState para_;
    // Starts with one paragraph, so that last() is valid before the first "par".
    QList<Paragraph> paragraphs_{Paragraph{}};
};

bool Reader::Parse() {
    qsizetype start = 0;
    while (start < in_.size() && QChar::isSpace(static_cast<unsigned char>(in_.at(start)))) {
        ++start;
    }
    if (!in_.sliced(start).startsWith("{\\rtf")) {
        return false;
    }
    pos_ = start;
    while (pos_ < in_.size()) {
        const char c = in_.at(pos_);
        if (c == '{') {
            ++pos_;
            if (static_cast<int>(groups_.size()) >= MaxDepth) {
                return false;
            }
            // The new group starts as a copy of the enclosing one, so formatting and a Skip
            // destination carry inwards.
            groups_.push_back(groups_.empty() ? Group{} : Top());
            groupStart_ = true;
            continue;
        }
        if (c == '}') {
            ++pos_;
            if (groups_.empty()) {
                return false;
            }
            groups_.pop_back();
            // Bytes after the brace that closes the outermost group are ignored.
            if (groups_.empty()) {
                break;  // the end of the stream
            }
            continue;
        }
        if (groups_.empty()) {
            return false;
        }
        if (c == '\\') {
            if (!ParseControl()) {
                return false;
            }
            continue;
        }
        groupStart_ = false;
        ++pos_;
        // Raw line breaks in the stream are not text, and they do not use up the skip count
        // either.
        if (c == '\r' || c == '\n') {
            continue;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            continue;
        }
        Text(codePage_.Decode(&c, 1));
    }
    // Reaching the end of the bytes with groups still open also counts as success.
    return true;
}

bool Reader::ParseControl() {
    ++pos_;  // the backslash
    if (pos_ >= in_.size()) {
        return true;
    }
    const char c = in_.at(pos_);
    // Read and cleared before anything else, so just the first control of a group sees it set.
    const bool atGroupStart = groupStart_;
    groupStart_ = false;
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++pos_;
        if (c == '\'') {
            if (pos_ + 2 > in_.size()) {
                return false;
            }
            bool ok = false;
            // Two hex digits give one byte in the current code page: E9 is "é" in windows-1252.
            const char byte = static_cast<char>(in_.mid(pos_, 2).toInt(&ok, 16));
            pos_ += 2;
            if (!ok) {
                return false;
            }
            if (pendingSkip_ > 0) {
                --pendingSkip_;
            } else {
                Text(codePage_.Decode(&byte, 1));
            }
        } else if (c == '*') {
            if (atGroupStart) {
                Top().destination = Destination::Skip;
            }
        } else if (c == '~') {
            Character(QChar(0x00A0));
        } else if (c == '\r' || c == '\n') {
            // A backslash before a line break means the same as "par".
            ControlWord("par", false, 0);
        } else if (c == '\\' || c == '{' || c == '}') {
            if (pendingSkip_ > 0) {
                --pendingSkip_;
            } else {
                Character(QLatin1Char(c));
            }
        }
        return true;
    }
    const qsizetype wordStart = pos_;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_.at(pos_)))) {
        if (pos_ - wordStart >= MaxWordLength) {
            return false;
        }
        ++pos_;
    }
    const QByteArray word = in_.mid(wordStart, pos_ - wordStart);
    const qsizetype numberStart = pos_;
    if (pos_ < in_.size() && in_.at(pos_) == '-') {
        ++pos_;
    }
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_.at(pos_)))) {
        // The count includes a minus sign, so a sign and ten digits pass. A number that passes
        // here but does not fit an int, such as 9999999999, is treated as no parameter, with the
        // value 0.
        if (pos_ - numberStart > MaxParameterDigits) {
            return false;
        }
        ++pos_;
    }
    const QByteArray number = in_.mid(numberStart, pos_ - numberStart);
    bool hasParameter = false;
    const int parameter = number.toInt(&hasParameter);
    // One space ends the control word and belongs to it; a second space is text.
    if (pos_ < in_.size() && in_.at(pos_) == ' ') {
        ++pos_;
    }
    if (atGroupStart &&
        (word == "stylesheet" || word == "info" || word == "pict" || word == "object" ||
         word == "header" || word == "footer" || word == "headerl" || word == "headerr" ||
         word == "footerl" || word == "footerr" || word == "footnote" || word == "pntext")) {
        Top().destination = Destination::Skip;
        return true;
    }
    // A control word counts as one fallback character, so it is dropped whole.
    if (pendingSkip_ > 0 && Top().destination == Destination::Text) {
        --pendingSkip_;
        return true;
    }
    ControlWord(word, hasParameter, parameter);
    return true;
}

void Reader::ControlWord(const QByteArray& word, bool hasParameter, int parameter) {
    Group& group = Top();
    CharState& chars = group.chars;
    // A switch without a number means on: "b" starts bold and "b0" ends it.
    const int value = hasParameter ? parameter : 1;
    if (word == "fonttbl") {
        group.destination = Destination::FontTable;
    } else if (word == "colortbl") {
        group.destination = Destination::ColorTable;
    } else if (group.destination == Destination::Skip) {
        return;
    } else if (word == "ansicpg" && hasParameter) {
        // Applies to the bytes that follow and is not undone when the group closes.
        codePage_ = AnsiCodePage(QStringLiteral("windows-%1").arg(parameter));
    } else if (group.destination == Destination::FontTable) {
        if (word == "f") {
            // Starts a font entry. Its name then arrives through Character() up to a semicolon, so
            // "f0" followed by " Arial;" stores "Arial" under 0.
            fontNumber_ = parameter;
            fontName_.clear();
        }
    } else if (group.destination == Destination::ColorTable) {
        colorSet_ = true;
        if (word == "red") {
            red_ = parameter;
        } else if (word == "green") {
            green_ = parameter;
        } else if (word == "blue") {
            blue_ = parameter;
        }
    } else if (word == "par") {
        // The new paragraph takes over the current formatting, which holds until "pard". A stream
        // that ends in "par" thus gets an empty last paragraph.
        paragraphs_.append(Paragraph{para_, {}});
    } else if (word == "pard") {
        para_ = ParaState{};
        // Paragraph words also change the paragraph already being read, even after some of its
        // text; the last setting wins.
        paragraphs_.last().format = para_;
    } else if (word == "plain") {
        // The fallback count is not formatting, so the reset keeps it.
        chars = CharState{.unicodeSkip = chars.unicodeSkip};
    } else if (word == "f") {
        chars.font = parameter;
    } else if (word == "fs") {
        chars.halfPoints = parameter;
    } else if (word == "b") {
        chars.bold = value != 0;
    } else if (word == "i") {
        chars.italic = value != 0;
    } else if (word == "ul") {
        chars.underline = value != 0;
    } else if (word == "ulnone") {
        chars.underline = false;
    } else if (word == "strike") {
        chars.strike = value != 0;
    } else if (word == "cf") {
        chars.color = parameter;
    } else if (word == "uc") {
        chars.unicodeSkip = std::max(0, parameter);
    } else if (word == "u" && hasParameter) {
        // Codes above 32767 are written as negative numbers: -3913 becomes 61623, or F0B7 in hex.
        // A character outside the 16-bit range comes as two such words, whose halves meet in the
        // run.
        Character(QChar(static_cast<char16_t>(static_cast<qint16>(parameter))));
        // With the default count of 1, "u8364" followed by "?" yields the euro sign and drops the
        // question mark.
        pendingSkip_ = chars.unicodeSkip;
    } else if (word == "tab") {
        Character(QLatin1Char('\t'));
    } else if (word == "line") {
        // Breaks the line without starting a new paragraph.
        Character(QChar::LineSeparator);
    } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
        para_.alignment = word == "qr"   ? Qt::AlignRight
                          : word == "qc" ? Qt::AlignHCenter
                          : word == "qj" ? Qt::AlignJustify
                                         : Qt::AlignLeft;
        paragraphs_.last().format = para_;
    } else if (word == "li" || word == "ri" || word == "fi") {
        (word == "li" ? para_.left : word == "ri" ? para_.right : para_.first) = parameter;
        paragraphs_.last().format = para_;
    } else if (word == "tx") {
        // Stops accumulate until "pard" clears them.
        para_.tabs.append(parameter);
        paragraphs_.last().format = para_;
    }
}

void Reader::Text(const QString& text) {
    for (const QChar c : text) {
        Character(c);
    }
}

void Reader::Character(QChar c) {
    Group& group = Top();
    switch (group.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (c == QLatin1Char(';')) {
                fonts_.insert(fontNumber_, fontName_.trimmed());
                fontName_.clear();
            } else {
                fontName_ += c;
            }
            return;
        case Destination::ColorTable:
            if (c == QLatin1Char(';')) {
                // Entries are numbered by position. In a table with an empty first entry and then
                // "red255;", entry 0 is automatic and "cf1" selects red. The masks keep each part
                // within 0 to 255.
                colors_.append(colorSet_ ? QColor(red_ & 0xFF, green_ & 0xFF, blue_ & 0xFF)
                                         : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        case Destination::Text:
            break;
    }
    QList<Run>& runs = paragraphs_.last().runs;
    const CharState& chars = group.chars;
    // Leaves out unicodeSkip, which does not affect how text looks, so that a change of it does
    // not split a run.
    const auto same = [&chars](const CharState& other) {
        return other.font == chars.font && other.halfPoints == chars.halfPoints &&
               other.bold == chars.bold && other.italic == chars.italic &&
               other.underline == chars.underline && other.strike == chars.strike &&
               other.color == chars.color;
    };
    if (runs.isEmpty() || !same(runs.last().chars)) {
        runs.append(Run{QString(), chars});
    }
    runs.last().text += c;
}

QTextCharFormat Reader::CharFormat(const CharState& chars) const {
    QTextCharFormat format;
    // Fonts are looked up after parsing; an unknown number or an empty name leaves the face unset.
    if (fonts_.contains(chars.font) && !fonts_.value(chars.font).isEmpty()) {
        format.setFontFamilies(FontFamiliesFor(fonts_.value(chars.font)));
    }
    if (chars.halfPoints > 0) {
        // Sizes come in half points: 24 means 12 points.
        format.setFontPointSize(chars.halfPoints / 2.0);
    }
    if (chars.bold) {
        format.setFontWeight(QFont::Bold);
    }
    if (chars.italic) {
        format.setFontItalic(true);
    }
    if (chars.underline) {
        format.setFontUnderline(true);
    }
    if (chars.strike) {
        format.setFontStrikeOut(true);
    }
    // The number comes from the stream and may lie outside the table; such text keeps the default
    // colour, as does automatic text.
    if (chars.color >= 0 && chars.color < colors_.size() && colors_.at(chars.color).isValid()) {
        format.setForeground(colors_.at(chars.color));
    }
    return format;
}

QTextBlockFormat Reader::BlockFormat(const ParaState& para) const {
    QTextBlockFormat format;
    format.setAlignment(para.alignment);
    // 720 twips are half an inch, which is 48 pixels at 96 pixels per inch.
    format.setLeftMargin(para.left * ppi_ / TwipsPerInch);
    format.setRightMargin(para.right * ppi_ / TwipsPerInch);
    format.setTextIndent(para.first * ppi_ / TwipsPerInch);
    QList<QTextOption::Tab> tabs;
    for (const int tab : para.tabs) {
        tabs.append(QTextOption::Tab(tab * ppi_ / TwipsPerInch, QTextOption::LeftTab));
    }
    format.setTabPositions(tabs);
    return format;
}

void Reader::Build(QTextDocument& document) const {
    document.clear();
    QTextCursor cursor(&document);
    bool first = true;
    for (const Paragraph& paragraph : paragraphs_) {
        if (first) {
            // A cleared document still has one block. The first paragraph formats that block,
            // since inserting another would leave an empty line at the top.
            cursor.setBlockFormat(BlockFormat(paragraph.format));
            first = false;
        } else {
            cursor.insertBlock(BlockFormat(paragraph.format));
        }
        for (const Run& run : paragraph.runs) {
            cursor.insertText(run.text, CharFormat(run.chars));
        }
    }
}

}  // namespace

bool ReadRtf(const QByteArray& bytes, QTextDocument& document, qreal pixelsPerInch) {
    Reader reader(bytes, pixelsPerInch);
    if (!reader.Parse()) {
        return false;
    }
    reader.Build(document);
    return true;
}
