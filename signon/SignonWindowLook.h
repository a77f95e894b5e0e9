#pragma once

#include <QRect>
#include <QString>

class QWidget;
class TSignonValues;
class TZQRRichEdit;

// What the sign-on windows share when they are made and closed: the
// large-screen rule, the stored appearance and the remembered place and size.

// A large screen: the user's appearance scheme ("Control Panel\Appearance",
// "Current") names a large one, or the screen is narrower than 800 pixels.
bool WantsLargeScreen(int screenWidth);
// The intro text's point size on a large screen, by the screen's width.
int LargeScreenFontSize(int screenWidth);

QRect PrimaryScreenGeometry();
void CentreOnScreen(QWidget& window);

// Records the window's designed look in designed and in the defaults of the
// appearance settings, reads the stored settings and applies them: size, place
// (centred when none is stored or the stored one is unusable), the intro
// text's background and font. A stored value that does not convert stops it
// with EConvertError, leaving the rest of the designed look in place.
void ApplyStoredSignonLook(QWidget& window, TZQRRichEdit& introText, TSignonValues& designed);

// Writes the window's size and place when the settings say to remember them.
void RememberSignonPlacement(const QWidget& window);

// Runs a window-menu command of a sign-on window: "&Properties..." opens the
// appearance dialog and puts the window back to its normal state afterwards,
// "&About RPCLinkor" shows the About window. Failures go to the application's
// exception handler.
void RunSignonWindowMenuCommand(QWidget& window, int id, const QString& linkorVersion);

// The application's help file switched to the sign-on help while a sign-on
// window is up, and put back however the window ends.
class SignonHelpFileSwitch {
  public:
    void Switch();
    void Restore();

  private:
    QString before_;
    bool switched_ = false;
};
