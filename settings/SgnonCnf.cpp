/*
 * Keeps the appearance of the sign-on window in a process-wide current set, loads that set from
 * the registry and runs the dialog that changes it. ShowModal fixes the order: read the registry,
 * connect the dialog, let Prepare copy the current set into the chosen fields, then save or reset
 * by the dialog's result. While the dialog is open, SelectIntroBackColor and SelectIntroFont
 * change the chosen fields and leave the current set and the registry alone. Saving and a
 * confirmed reset both end by applying the current set to the registered widgets.
 */
#include "linkor/settings/SgnonCnf.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QWidget>
#include <memory>

#include "linkor/base/MFunStr.h"
#include "linkor/settings/RadioGroup.h"
#include "linkor/settings/ZQRFontDialog.h"
#include "linkor/settings/fSgnonDlg.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/ModalSeam.h"
#include "linkor/util/ZQRRich20.h"

namespace {

// The dialog's questions, translated when asked.
const char* const DefaultFontQuestion =
    QT_TRANSLATE_NOOP("TSignonConfiguration", "Do you want to use the Default Font face and size?");
const char* const ResetQuestion = QT_TRANSLATE_NOOP(
    "TSignonConfiguration", "Are you sure you want to reset all settings to their defaults?");
const char* const BackgroundQuestion = QT_TRANSLATE_NOOP(
    "TSignonConfiguration", "Do you want to use the standard Windows Window Background Color?");

QString Translated(const char* question) {
    return QCoreApplication::translate("TSignonConfiguration", question);
}

// The six value names under SignonKey. Reading, saving and resetting share them, so a new setting
// must also join the list in ResetToDefaults, or a reset leaves it stored.
const QString SignonPosValue = QStringLiteral("SignonPos");
const QString SignonSizValue = QStringLiteral("SignonSiz");
const QString IntroBackClrValue = QStringLiteral("IntroBackClr");
const QString IntroTextClrValue = QStringLiteral("IntroTextClr");
const QString IntroTextFontValue = QStringLiteral("IntroTextFont");
const QString IntroTextStyleValue = QStringLiteral("IntroTextStyle");

// QPointer turns null when its widget is destroyed, so a window that goes away without
// unregistering reads as no window.
struct AppearanceWindow {
    QPointer<QWidget> window;
    QPointer<TZQRCustomRichEdit> introText;
};

AppearanceWindow& Window() {
    static AppearanceWindow window;
    return window;
}

QString Piece(const QString& text, int number) {
    return GetPiece(text, PieceDelimiter, number);
}

QString ReadValue(const QString& name) {
    return ReadRegistryStringOrDefault(RegistryRoot::CurrentUser, SignonKey, name, QString());
}

// Stores a changed setting, or deletes it when it equals its default.
void StoreOrDelete(const QString& name, bool equalsDefault, const QString& text) {
    if (equalsDefault) {
        DeleteRegistryValue(RegistryRoot::CurrentUser, SignonKey, name);
    } else {
        WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, name, text);
    }
}

// The item a stored mode selects: above 2 "Remember", below 0 none.
int ModeItem(const QString& text) {
    const int mode = StrToInt(Piece(text, 1));
    return mode > 2 ? 2 : mode;
}

// The design look of the sign-on window, in force until a window records its own.
TSignonValues DesignDefaults() {
    TSignonValues values;
    values.Clear();
    // Handing the font back to its own setter writes the IntroFont text, here "Courier New^11",
    // which Clear left empty. SaveSettings compares these texts, so they must agree with the font.
    values.SetFont(values.Font());
    // Clear leaves an empty text, which is not "0"; copying that through SetPosition would try to
    // convert pieces that do not exist and throw.
    values.SetPosition(QStringLiteral("0"));
    values.SetSize(QStringLiteral("0"));
    return values;
}

}  // namespace

// Surrounding blanks are allowed, so " 12 " gives 12. An empty text, trailing letters or a number
// outside the range of int throws, and the message quotes the text untrimmed.
int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

