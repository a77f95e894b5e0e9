/*
 * Presents the document of a rich-text control as a list of lines and moves its content to and
 * from streams and files. The line methods edit text blocks directly through cursors, with line
 * breaks first reduced to a single line feed. Loading gathers the whole stream through a
 * converter, tries it as rich text unless plain text is asked for, and falls back to plain text.
 * Saving builds all bytes first and then passes them through the converter in chunks. The file
 * methods choose a converter by file name and then use the stream methods.
 */
#include "linkor/util/ZQRRichStrings.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/util/ZQRRich20.h"
#include "linkor/util/ZQRRtf.h"

namespace {

constexpr qint64 ChunkSize = 4096;
// Bounds what one load takes in, far above any text a window shows.
constexpr qint64 MaxStreamBytes = qint64(256) * 1024 * 1024;
// The length limit that a loaded file leaves on the control.
constexpr int LoadedFileMaxLength = 2147483632;
const QByteArray Utf8Mark("\xEF\xBB\xBF");

QString WithNewlines(const QString& text) {
    QString result = text;
    // Pairs must go first; otherwise the carriage return of each CR LF would become a line feed of
    // its own and double the break.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

// Plain text comes in as UTF-8 when it is that (or says so), else in the
// ANSI code page.
QString DecodePlain(const QByteArray& bytes) {
    if (bytes.startsWith(Utf8Mark)) {
        return QString::fromUtf8(bytes.sliced(Utf8Mark.size()));
    }
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes. A lone byte E9, for example, fails here and is decoded in the ANSI code page.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return AnsiCodePage::Active().Decode(bytes);
}

// Plain text goes out in the ANSI code page when that holds every character;
// otherwise as marked UTF-8, so that nothing is lost.
QByteArray EncodePlain(const QString& text) {
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    const QByteArray ansi = codePage.Encode(text);
    // A character that the code page lacks does not survive the round trip, so comparing the texts
    // detects the loss.
    if (codePage.Decode(ansi) == text) {
        return ansi;
    }
    return Utf8Mark + text.toUtf8();
}

// Reads the whole stream through the conversion; false on a failure.
bool ReadThrough(TConversion& conversion, QIODevice& stream, QByteArray& bytes) {
    bytes.clear();
    try {
        char buffer[ChunkSize];
        for (;;) {
            const qint64 read = conversion.ConvertReadStream(stream, buffer, ChunkSize);
            // The converter reports how much it put into the buffer; a count beyond the buffer's
            // size must not reach append().
            if (read < 0 || read > ChunkSize) {
                return false;
            }
            if (read == 0) {
                return true;
            }
            // Tested before appending, so the collected bytes never exceed the limit.
            if (bytes.size() + read > MaxStreamBytes) {
                return false;
            }
            bytes.append(buffer, read);
        }
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteThrough(TConversion& conversion, QIODevice& stream, const QByteArray& bytes) {
    try {
        qint64 done = 0;
        while (done < bytes.size()) {
            // 10000 bytes are offered as 4096, 4096 and 1808. A converter may take less than it is
            // offered; the next round goes on from there.
            const qint64 chunk = std::min(ChunkSize, bytes.size() - done);
            const qint64 written =
                conversion.ConvertWriteStream(stream, bytes.constData() + done, chunk);
            // Zero counts as a failure too, since the loop would otherwise never advance.
            if (written <= 0 || written > chunk) {
                return false;
            }
            done += written;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TRichEditStrings::TRichEditStrings(TZQRCustomRichEdit& AOwner) : RichEdit(AOwner) {}

int TRichEditStrings::Count() const {
    const QTextDocument* document = RichEdit.document();
    int count = document->blockCount();
    // "a", "b" and a final break make three blocks but two lines. An empty document has one empty
    // block and so counts zero.
    if (document->lastBlock().text().isEmpty()) {
        --count;
    }
    return count;
}

QString TRichEditStrings::Get(int Index) const {
    const QTextBlock block = RichEdit.document()->findBlockByNumber(Index);
    if (Index < 0 || !block.isValid()) {
        return QString();
    }
    return block.text().left(MaxLineLength);
}

void TRichEditStrings::Put(int Index, const QString& S) {
    const QTextBlock block = RichEdit.document()->findBlockByNumber(Index);
    if (Index < 0 || !block.isValid()) {
        return;
    }
    QTextCursor cursor(block);
    // A block's length includes its separator. Stopping one short replaces the text but keeps the
    // break, so the next line is not joined to this one.
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(WithNewlines(S));
}

void TRichEditStrings::Insert(int Index, const QString& S) {
    if (Index < 0) {
        return;
    }
    const QTextDocument* document = RichEdit.document();
    const QString text = WithNewlines(S);
    const QTextBlock block = document->findBlockByNumber(Index);
    if (block.isValid()) {
        // The added break pushes the line that was at Index down by one.
        QTextCursor(block).insertText(text + QLatin1Char('\n'));
        return;
    }
    const QTextBlock previous = document->findBlockByNumber(Index - 1);
    // Index may also be one past the last block: the text then follows a new break. Further out,
    // or after an empty last block, nothing is inserted.
    if (Index > 0 && previous.isValid() && !previous.text().isEmpty()) {
        QTextCursor cursor(previous);
        cursor.setPosition(previous.position() + previous.length() - 1);
        cursor.insertText(QLatin1Char('\n') + text);
    }
}

int TRichEditStrings::Add(const QString& S) {
    // Count() leaves out an empty last block, so the new line goes in front of it. Adding "a" and
    // "b" to an empty document gives "a", "b" and an empty block, with indexes 0 and 1.
    const int index = Count();
    Insert(index, S);
    return index;
}

void TRichEditStrings::AddStrings(const QStringList& Strings) {
    ++RichEdit.selectionChangeSuppressed_;
    BeginUpdate();
    try {
        for (const QString& line : Strings) {
            Add(line);
        }
    } catch (...) {
        // Both counters must come down on a throw as well, or painting would stay off and the
        // suppression would stay on.
        EndUpdate();
        --RichEdit.selectionChangeSuppressed_;
        throw;
    }
    EndUpdate();
    --RichEdit.selectionChangeSuppressed_;
}

void TRichEditStrings::Delete(int Index) {
    const QTextBlock block = RichEdit.document()->findBlockByNumber(Index);
    if (Index < 0 || !block.isValid()) {
        return;
    }
    QTextCursor cursor(block);
    const QTextBlock next = block.next();
    // Selecting up to the next block takes the break along. The last line has no next block, so
    // its text goes and an empty block remains, which Count() leaves out.
    cursor.setPosition(next.isValid() ? next.position() : block.position() + block.length() - 1,
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TRichEditStrings::Clear() {
    RichEdit.clear();
    RichEdit.document()->setModified(false);
}

QString TRichEditStrings::Text() const {
    QString text = RichEdit.document()->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TRichEditStrings::SetText(const QString& value) {
    ++RichEdit.changeSuppressed_;
    RichEdit.setPlainText(WithNewlines(value));
    --RichEdit.changeSuppressed_;
}

QStringList TRichEditStrings::ToStringList() const {
    QStringList lines;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        lines.append(Get(i));
    }
    return lines;
}

void TRichEditStrings::BeginUpdate() {
    // Calls may nest; the outermost one turns painting off, and only for a visible control.
    if (updateCount_++ == 0 && RichEdit.isVisible()) {
        RichEdit.setUpdatesEnabled(false);
    }
}

void TRichEditStrings::EndUpdate() {
    // A call without a matching BeginUpdate() is ignored, so the count never goes below zero.
    if (updateCount_ == 0 || --updateCount_ > 0) {
        return;
    }
    if (!RichEdit.updatesEnabled()) {
        RichEdit.setUpdatesEnabled(true);
    }
    RichEdit.viewport()->update();
}

TConversion& TRichEditStrings::Converter() {
    if (FConverter) {
        return *FConverter;
    }
    const TConversionClass& make = RichEdit.FDefaultConverter;
    // This replaces the previous default converter, so a reference handed out earlier is no longer
    // valid. LoadFromStream therefore fetches one and uses it for both readings.
    defaultConverter_ = make ? make() : std::make_unique<TConversion>();
    return *defaultConverter_;
}

void TRichEditStrings::SaveToStream(QIODevice& Stream) {
    const QByteArray bytes = FPlainText ? EncodePlain(Text())
                                        : WriteRtf(*RichEdit.document(), RichEdit.FScreenLogPixels);
    if (!WriteThrough(Converter(), Stream, bytes)) {
        throw EOutOfResources(QStringLiteral("Failed to Save Stream"));
    }
}

void TRichEditStrings::LoadFromStream(QIODevice& Stream) {
    // A sequential device cannot go back, which -1 records for the second attempt below.
    const qint64 start = Stream.isSequential() ? -1 : Stream.pos();
    TConversion& conversion = Converter();
    QByteArray bytes;
    bool read = ReadThrough(conversion, Stream, bytes);
    if (!FPlainText) {
        if (read && ReadRtf(bytes, *RichEdit.document(), RichEdit.FScreenLogPixels)) {
            return;
        }
        // Not rich text after all: the same bytes again, as plain text.
        if (start >= 0 && Stream.seek(start)) {
            // When the stream cannot be rewound, the bytes from the first reading are decoded
            // instead.
            read = ReadThrough(conversion, Stream, bytes);
        }
        if (!read) {
            throw EOutOfResources(QStringLiteral("Failed to Load Stream"));
        }
    }
    if (read) {
        RichEdit.setPlainText(WithNewlines(DecodePlain(bytes)));
    }
}

void TRichEditStrings::ChooseFileConverter(const QString& FileName) {
    if (!FConverter) {
        FConverter = ConversionClassForFile(FileName)();
    }
}

void TRichEditStrings::LoadFromFile(const QString& FileName) {
    ChooseFileConverter(FileName);
    try {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly)) {
            throw Exception(
                QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
        }
        LoadFromStream(file);
    } catch (...) {
        // Dropping the converter lets the next load or save choose one by its own file name.
        FConverter.reset();
        throw;
    }
    RichEdit.SetMaxLength(LoadedFileMaxLength);
}

void TRichEditStrings::SaveToFile(const QString& FileName) {
    ChooseFileConverter(FileName);
    try {
        // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
        // before that leaves an existing file as it was.
        QSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly)) {
            throw Exception(
                QStringLiteral("Cannot create file \"%1\": %2").arg(FileName, file.errorString()));
        }
        SaveToStream(file);
        if (!file.commit()) {
            throw Exception(
                QStringLiteral("Cannot write file \"%1\": %2").arg(FileName, file.errorString()));
        }
    } catch (...) {
        FConverter.reset();
        throw;
    }
}
