#pragma once

#include "linkor/base/Export.h"

#include <QPointer>
#include <QString>

#include "linkor/base/Exception.h"
#include "linkor/util/ZQRColor.h"
#include "linkor/util/ZQRFont.h"

class QWidget;
class TZQRCustomRichEdit;
class TfrmSignonConfig;

// A text that should have been an integer.
class LINKOR_WIDGETS_EXPORT EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// The integer of a text, or EConvertError.
LINKOR_WIDGETS_EXPORT int StrToInt(const QString& text);

// The key of the appearance values under HKEY_CURRENT_USER.
inline const QString SignonKey = QStringLiteral("Software\\Mervo\\Signon");

// "B", "I", "U", "S" for bold, italic, underline and strike-out, in that order.
LINKOR_WIDGETS_EXPORT QString FontStylesToLetters(TFontStyles styles);
// The styles whose upper-case letters the text holds; other characters are ignored.
LINKOR_WIDGETS_EXPORT TFontStyles LettersToFontStyles(const QString& text);

// One set of appearance settings of the sign-on windows.
class LINKOR_WIDGETS_EXPORT TSignonValues {
  public:
    TSignonValues() = default;

    int Height() const { return FHeight; }
    void SetHeight(int value) { FHeight = value; }
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    int Top() const { return FTop; }
    void SetTop(int value) { FTop = value; }
    int Left() const { return FLeft; }
    void SetLeft(int value) { FLeft = value; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value) { FBackColor = value; }
    TFontStyles FontStyles() const { return FFontStyles; }
    void SetFontStyles(TFontStyles value) { FFontStyles = value; }

    TColor TextColor() const { return FTextColor; }
    // Also the font's colour.
    void SetTextColor(TColor value);
    // "0", or N^top^left; the integers go to Top and Left.
    QString Position() const { return FPosition; }
    void SetPosition(const QString& value);
    // "0", or N^width^height; the integers go to Width and Height.
    QString Size() const { return FSize; }
    void SetSize(const QString& value);
    // face^size in points; they go to the font.
    QString IntroFont() const { return FIntroFont; }
    void SetIntroFont(const QString& value);
    // Style letters; they go to the font.
    QString IntroFontStyles() const { return FIntroFontStyles; }
    void SetIntroFontStyles(const QString& value);
    // The font takes face, size, styles and colour; IntroFont and
    // IntroFontStyles follow; TextColor does not.
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& value);

    void SetEqual(const TSignonValues& EqualToValue);
    void Clear();

  private:
    int FHeight = 0;
    int FWidth = 0;
    TColor FTextColor = clWindowText;
    QString FPosition;
    QString FSize;
    QString FIntroFont;
    QString FIntroFontStyles;
    TColor FBackColor = clWindow;
    TFont FFont;
    TFontStyles FFontStyles;
    int FTop = 0;
    int FLeft = 0;
};

// The settings in force, the defaults recorded by the window created last, and
// the stored position and size texts as last read or written.
LINKOR_WIDGETS_EXPORT TSignonValues& CurrentSignonValues();
LINKOR_WIDGETS_EXPORT TSignonValues& DefaultSignonValues();
LINKOR_WIDGETS_EXPORT QString& StoredSignonPos();
LINKOR_WIDGETS_EXPORT QString& StoredSignonSiz();

// The sign-on window that the appearance dialog reads and changes, with its
// intro text; the window registers itself while it exists. None: saving uses
// the stored place and size and nothing is applied until a window opens.
LINKOR_WIDGETS_EXPORT void SetSignonAppearanceWindow(QWidget* window,
                                                     TZQRCustomRichEdit* introText);
LINKOR_WIDGETS_EXPORT QWidget* SignonAppearanceWindow();

// The results of the appearance dialog.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrDefaults = 5;

// One opening of the appearance dialog, or one reading of the stored values.
class LINKOR_WIDGETS_EXPORT TSignonConfiguration {
  public:
    TSignonConfiguration();
    virtual ~TSignonConfiguration();
    TSignonConfiguration(const TSignonConfiguration&) = delete;
    TSignonConfiguration& operator=(const TSignonConfiguration&) = delete;

    // Fills CurrentSignonValues from the defaults and the registry; a stored
    // value that does not convert stops it with EConvertError.
    void ReadRegistrySettings();
    // Opens the dialog and carries out the choice; returns mrOk, mrCancel or
    // mrDefaults.
    virtual int ShowModal();
    virtual void SaveSettings();
    virtual void ResetToDefaults();
    virtual void SelectIntroBackColor();
    virtual void SelectIntroFont();
    void ApplyToSignonWindow();

    // The dialog while it is open.
    TfrmSignonConfig* Dialog() const { return dialog_; }
    TColor ChosenBackColor() const { return FIntroBackColor; }
    TColor ChosenTextColor() const { return FIntroTextColor; }
    QString ChosenFont() const { return FIntroFontValue; }
    QString ChosenFontStyles() const { return FIntroFontStyles; }

  private:
    void Prepare();

    QString OrigHelp;
    TColor FIntroBackColor = clWindow;
    QString FIntroFontValue;
    QString FIntroFontStyles;
    TColor FIntroTextColor = clWindowText;
    QString FPosition;
    QString FSize;
    TfrmSignonConfig* dialog_ = nullptr;
};