// Bold with underline gives "BU", and no style gives an empty text. The fixed order matters
// because SaveSettings compares the letters as text: "UB" would count as a change from "BU".
QString FontStylesToLetters(TFontStyles styles) {
    QString letters;
    if (styles.testFlag(TFontStyle::fsBold)) {
        letters += QLatin1Char('B');
    }
    if (styles.testFlag(TFontStyle::fsItalic)) {
        letters += QLatin1Char('I');
    }
    if (styles.testFlag(TFontStyle::fsUnderline)) {
        letters += QLatin1Char('U');
    }
    if (styles.testFlag(TFontStyle::fsStrikeOut)) {
        letters += QLatin1Char('S');
    }
    return letters;
}

TFontStyles LettersToFontStyles(const QString& text) {
    TFontStyles styles;
    styles.setFlag(TFontStyle::fsBold, text.contains(QLatin1Char('B')));
    styles.setFlag(TFontStyle::fsItalic, text.contains(QLatin1Char('I')));
    styles.setFlag(TFontStyle::fsUnderline, text.contains(QLatin1Char('U')));
    styles.setFlag(TFontStyle::fsStrikeOut, text.contains(QLatin1Char('S')));
    return styles;
}

// ApplyToSignonWindow hands the intro text a font and no separate text colour, so the font's copy
// has to follow.
void TSignonValues::SetTextColor(TColor value) {
    FTextColor = value;
    FFont.Color = value;
}

// "2^100^200" gives Top 100 and Left 200. "0" carries no place, so Top and Left keep what they
// had.
void TSignonValues::SetPosition(const QString& value) {
    FPosition = value;
    if (value != QStringLiteral("0")) {
        FTop = StrToInt(Piece(value, 2));
        FLeft = StrToInt(Piece(value, 3));
    }
}

// Width comes before height, so "1^640^480" gives Width 640 and Height 480; in a position text the
// vertical value comes first.
void TSignonValues::SetSize(const QString& value) {
    FSize = value;
    if (value != QStringLiteral("0")) {
        FWidth = StrToInt(Piece(value, 2));
        FHeight = StrToInt(Piece(value, 3));
    }
}

// An empty text is recorded but leaves the font alone. Otherwise "Courier New^11" sets the face
// and 11 points; a size that is no integer throws after the face is set.
void TSignonValues::SetIntroFont(const QString& value) {
    FIntroFont = value;
    // Values that never held a font have none to give.
    if (value.isEmpty()) {
        return;
    }
    FFont.Name = Piece(value, 1);
    FFont.Size = StrToInt(Piece(value, 2));
}

void TSignonValues::SetIntroFontStyles(const QString& value) {
    FIntroFontStyles = value;
    FFont.Style = LettersToFontStyles(value);
}

// Both texts are rebuilt from the given font, because SetEqual and SaveSettings work through the
// texts rather than the font.
void TSignonValues::SetFont(const TFont& value) {
    FFont.Name = value.Name;
    FFont.Size = value.Size;
    FFont.Style = value.Style;
    FFont.Color = value.Color;
    FIntroFont = value.Name + PieceDelimiter + QString::number(value.Size);
    FIntroFontStyles = FontStylesToLetters(value.Style);
}

// The direct copies carry what the setters may skip: SetIntroFont ignores an empty text, and
// SetPosition and SetSize leave the integers alone for "0". The font's style comes from the
// letters and its colour from TextColor, not from the source's font. A text that does not convert
// throws part-way, with earlier fields already copied.
void TSignonValues::SetEqual(const TSignonValues& EqualToValue) {
    FBackColor = EqualToValue.FBackColor;
    FFont.Name = EqualToValue.FFont.Name;
    FFont.Size = EqualToValue.FFont.Size;
    FFontStyles = EqualToValue.FFontStyles;
    FHeight = EqualToValue.FHeight;
    SetIntroFont(EqualToValue.FIntroFont);
    SetIntroFontStyles(EqualToValue.FIntroFontStyles);
    FLeft = EqualToValue.FLeft;
    SetPosition(EqualToValue.FPosition);
    SetSize(EqualToValue.FSize);
    SetTextColor(EqualToValue.FTextColor);
    FTop = EqualToValue.FTop;
    FWidth = EqualToValue.FWidth;
}

