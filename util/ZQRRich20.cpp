/*
 * Builds a rich-text control on QTextEdit and passes its signals on to optional handlers. A text
 * change rebuilds the list of links and their underline marks, and the mouse handlers look
 * positions up in that list. Key edits and pastes first ask AllowEdit, which consults
 * OnProtectChange when the range touches protected characters. Colour and font settings end in the
 * widget's palette, and UpdateSelectionPalette must follow them because it copies colours they
 * set.
 */
#include "linkor/util/ZQRRich20.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QtMath>

namespace {

// One opener serves all controls in the process; it is created on first use.
TLinkOpener& Opener() {
    static TLinkOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

Qt::ScrollBarPolicy Policy(bool shown, bool hideWhenUnneeded) {
    if (!shown) {
        return Qt::ScrollBarAlwaysOff;
    }
    return hideWhenUnneeded ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
}

// Judges by the first character only. Backspace and Escape produce control characters, so they do
// not count as typing; Tab and Return are let in by name.
bool IsTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t') ||
                               text.at(0) == QLatin1Char('\r'));
}

}  // namespace

// Returns the replaced opener so that a caller can put it back later. An empty opener is allowed:
// a click then selects the link and opens nothing.
TLinkOpener SetLinkOpener(TLinkOpener opener) {
    TLinkOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

TZQRCustomRichEdit::TZQRCustomRichEdit(QWidget* AOwner)
    : QTextEdit(AOwner),
      FSelAttributes(std::make_unique<TZQRTextAttributes>(*this, TAttributeType::atSelected)),
      FDefAttributes(std::make_unique<TZQRTextAttributes>(*this, TAttributeType::atDefaultText)),
      FParagraph(std::make_unique<TParaAttributes>(*this)),
      FScreenLogPixels(logicalDpiY()),
      FRichEditStrings(std::make_unique<TRichEditStrings>(*this)),
      FDefaultConverter(ConversionClassOf<TConversion>()) {
    setFocusPolicy(Qt::StrongFocus);
    resize(185, 89);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change when hovering over a link.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    connect(this, &QTextEdit::textChanged, this, &TZQRCustomRichEdit::TextChanged);
    connect(this, &QTextEdit::selectionChanged, this, &TZQRCustomRichEdit::SelectionChanged);
    // The connection belongs to the layout of the present document; a control given another
    // document would need it made again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
                RequestSize(QRect(0, 0, qCeil(size.width()), qCeil(size.height())));
            });
    UpdateScrollBars();
    // Also runs UpdateSelectionPalette, which puts the initial FHideSelection into effect.
    SetColor(clWindow);
}

TZQRCustomRichEdit::~TZQRCustomRichEdit() {
    // Text this control put on the clipboard stays there unless the handler
    // refuses it.
    if (!qApp || !clipboardData_) {
        return;
    }
    QClipboard* clipboard = QApplication::clipboard();
    // The remembered object may have gone to a drag or been replaced by a later copy. It is only
    // compared here, never dereferenced, because the control does not own it.
    if (!clipboard->ownsClipboard() || clipboard->mimeData() != clipboardData_) {
        return;
    }
    bool save = true;
    if (OnSaveClipboard) {
        OnSaveClipboard(this, 0, clipboardChars_, save);
    }
    if (!save) {
        clipboard->clear();
    }
}

void TZQRCustomRichEdit::SetHideSelection(bool value) {
    FHideSelection = value;
    UpdateSelectionPalette();
}

void TZQRCustomRichEdit::SetURLDetect(bool value) {
    if (FURLDetect == value) {
        return;
    }
    FURLDetect = value;
    // Needed when switching off as well: the list and the marks are cleared before the flag is
    // looked at.
    DetectLinksNow();
}

void TZQRCustomRichEdit::SetHideScrollBars(bool value) {
    FHideScrollBars = value;
    UpdateScrollBars();
}

void TZQRCustomRichEdit::SetScrollBars(TScrollStyle value) {
    scrollBars_ = value;
    UpdateScrollBars();
}

void TZQRCustomRichEdit::UpdateScrollBars() {
    const bool vertical =
        scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
    const bool horizontal =
        scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
    setVerticalScrollBarPolicy(Policy(vertical, FHideScrollBars));
    setHorizontalScrollBarPolicy(Policy(horizontal, FHideScrollBars));
}

void TZQRCustomRichEdit::SetColor(TColor value) {
    color_ = value;
    QPalette shown = palette();
    // Colours are resolved against the application's palette, since the control's own has its Base
    // and Text overwritten here and in ApplyDefaultFormat.
    shown.setColor(QPalette::Base, ColorToQColor(value, QApplication::palette()));
    setPalette(shown);
    UpdateSelectionPalette();
}

