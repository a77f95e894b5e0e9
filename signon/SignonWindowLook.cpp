/*
 * Applies the stored appearance when a sign-on window is made and saves its size and place again
 * when it closes. Both directions use the same delimited texts, held in memory and in the
 * registry: a flag, then width and height for the size, or top and left for the place.
 * ApplyStoredSignonLook captures the designed look first, then reads the settings over it. The
 * remaining helpers choose fonts, run the window-menu commands and swap the help file.
 */
#include "linkor/signon/SignonWindowLook.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "linkor/base/MFunStr.h"
#include "linkor/settings/SgnonCnf.h"
#include "linkor/util/ForegroundHelper.h"
#include "linkor/util/LinkorApplication.h"
#include "linkor/util/WindowMenu.h"
#include "linkor/util/ZQRRich20.h"
#include "linkor/util/fRPCLErrMsg.h"

namespace {

// Larger stored sizes come from a damaged value, not from any real screen.
constexpr int LargestStoredExtent = 16384;
// As the first piece of a stored size or place, this flag asks for the value to be updated on
// closing.
const QString Remember = QStringLiteral("2");
const QString NotStored = QStringLiteral("0");

// Returns false for a missing or non-numeric piece, and value is then 0, so callers must test the
// result before using it.
bool StoredInteger(const QString& text, int piece, int& value) {
    bool ok = false;
    value = GetPiece(text, PieceDelimiter, piece).toInt(&ok);
    return ok;
}

bool OnSomeScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Any overlap is enough, so a window hanging partly off a screen keeps its place.
        if (screen->availableGeometry().intersects(frame)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool WantsLargeScreen(int screenWidth) {
    const QString scheme = ReadRegistryStringOrDefault(RegistryRoot::CurrentUser,
                                                       QStringLiteral("Control Panel\\Appearance"),
                                                       QStringLiteral("Current"), QString());
    return scheme.toUpper().contains(QStringLiteral("LARGE")) || screenWidth < 800;
}

// The first bound above the width wins, so the table must stay in ascending order: 800 gives 11,
// 1024 gives 15, and 1900 or more falls through to 28.
int LargeScreenFontSize(int screenWidth) {
    const struct {
        int below;
        int size;
    } steps[] = {{700, 9}, {750, 10}, {900, 11}, {1100, 15}, {1200, 16}, {1900, 19}};
    for (const auto& step : steps) {
        if (screenWidth < step.below) {
            return step.size;
        }
    }
    return 28;
}

QRect PrimaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a nominal size keeps the centring arithmetic working.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void CentreOnScreen(QWidget& window) {
    // On a 1024 by 768 screen the centre is (511, 383), so a 400 by 300 window moves to (311,
    // 233).
    window.move(PrimaryScreenGeometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

void ApplyStoredSignonLook(QWidget& window, TZQRRichEdit& introText, TSignonValues& designed) {
    // The designed look has to be captured before the stored size, place, colour and font change
    // the window below.
    const TFont designedFont = introText.Font();
    designed.SetBackColor(introText.Color());
    designed.SetHeight(window.height());
    designed.SetWidth(window.width());
    designed.SetPosition(NotStored);
    designed.SetSize(NotStored);
    designed.SetLeft(window.x());
    designed.SetTop(window.y());
    designed.SetFont(designedFont);
    designed.SetTextColor(designedFont.Color);
    designed.SetFontStyles(designedFont.Style);
    DefaultSignonValues().SetEqual(designed);

    TSignonConfiguration configuration;
    configuration.ReadRegistrySettings();
    const TSignonValues& current = CurrentSignonValues();
    if (current.Size() != NotStored) {
        int width = 0;
        int height = 0;
        // A size that fails to convert or lies outside 1 to 16384 is ignored, and the designed
        // size stays.
        if (StoredInteger(StoredSignonSiz(), 2, width) &&
            StoredInteger(StoredSignonSiz(), 3, height) && width > 0 && height > 0 &&
            width <= LargestStoredExtent && height <= LargestStoredExtent) {
            window.resize(width, height);
        }
    }
    int top = 0;
    int left = 0;
    // The top comes before the left: pieces 2, 50, 100 put the window at x 100, y 50. The screen
    // test uses window.size(), so the stored size must already be applied.
    if (current.Position() != NotStored && StoredInteger(StoredSignonPos(), 2, top) &&
        StoredInteger(StoredSignonPos(), 3, left) &&
        OnSomeScreen(QRect(QPoint(left, top), window.size()))) {
        window.move(left, top);
    } else {
        // Also when the screen that held the stored place is gone.
        CentreOnScreen(window);
    }
    // A stored colour of 0 selects the standard window colour.
    introText.SetColor(current.BackColor() != 0 ? current.BackColor() : clWindow);
    introText.SetFont(current.Font());
}

void RememberSignonPlacement(const QWidget& window) {
    const QString caret = PieceDelimiter;
    // With any other flag, both the text in memory and the registry value stay as they are.
    if (GetPiece(StoredSignonSiz(), caret, 1) == Remember) {
        StoredSignonSiz() = Remember + caret + QString::number(window.width()) + caret +
                            QString::number(window.height());
        WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, QStringLiteral("SignonSiz"),
                            StoredSignonSiz());
    }
    if (GetPiece(StoredSignonPos(), caret, 1) == Remember) {
        // Writes y before x, the order in which ApplyStoredSignonLook reads them back.
        StoredSignonPos() =
            Remember + caret + QString::number(window.y()) + caret + QString::number(window.x());
        WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, QStringLiteral("SignonPos"),
                            StoredSignonPos());
    }
}

void RunSignonWindowMenuCommand(QWidget& window, int id, const QString& linkorVersion) {
    try {
        if (id == WindowMenuProperties) {
            // Back to the normal state afterwards, also when the dialog failed.
            struct NormalAfterwards {
                QWidget& window;
                ~NormalAfterwards() {
                    // Clears only the maximized bit; the other state flags are kept.
                    window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
                }
            } normal{window};
            TSignonConfiguration configuration;
            ForceApplicationForeground();
            configuration.ShowModal();
        } else if (id == WindowMenuAbout) {
            ShowAboutWindow(linkorVersion);
        }
    } catch (const std::exception& error) {
        TLinkorApplication::HandleException(&window, error);
    }
}

// Pair each call with Restore: a second Switch in between would save the sign-on help as the file
// to return to.
void SignonHelpFileSwitch::Switch() {
    before_ = TLinkorApplication::HelpFile();
    switched_ = true;
    TLinkorApplication::SetHelpFile(TLinkorApplication::SignonHelpFile());
}

void SignonHelpFileSwitch::Restore() {
    // The flag makes a repeated Restore, or one without a Switch, do nothing, so a help file set
    // meanwhile is not overwritten.
    if (switched_) {
        TLinkorApplication::SetHelpFile(before_);
        switched_ = false;
    }
}