void TSignonValues::Clear() {
    FHeight = 0;
    FWidth = 0;
    FTextColor = clWindowText;
    FPosition.clear();
    FSize.clear();
    FIntroFont.clear();
    FIntroFontStyles.clear();
    FBackColor = clWindow;
    FFont.Name = QStringLiteral("Courier New");
    FFont.Size = 11;
    FFont.Style = {};
}

TSignonValues& CurrentSignonValues() {
    static TSignonValues values = DesignDefaults();
    return values;
}

TSignonValues& DefaultSignonValues() {
    static TSignonValues values = DesignDefaults();
    return values;
}

QString& StoredSignonPos() {
    static QString stored;
    return stored;
}

QString& StoredSignonSiz() {
    static QString stored;
    return stored;
}

void SetSignonAppearanceWindow(QWidget* window, TZQRCustomRichEdit* introText) {
    Window().window = window;
    Window().introText = introText;
}

QWidget* SignonAppearanceWindow() {
    return Window().window;
}

TSignonConfiguration::TSignonConfiguration() {
    DefaultSignonValues();
    CurrentSignonValues();
}

TSignonConfiguration::~TSignonConfiguration() = default;

void TSignonConfiguration::ReadRegistrySettings() {
    TSignonValues& current = CurrentSignonValues();
    // Whatever the registry lacks falls back to this start. The next four lines replace position,
    // size and both colours by fixed values, so the font and the integers that a "0" does not
    // touch are what remains of the defaults.
    current.SetEqual(DefaultSignonValues());
    current.SetPosition(QStringLiteral("0"));
    current.SetSize(QStringLiteral("0"));
    current.SetBackColor(clWindow);
    current.SetTextColor(clWindowText);

    const QString position = ReadValue(SignonPosValue);
    StoredSignonPos() = position;
    if (!position.isEmpty()) {
        current.SetPosition(position);
    }
    const QString size = ReadValue(SignonSizValue);
    StoredSignonSiz() = size;
    if (!size.isEmpty()) {
        current.SetSize(size);
    }
    const QString backColor = ReadValue(IntroBackClrValue);
    if (!backColor.isEmpty()) {
        current.SetBackColor(StrToInt(backColor));
    }
    const QString font = ReadValue(IntroTextFontValue);
    if (!font.isEmpty()) {
        current.SetIntroFont(font);
    }
    const QString textColor = ReadValue(IntroTextClrValue);
    if (!textColor.isEmpty()) {
        current.SetTextColor(StrToInt(textColor));
    }
    const QString styles = ReadValue(IntroTextStyleValue);
    if (!styles.isEmpty()) {
        current.SetIntroFontStyles(styles);
    }
}

// Needs dialog_ and the controller in place: selecting item 0 reaches SelectIntroBackColor through
// the group's OnClick, which gives FIntroBackColor its starting value. The other chosen fields are
// copied directly, so pressing OK at once rewrites no colour or font.
void TSignonConfiguration::Prepare() {
    // Selecting "Current" chooses the background in force, as a click does.
    dialog_->rgrIntroBackClr->SetItemIndex(0);
    const TSignonValues& current = CurrentSignonValues();
    dialog_->rgrWindowPosition->SetItemIndex(ModeItem(current.Position()));
    dialog_->rgrWindowSize->SetItemIndex(ModeItem(current.Size()));
    FIntroFontValue = current.IntroFont();
    FIntroTextColor = current.TextColor();
    FIntroFontStyles = current.IntroFontStyles();
}