void TZQRCustomRichEdit::ApplyDefaultFormat() {
    QPalette shown = palette();
    shown.setColor(QPalette::Text, ColorToQColor(defaultColor_, QApplication::palette()));
    setPalette(shown);
    UpdateSelectionPalette();
    DetectLinksNow();
}

void TZQRCustomRichEdit::UpdateSelectionPalette() {
    QPalette shown = palette();
    // A hidden selection is painted in the plain background and text colours while the control is
    // inactive, so it cannot be told from its surroundings. Otherwise the active colours are
    // copied and the selection looks the same with or without focus. These are copies, so any
    // change of Base or Text must be followed by another call.
    if (FHideSelection) {
        shown.setColor(QPalette::Inactive, QPalette::Highlight,
                       shown.color(QPalette::Inactive, QPalette::Base));
        shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       shown.color(QPalette::Inactive, QPalette::Text));
    } else {
        shown.setColor(QPalette::Inactive, QPalette::Highlight,
                       shown.color(QPalette::Active, QPalette::Highlight));
        shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       shown.color(QPalette::Active, QPalette::HighlightedText));
    }
    setPalette(shown);
}

void TZQRCustomRichEdit::SetFont(const TFont& value) {
    defaultPitch_ = value.Pitch;
    setFont(value.ToQFont());
    defaultColor_ = value.Color;
    ApplyDefaultFormat();
}

TFont TZQRCustomRichEdit::Font() const {
    TFont result = TFont::FromQFont(document()->defaultFont(), defaultColor_);
    // The pitch comes from the value last given to SetFont, not from the font conversion.
    result.Pitch = defaultPitch_;
    return result;
}

