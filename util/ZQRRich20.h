#pragma once

#include <QRect>
#include <QTextEdit>
#include <QUrl>
#include <functional>
#include <memory>

#include "linkor/util/ZQRColor.h"
#include "linkor/util/ZQRConversion.h"
#include "linkor/util/ZQRFont.h"
#include "linkor/util/ZQRLinkDetect.h"
#include "linkor/util/ZQRRichAttributes.h"
#include "linkor/util/ZQRRichStrings.h"

class QPrinter;

enum class TSearchType { stWholeWord = 1, stMatchCase = 2 };
Q_DECLARE_FLAGS(TSearchTypes, TSearchType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSearchTypes)

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Opens a detected link; returns whether it could. Tests put their own in.
using TLinkOpener = std::function<bool(const QUrl& url)>;
TLinkOpener SetLinkOpener(TLinkOpener opener);

using TRichEditResizeEvent = std::function<void(QObject* Sender, QRect Rect)>;
using TRichEditProtectChange =
    std::function<void(QObject* Sender, int StartPos, int EndPos, bool& AllowChange)>;
using TRichEditSaveClipboard =
    std::function<void(QObject* Sender, int NumObjects, int NumChars, bool& SaveClipboard)>;
using TRichEditNotifyEvent = std::function<void(QObject* Sender)>;

// The library's rich-text control: a text view with line list, character and
// paragraph formatting, search, printing, rich-text and plain-text streams and
// automatic detection of web and mail links, opened by a left click.
class TZQRCustomRichEdit : public QTextEdit {
    Q_OBJECT

  public:
    explicit TZQRCustomRichEdit(QWidget* AOwner = nullptr);
    ~TZQRCustomRichEdit() override;

    TRichEditStrings& Lines() { return *FRichEditStrings; }
    TZQRTextAttributes& SelAttributes() { return *FSelAttributes; }
    TZQRTextAttributes& DefAttributes() { return *FDefAttributes; }
    TParaAttributes& Paragraph() { return *FParagraph; }

    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    bool URLDetect() const { return FURLDetect; }
    void SetURLDetect(bool value);
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool PlainText() const { return FRichEditStrings->PlainText(); }
    void SetPlainText(bool value) { FRichEditStrings->SetPlainText(value); }

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    // The control's font; it becomes the default character formatting.
    void SetFont(const TFont& value);
    TFont Font() const;
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value; }
    bool WordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }
    void SetWordWrap(bool value);
    bool WantTabs() const { return !tabChangesFocus(); }
    void SetWantTabs(bool value) { setTabChangesFocus(!value); }
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool Modified() const;
    void SetModified(bool value);

    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    QString SelText() const;
    void SetSelText(const QString& value);
    // Copies at most BufSize characters of the selection and a terminating
    // zero into Buffer (BufSize + 1 long); returns the count copied.
    int GetSelTextBuf(QChar* Buffer, int BufSize) const;

    // The position of SearchStr in StartPos .. StartPos + Length (to the end
    // when Length is negative), or -1.
    int FindText(const QString& SearchStr, int StartPos, int Length, TSearchTypes Options) const;

    // Prints the whole text as a document named Caption, into PageRect
    // (printer pixels) or the whole printable page when it is empty.
    virtual void Print(const QString& Caption);
    void Print(const QString& Caption, QPrinter& printer);
    QRect PageRect() const { return FPageRect; }
    void SetPageRect(QRect value) { FPageRect = value; }

    TConversionClass DefaultConverter() const { return FDefaultConverter; }
    void SetDefaultConverter(TConversionClass value) { FDefaultConverter = std::move(value); }
    static void RegisterConversionFormat(const QString& AExtension,
                                         TConversionClass AConversionClass);

    // The links found in the text while URLDetect is on.
    const QList<TDetectedLink>& DetectedLinks() const { return links_; }
    int ScreenLogPixels() const { return FScreenLogPixels; }

    TRichEditNotifyEvent OnChange;
    TRichEditNotifyEvent OnSelectionChange;
    TRichEditResizeEvent OnResizeRequest;
    TRichEditProtectChange OnProtectChange;
    TRichEditSaveClipboard OnSaveClipboard;

  protected:
    virtual void RequestSize(const QRect& Rect);
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

  private:
    friend class TRichEditStrings;
    friend class TZQRTextAttributes;
    friend class TParaAttributes;

    void TextChanged();
    void SelectionChanged();
    void DetectLinksNow();
    const TDetectedLink* LinkAt(const QPoint& viewportPos) const;
    bool ProtectedIn(int start, int end) const;
    bool AllowEdit(int start, int end);
    void UpdateScrollBars();
    void UpdateSelectionPalette();
    void ApplyDefaultFormat();

    bool FHideScrollBars = true;
    std::unique_ptr<TZQRTextAttributes> FSelAttributes;
    std::unique_ptr<TZQRTextAttributes> FDefAttributes;
    std::unique_ptr<TParaAttributes> FParagraph;
    int FScreenLogPixels = 96;
    std::unique_ptr<TRichEditStrings> FRichEditStrings;
    bool FHideSelection = true;
    bool FURLDetect = false;
    TConversionClass FDefaultConverter;
    QRect FPageRect;

    TColor color_ = clWindow;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    int maxLength_ = 0;
    bool wantReturns_ = true;
    int changeSuppressed_ = 0;
    int selectionChangeSuppressed_ = 0;
    // The default character formatting beyond the document's font.
    TColor defaultColor_ = clWindowText;
    int defaultCharset_ = DEFAULT_CHARSET;
    bool defaultProtected_ = false;
    TFontPitch defaultPitch_ = TFontPitch::fpDefault;
    QList<TDetectedLink> links_;
    mutable const QMimeData* clipboardData_ = nullptr;
    mutable int clipboardChars_ = 0;
};

// The control as windows place it; it publishes what the base holds.
class TZQRRichEdit : public TZQRCustomRichEdit {
    Q_OBJECT

  public:
    using TZQRCustomRichEdit::TZQRCustomRichEdit;
};