int TSignonConfiguration::ShowModal() {
    // Comes first, so that a malformed stored value throws before the dialog exists or the help
    // file changes.
    ReadRegistrySettings();
    auto dialog = std::make_unique<TfrmSignonConfig>();
    dialog->SetController(this);
    OrigHelp = TLinkorApplication::HelpFile();
    // Every way out destroys the dialog and puts the help file back.
    struct Restore {
        TSignonConfiguration& configuration;
        // Locals are destroyed in reverse order, so this runs before the unique_ptr deletes the
        // form and dialog_ does not outlive it.
        ~Restore() {
            configuration.dialog_ = nullptr;
            TLinkorApplication::SetHelpFile(configuration.OrigHelp);
        }
    } restore{*this};
    TLinkorApplication::SetHelpFile(TLinkorApplication::SignonHelpFile());
    dialog_ = dialog.get();
    Prepare();
    ForceApplicationForeground();
    const int result = ExecModal(*dialog);
    // The form is closed but still exists, and dialog_ still points to it: SaveSettings reads its
    // radio groups and ResetToDefaults uses it as a parent.
    if (result == mrOk) {
        SaveSettings();
    } else if (result == mrDefaults) {
        ResetToDefaults();
    }
    return result;
}

// Relies on Prepare having filled the chosen fields. Without it they hold their initial values,
// and those that differ from the current set count as changes.
void TSignonConfiguration::SaveSettings() {
    // The item numbers are the stored modes. Mode 2 with the window at top 100 and left 200 is
    // stored as "2^100^200", while mode 0 drops the numbers.
    const int P = dialog_ ? dialog_->rgrWindowPosition->ItemIndex() : 0;
    const int S = dialog_ ? dialog_->rgrWindowSize->ItemIndex() : 0;
    TSignonValues& current = CurrentSignonValues();
    const TSignonValues& defaults = DefaultSignonValues();
    // Without a sign-on window the place and size in force are kept.
    const QWidget* window = SignonAppearanceWindow();
    const int top = window ? window->y() : current.Top();
    const int left = window ? window->x() : current.Left();
    const int width = window ? window->width() : current.Width();
    const int height = window ? window->height() : current.Height();
    const QString caret = PieceDelimiter;
    FPosition =
        P == 0 ? QStringLiteral("0")
               : QString::number(P) + caret + QString::number(top) + caret + QString::number(left);
    StoredSignonPos() = FPosition;
    FSize = S == 0 ? QStringLiteral("0")
                   : QString::number(S) + caret + QString::number(width) + caret +
                         QString::number(height);
    StoredSignonSiz() = FSize;

    // This block and the five after it keep one order: compare with the current set, update it,
    // then compare with the defaults. A background that returns to its default is thus deleted
    // from the registry, and an unchanged one is not written.
    if (FIntroBackColor != current.BackColor()) {
        current.SetBackColor(FIntroBackColor);
        StoreOrDelete(IntroBackClrValue, current.BackColor() == defaults.BackColor(),
                      QString::number(current.BackColor()));
    }
    if (FIntroTextColor != current.TextColor()) {
        current.SetTextColor(FIntroTextColor);
        StoreOrDelete(IntroTextClrValue, current.TextColor() == defaults.TextColor(),
                      QString::number(current.TextColor()));
    }
    if (FIntroFontValue != current.IntroFont()) {
        current.SetIntroFont(FIntroFontValue);
        StoreOrDelete(IntroTextFontValue, current.IntroFont() == defaults.IntroFont(),
                      current.IntroFont());
    }
    if (FIntroFontStyles != current.IntroFontStyles()) {
        current.SetIntroFontStyles(FIntroFontStyles);
        StoreOrDelete(IntroTextStyleValue, current.IntroFontStyles() == defaults.IntroFontStyles(),
                      current.IntroFontStyles());
    }
    // Moving the window changes this text even when the mode stays the same, for example from
    // "1^10^20" to "1^10^50", so it is stored again.
    if (FPosition != current.Position()) {
        current.SetPosition(FPosition);
        StoreOrDelete(SignonPosValue, current.Position() == defaults.Position(),
                      current.Position());
    }
    if (FSize != current.Size()) {
        current.SetSize(FSize);
        StoreOrDelete(SignonSizValue, current.Size() == defaults.Size(), current.Size());
    }
    ApplyToSignonWindow();
}