void TZQRCustomRichEdit::SetWordWrap(bool value) {
    setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

// The paragraph attributes take no range, so the whole document is selected for the call and the
// user's cursor and selection are put back afterwards.
void TZQRCustomRichEdit::SetAlignment(TAlignment value) {
    alignment_ = value;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    const QTextCursor kept = textCursor();
    setTextCursor(all);
    FParagraph->SetAlignment(value);
    setTextCursor(kept);
}

bool TZQRCustomRichEdit::Modified() const {
    return document()->isModified();
}

void TZQRCustomRichEdit::SetModified(bool value) {
    document()->setModified(value);
}

int TZQRCustomRichEdit::SelStart() const {
    return textCursor().selectionStart();
}

void TZQRCustomRichEdit::SetSelStart(int value) {
    QTextCursor cursor = textCursor();
    // characterCount includes the closing paragraph separator, so the last valid position is one
    // less; an empty document counts 1 and allows only position 0.
    cursor.setPosition(std::clamp(value, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
}

int TZQRCustomRichEdit::SelLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TZQRCustomRichEdit::SetSelLength(int value) {
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int last = document()->characterCount() - 1;
    // Drops the old anchor first, so the new selection grows from the start of the former one.
    // With 8 characters of text, a start of 4 and a length of 10 end at 8; a negative length
    // selects nothing.
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + std::max(value, 0), 0, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString TZQRCustomRichEdit::SelText() const {
    QString text = textCursor().selectedText();
    // A paragraph break is one position in the document but two characters here, so the text can
    // be longer than SelLength: "a", break, "b" has length 3 and gives 4 characters.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void TZQRCustomRichEdit::SetSelText(const QString& value) {
    QString text = value;
    // Pairs are replaced before single returns; the other order would turn each pair into two
    // breaks. The insertion goes straight to the cursor, so neither AllowEdit nor MaxLength
    // applies to it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    textCursor().insertText(text);
}

int TZQRCustomRichEdit::GetSelTextBuf(QChar* Buffer, int BufSize) const {
    if (!Buffer || BufSize < 0) {
        return 0;
    }
    // The limit counts characters after line breaks have become pairs, so a cut can fall inside a
    // pair: BufSize 3 over "ab", break, "c" keeps "ab" and the return alone. BufSize 0 still
    // writes the terminating zero.
    const QString text = SelText().left(BufSize);
    std::copy(text.cbegin(), text.cend(), Buffer);
    Buffer[text.size()] = QChar(0);
    return static_cast<int>(text.size());
}

int TZQRCustomRichEdit::FindText(const QString& SearchStr, int StartPos, int Length,
                                 TSearchTypes Options) const {
    const int last = document()->characterCount() - 1;
    if (SearchStr.isEmpty() || StartPos < 0 || StartPos > last) {
        return -1;
    }
    QTextDocument::FindFlags flags;
    if (Options.testFlag(TSearchType::stMatchCase)) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    if (Options.testFlag(TSearchType::stWholeWord)) {
        flags |= QTextDocument::FindWholeWords;
    }
    // The end is exclusive and the match must lie wholly before it: StartPos 2 with Length 5
    // accepts matches within positions 2 to 6.
    const int end = Length < 0 ? last : std::min(last, StartPos + Length);
    QTextCursor from(document());
    from.setPosition(StartPos);
    const QTextCursor found = document()->find(SearchStr, from, flags);
    // The first match is enough to decide, since a later match of the same string would end even
    // further on.
    if (found.isNull() || found.selectionEnd() > end) {
        return -1;
    }
    return found.selectionStart();
}

void TZQRCustomRichEdit::Print(const QString& Caption) {
    QPrinter printer(QPrinter::HighResolution);
    Print(Caption, printer);
}

void TZQRCustomRichEdit::Print(const QString& Caption, QPrinter& printer) {
    if (!printer.isValid()) {
        throw Exception(QStringLiteral("There is no printer to print \"%1\" on.").arg(Caption));
    }
    printer.setDocName(Caption);
    if (!FPageRect.isEmpty()) {
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        // Margins are the gaps between the paper's edges and the page rectangle, converted from
        // printer pixels to points: at 600 dots per inch, 300 pixels become 36 points.
        const qreal toPoints = 72.0 / printer.resolution();
        printer.setPageMargins(QMarginsF((FPageRect.left() - paper.left()) * toPoints,
                                         (FPageRect.top() - paper.top()) * toPoints,
                                         (paper.right() - FPageRect.right()) * toPoints,
                                         (paper.bottom() - FPageRect.bottom()) * toPoints),
                               QPageLayout::Point);
    }
    document()->print(&printer);
}

void TZQRCustomRichEdit::RegisterConversionFormat(const QString& AExtension,
                                                  TConversionClass AConversionClass) {
    // Goes in front of earlier registrations, with the extension held in lower case.
    ConversionFormats().push_front({std::move(AConversionClass), AExtension.toLower()});
}

void TZQRCustomRichEdit::RequestSize(const QRect& Rect) {
    if (OnResizeRequest) {
        OnResizeRequest(this, Rect);
    }
}

void TZQRCustomRichEdit::TextChanged() {
    // Runs before the handler, so OnChange already sees the current DetectedLinks. The counter
    // silences only the handler; links are kept up to date even while it is raised.
    DetectLinksNow();
    if (changeSuppressed_ == 0 && OnChange) {
        OnChange(this);
    }
}

void TZQRCustomRichEdit::SelectionChanged() {
    if (selectionChangeSuppressed_ == 0 && OnSelectionChange) {
        OnSelectionChange(this);
    }
}

void TZQRCustomRichEdit::DetectLinksNow() {
    links_.clear();
    QList<QTextEdit::ExtraSelection> marks;
    if (FURLDetect) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (TDetectedLink link : DetectLinks(block.text())) {
                // Detection works on one paragraph at a time and gives offsets within it: offset 5
                // in a paragraph that starts at 20 becomes document position 25.
                link.Start += block.position();
                QTextEdit::ExtraSelection mark;
                mark.cursor = QTextCursor(document());
                mark.cursor.setPosition(static_cast<int>(link.Start));
                mark.cursor.setPosition(static_cast<int>(link.Start + link.Length),
                                        QTextCursor::KeepAnchor);
                mark.format.setFontUnderline(true);
                mark.format.setForeground(palette().color(QPalette::Link));
                marks.append(mark);
                links_.append(std::move(link));
            }
        }
    }
    // Extra selections are drawn over the text without altering the document, so this neither
    // marks it modified nor triggers textChanged again. The call replaces whatever extra
    // selections were set before.
    setExtraSelections(marks);
}

// The returned pointer leads into links_ and is good only until the next DetectLinksNow.
const TDetectedLink* TZQRCustomRichEdit::LinkAt(const QPoint& viewportPos) const {
    if (!FURLDetect || links_.isEmpty()) {
        return nullptr;
    }
    // Mouse positions are relative to the visible part, so the scroll offsets are added before
    // asking the layout. ExactHit gives -1 beside the text, which keeps the empty space after a
    // line from counting as a link.
    const QPointF documentPos = QPointF(viewportPos) + QPointF(horizontalScrollBar()->value(),
                                                               verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (position < 0) {
        return nullptr;
    }
    for (const TDetectedLink& link : links_) {
        if (position >= link.Start && position < link.Start + link.Length) {
            return &link;
        }
    }
    return nullptr;
}

void TZQRCustomRichEdit::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    // Set after the base handler so that this choice of cursor is the one that stands.
    viewport()->setCursor(LinkAt(event->position().toPoint()) ? Qt::PointingHandCursor
                                                              : Qt::IBeamCursor);
}

void TZQRCustomRichEdit::mousePressEvent(QMouseEvent* event) {
    const TDetectedLink* link = LinkAt(event->position().toPoint());
    if (link) {
        viewport()->setCursor(Qt::PointingHandCursor);
    }
    if (link && event->button() == Qt::LeftButton) {
        QTextCursor range(document());
        range.setPosition(static_cast<int>(link->Start));
        range.setPosition(static_cast<int>(link->Start + link->Length), QTextCursor::KeepAnchor);
        setTextCursor(range);
        // Selecting the range can run OnSelectionChange, and a handler that edits the text
        // rebuilds links_. The address is therefore read from the selection, and link is not used
        // past this point.
        const QUrl url = LinkUrl(SelText());
        if (url.isValid() && Opener()) {
            Opener()(url);
        }
    }
    // Runs for link clicks too, so they also act as an ordinary press.
    QTextEdit::mousePressEvent(event);
}

bool TZQRCustomRichEdit::ProtectedIn(int start, int end) const {
    // Looks for the text fragment that covers the position. A paragraph break lies in no fragment
    // and so counts as unprotected.
    const auto protectedAt = [this](int position) {
        const QTextBlock block = document()->findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (position >= fragment.position() &&
                position < fragment.position() + fragment.length()) {
                return fragment.charFormat().boolProperty(ProtectedTextProperty);
            }
        }
        return false;
    };
    // With positions 5 to 9 protected, a caret at 5 or 10 is free and one at 7 is not. For a real
    // range, a single protected character is enough.
    if (start == end) {
        // Typing inside protected text, not at its edge, changes it.
        return start > 0 && protectedAt(start - 1) && protectedAt(start);
    }
    for (int position = start; position < end; ++position) {
        if (protectedAt(position)) {
            return true;
        }
    }
    return false;
}

bool TZQRCustomRichEdit::AllowEdit(int start, int end) {
    if (!ProtectedIn(start, end)) {
        return true;
    }
    // Refusal is the default: without a handler, or with one that leaves the flag alone, protected
    // text stays as it is.
    bool allow = false;
    if (OnProtectChange) {
        OnProtectChange(this, start, end, allow);
    }
    return allow;
}

void TZQRCustomRichEdit::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !wantReturns_) {
        // An ignored event travels on to the parent widget, which can then act on the Return key.
        event->ignore();
        return;
    }
    if (!isReadOnly()) {
        const QTextCursor cursor = textCursor();
        int start = cursor.selectionStart();
        int end = cursor.selectionEnd();
        const bool typed = IsTypedText(*event);
        const bool cut = event->matches(QKeySequence::Cut);
        bool edits = typed || cut;
        // Without a selection these keys remove a neighbour of the caret, so the range is widened
        // to cover it before the check: at caret 6, Backspace tests position 5 and Delete tests
        // position 6.
        if (!cursor.hasSelection() && event->key() == Qt::Key_Backspace) {
            start = std::max(0, start - 1);
            edits = true;
        } else if (!cursor.hasSelection() && event->key() == Qt::Key_Delete) {
            end = std::min(document()->characterCount() - 1, end + 1);
            edits = true;
        } else if (cursor.hasSelection() &&
                   (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
            edits = true;
        }
        if (edits && !AllowEdit(start, end)) {
            // Accepted although nothing is done, so that the refused key does not reach the
            // parent.
            event->accept();
            return;
        }
        // Zero means no limit. Typing over a selection replaces it and is let through. Paragraph
        // breaks count as one character each.
        if (typed && !cursor.hasSelection() && maxLength_ > 0 &&
            document()->characterCount() - 1 >= maxLength_) {
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void TZQRCustomRichEdit::insertFromMimeData(const QMimeData* source) {
    const QTextCursor cursor = textCursor();
    // Pasted and dropped content arrives here rather than as typed text, so it needs its own
    // protection check.
    if (!AllowEdit(cursor.selectionStart(), cursor.selectionEnd())) {
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

QMimeData* TZQRCustomRichEdit::createMimeDataFromSelection() const {
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    // Kept for the destructor, which must recognise this object on the clipboard and report its
    // size. The members are mutable because this override is const.
    clipboardData_ = data;
    clipboardChars_ = SelLength();
    return data;
}

void TZQRCustomRichEdit::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // SetAlignment covers the whole document, so a direction change also replaces alignments given
    // to single paragraphs.
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The paragraphs take the control's alignment again for the new direction.
        SetAlignment(alignment_);
    }
}