void TSignonConfiguration::ResetToDefaults() {
    if (ShowMessageBox(dialog_, QMessageBox::Warning, QString(), Translated(ResetQuestion),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    for (const QString& name : {SignonPosValue, SignonSizValue, IntroBackClrValue,
                                IntroTextClrValue, IntroTextFontValue, IntroTextStyleValue}) {
        DeleteRegistryValue(RegistryRoot::CurrentUser, SignonKey, name);
    }
    StoredSignonPos() = QStringLiteral("0");
    StoredSignonSiz() = QStringLiteral("0");
    CurrentSignonValues().SetEqual(DefaultSignonValues());
    ApplyToSignonWindow();
}

void TSignonConfiguration::ApplyToSignonWindow() {
    const TSignonValues& current = CurrentSignonValues();
    if (TZQRCustomRichEdit* introText = Window().introText) {
        introText->SetColor(current.BackColor());
        introText->SetFont(current.Font());
    }
    if (QWidget* window = Window().window) {
        const TSignonValues& defaults = DefaultSignonValues();
        window->move(defaults.Left(), defaults.Top());
        // The design defaults have width and height 0, meaning that no size is recorded; the
        // window then keeps the size it has.
        if (defaults.Width() > 0 && defaults.Height() > 0) {
            window->resize(defaults.Width(), defaults.Height());
        }
    }
}

// Item 1 asks a question and, on no, opens a colour dialog; item 0 takes back a choice made
// earlier in this opening. With neither item selected the chosen colour stays.
void TSignonConfiguration::SelectIntroBackColor() {
    QWidget* foreground = ForegroundWindow();
    const int choice = dialog_ ? dialog_->rgrIntroBackClr->ItemIndex() : 0;
    if (choice == 1) {
        if (AskSignonQuestion(Translated(BackgroundQuestion), dialog_)) {
            FIntroBackColor = clWindow;
        } else {
            ForceApplicationForeground();
            // Opens on the colour chosen so far, which may differ from the one in force;
            // cancelling keeps it.
            QColorDialog colors(ColorToQColor(FIntroBackColor), dialog_);
            colors.setObjectName(QStringLiteral("ColorDialog1"));
            colors.setOption(QColorDialog::DontUseNativeDialog);
            if (ExecModal(colors) == QDialog::Accepted) {
                FIntroBackColor = QColorToColor(colors.selectedColor());
            }
            if (dialog_) {
                dialog_->setWindowState(Qt::WindowNoState);
            }
        }
    } else if (choice == 0) {
        FIntroBackColor = CurrentSignonValues().BackColor();
    }
    RestoreForegroundWindow(foreground);
}

// Answering yes takes face, size, styles and colour from the defaults' font. Otherwise the font
// dialog starts from the font in force, and cancelling it takes that font again.
void TSignonConfiguration::SelectIntroFont() {
    QWidget* foreground = ForegroundWindow();
    const TFont working = CurrentSignonValues().Font();
    TFont chosen;
    if (AskSignonQuestion(Translated(DefaultFontQuestion), dialog_)) {
        chosen = DefaultSignonValues().Font();
    } else {
        TZQRFontDialog fonts(dialog_);
        fonts.SetFont(working);
        ForceApplicationForeground();
        chosen = ExecModal(fonts) == QDialog::Accepted ? fonts.Font() : working;
        if (dialog_) {
            dialog_->setWindowState(Qt::WindowNoState);
        }
    }
    // Joined in the form that SetIntroFont splits: Courier New at 11 points in bold gives "Courier
    // New^11" here and "B" below.
    FIntroFontValue = chosen.Name + PieceDelimiter + QString::number(chosen.Size);
    FIntroFontStyles = FontStylesToLetters(chosen.Style);
    FIntroTextColor = chosen.Color;
    RestoreForegroundWindow(foreground);
}
